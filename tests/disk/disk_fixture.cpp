/*
 * Mounts a tmpfs of a chosen size on a temporary folder and runs a member's sync operations
 * against a fake service, so tests meet real kernel errors. The mount error is kept as text, and
 * only an empty text lets the destructor unmount. The file checks need the test to have chosen a
 * local folder first.
 */
#include "disk_fixture.h"

#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dovetrail::test {

SmallDisk::SmallDisk(qint64 bytes)
{
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
        != 0)
        failure_ = QString::fromLocal8Bit(std::strerror(errno));
}

SmallDisk::~SmallDisk()
{
    // Detaching works even while a file there is open. It runs before dir_ is destroyed, so the
    // temporary folder is an ordinary one again when it is removed.
    if (failure_.isEmpty())
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

void SmallDisk::fill()
{
    QFile filler(dir_.filePath(QStringLiteral("filler")));
    // Unbuffered, so each block reaches the disk at once and the first short or failed write ends
    // the loop.
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
}

bool SmallDisk::makeReadOnly()
{
    return ::mount(nullptr, QFile::encodeName(dir_.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr)
        == 0;
}

SyncFixture::SyncFixture()
{
    kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
    group = service.addGroup(QStringLiteral("Team"), {{kim, QStringLiteral("owner")}});
    enterGroupFolder(state(), service, kim, group, folderId);
}

QByteArray SyncFixture::content(const QString& relative) const
{
    QFile file(path(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool SyncFixture::logged(const QString& text) const
{
    return activityLines(*t.home).contains(at + text);
}

int SyncFixture::linesStartingWith(const QString& text) const
{
    const QStringList lines = activityLines(*t.home);
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const QString& line) { return line.startsWith(at + text); }));
}

QStringList SyncFixture::leftovers() const
{
    // A metadata directory that does not exist gives an empty list too.
    QStringList names = QDir(path(QStringLiteral(".dovetrail")))
                            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.removeAll(QStringLiteral("manifest.json"));
    return names;
}

std::optional<QString> SyncFixture::runAsUser(std::function<QCoro::Task<>()> action)
{
    // Otherwise a notice from an earlier run could be returned for this one.
    t.view.events.clear();
    runTask(state().runBusy(std::move(action)));
    for (const QString& event : t.view.events) {
        if (event.startsWith(QStringLiteral("present:"))) {
            // Closed, so the next operation's notice is shown at once.
            state().notices().noticeClosed();
            // "present:" is 8 characters, so "present:full" gives "full".
            return event.mid(8);
        }
    }
    return std::nullopt;
}

}
