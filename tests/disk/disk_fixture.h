#pragma once

#include "fakeservice/fake_service.h"
#include "home/desktop_home_state.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"
#include "support/without_file_override.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace dovetrail::test {

// A tmpfs of a given size on a temporary folder of its own, unmounted when it goes.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Why the disk could not be mounted; empty when it is mounted.
    const QString& failure() const { return failure_; }
    QString path() const { return dir_.path(); }
    // Writes a filler file until the disk has no room left.
    void fill();
    // Remounts the disk read-only; false when that fails.
    bool makeReadOnly();

private:
    QTemporaryDir dir_;
    QString failure_;
};

// Skips the test, visibly, where no tmpfs can be mounted (not root, or no right to mount).
#define DOVETRAIL_REQUIRE_DISK(disk)                                                            \
    if (!(disk).failure().isEmpty())                                                            \
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << (disk).failure().toStdString() \
                     << "); the full-disk and read-only-disk cases need root"

// A signed-in member of a group with a registered server folder; the local folder is chosen by
// the test.
class SyncFixture : public testing::Test {
protected:
    SyncFixture();

    DesktopHomeState& state() { return *t.home; }
    void setFolder(const QString& folder) { testAccess(state()).folder().localFolderPath = folder; }
    QString folder() const { return t.home->folder().localFolderPath.value_or(QString()); }
    QString path(const QString& relative) const { return folder() + u'/' + relative; }
    QByteArray content(const QString& relative) const;
    QString log() const { return activityLines(*t.home).join(u'\n'); }
    bool logged(const QString& text) const;
    // Lines that start with the text, after the time.
    int linesStartingWith(const QString& text) const;
    // What the metadata directory holds besides the manifest: left-over temporary files.
    QStringList leftovers() const;
    // Runs the operation as the screens do, under the busy guard; the notice it ends with, if any.
    std::optional<QString> runAsUser(std::function<QCoro::Task<>()> action);

    static constexpr qint64 folderId = 50;
    static inline const QString at = QStringLiteral("09:05  ");
    FakeService service;
    qint64 kim = 0;
    qint64 group = 0;
    TestHome t{service};
};

}
