#pragma once

#include "fakeservice/fake_service.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace dovetrail::devservice {

// The reference service's data on disk, in its data directory: state.json (members with password
// hashes, groups with roles and sync folders, file records) and each distinct file content once,
// under files/ named by its SHA-256. Contents are written before the state that names them and
// every file goes through a temporary file and a rename, so a crash leaves the old state or the
// new one, each with all its contents. Sign-in tokens are not kept: each start hands out new ones.
class DevStateFile {
public:
    explicit DevStateFile(QString directory);

    // The saved model, or none before the first save. Throws std::runtime_error when the state is
    // there but cannot be read whole.
    std::optional<test::FakeModel> load();
    // Throws std::runtime_error.
    void save(const test::FakeModel& model);

    QString statePath() const;

private:
    QString contentPath(const QString& digest) const;
    QString digestOf(const test::FakeFile& file);

    QString directory_;
    // The bytes last saved for each file id (shared, not copied) and their digest, so a save
    // hashes and writes only what changed.
    std::map<qint64, std::pair<QByteArray, QString>> saved_;
};

}
