/*
 * Turns the service's model into a JSON file plus one content file per distinct digest, and back.
 * Both directions go through saved_, which remembers the buffer and digest of each file id: load
 * fills it, and save consults it through digestOf and then replaces it. save works in a strict
 * order of contents, state, saved_ and clean-up, so the state on disk names only contents that are
 * already there.
 */
#include "dev_state_file.h"

#include "atomic_file.h"
#include "fakeservice/fake_routes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <set>
#include <stdexcept>

namespace dovetrail::devservice {

namespace {

using Json = nlohmann::json;
using test::FakeFile;
using test::FakeGroup;
using test::FakeMember;
using test::FakeModel;

// Written by save and compared by load, which refuses a file with another number; raising it makes
// existing state unreadable unless load also learns the old layout.
constexpr int stateFormat = 1;

std::string text(const QString& value)
{
    return value.toStdString();
}

QString qtext(const Json& object, const char* key)
{
    return QString::fromStdString(object.at(key).get<std::string>());
}

// A missing id is written as JSON null, which readOptionalId turns back into none.
Json optionalId(const std::optional<qint64>& id)
{
    return id ? Json(*id) : Json();
}

// An absent key and a null both give none, but a value of the wrong type, such as a string, throws
// and makes load fail.
std::optional<qint64> readOptionalId(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    return found->get<qint64>();
}

// Compares addresses, not contents. This works because QByteArray copies share one buffer until
// one of them is written to: the copy in saved_ keeps the old buffer alive, so a changed file must
// have a different one. Equal bytes in separate buffers give false, which costs only a new hash.
bool sameBuffer(const QByteArray& a, const QByteArray& b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

}

DevStateFile::DevStateFile(QString directory)
    : directory_(std::move(directory))
{
}

QString DevStateFile::statePath() const
{
    return QDir(directory_).filePath(QStringLiteral("state.json"));
}

QString DevStateFile::contentPath(const QString& digest) const
{
    return QDir(directory_).filePath(QStringLiteral("files/") + digest);
}

// Returns the remembered digest while the file still shares the buffer kept in saved_, and
// otherwise hashes the bytes. It does not update saved_; load and save do that.
QString DevStateFile::digestOf(const FakeFile& file)
{
    const auto saved = saved_.find(file.id);
    if (saved != saved_.end() && sameBuffer(saved->second.first, file.bytes))
        return saved->second.second;
    return QString::fromLatin1(QCryptographicHash::hash(file.bytes, QCryptographicHash::Sha256).toHex());
}

std::optional<FakeModel> DevStateFile::load()
{
    // Only a missing file counts as a first run. A damaged one throws below, so the caller does
    // not seed a new model over it.
    if (!QFile::exists(statePath()))
        return std::nullopt;
    const QByteArray bytes = readWholeFile(statePath());
    FakeModel model;
    try {
        const Json state = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        // With "format": 2 this throws "unknown format 2", and the catch below puts the path of
        // the state file in front, as it does for a missing key or broken JSON.
        if (state.at("format").get<int>() != stateFormat)
            throw std::runtime_error("unknown format " + state.at("format").dump());
        model.nextId = state.at("next_id").get<qint64>();
        model.quotaBytes = state.at("quota_bytes").get<qint64>();
        model.signUpGroupId = readOptionalId(state, "sign_up_group_id");
        for (const Json& entry : state.at("members")) {
            FakeMember member;
            member.id = entry.at("id").get<qint64>();
            member.loginId = qtext(entry, "login_id");
            member.password = qtext(entry, "password_hash");
            member.name = qtext(entry, "name");
            member.email = qtext(entry, "email");
            // Requests are matched to members by token and the file holds none, so each loaded
            // member needs a new one.
            member.token = test::fake::newToken();
            model.members.push_back(std::move(member));
        }
        for (const Json& entry : state.at("groups")) {
            FakeGroup group;
            group.id = entry.at("id").get<qint64>();
            group.name = qtext(entry, "name");
            group.parentId = readOptionalId(entry, "parent_id");
            group.syncFolderId = readOptionalId(entry, "sync_folder_id");
            for (const Json& role : entry.at("roles"))
                group.roles.emplace(role.at("member_id").get<qint64>(), qtext(role, "role"));
            model.groups.push_back(std::move(group));
        }
        for (const Json& entry : state.at("files")) {
            FakeFile file;
            file.id = entry.at("id").get<qint64>();
            file.folderId = entry.at("folder_id").get<qint64>();
            file.relativePath = qtext(entry, "relative_path");
            file.uploaderId = entry.at("uploader_member_id").get<qint64>();
            file.modifiedAt = qtext(entry, "modified_at");
            const QString digest = qtext(entry, "sha256");
            file.bytes = readWholeFile(contentPath(digest));
            // The bytes just read have a buffer of their own, so digestOf really hashes them here
            // and a truncated or altered content file is noticed.
            if (digestOf(file) != digest)
                throw std::runtime_error("the content of " + text(file.relativePath) + " does not match its digest");
            // Shares the buffer with the model's file, so the first save after a start need not
            // hash unchanged contents again.
            saved_[file.id] = {file.bytes, digest};
            model.files.push_back(std::move(file));
        }
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot read the service's state " + text(statePath()) + ": " + e.what());
    }
    return model;
}

void DevStateFile::save(const FakeModel& model)
{
    makePrivateDirectory(QDir(directory_).filePath(QStringLiteral("files")));
    // Collected apart from saved_, which stays as it was if any write below throws.
    std::map<qint64, std::pair<QByteArray, QString>> saved;
    Json files = Json::array();
    for (const FakeFile& file : model.files) {
        const QString digest = digestOf(file);
        // The name is the digest, so an existing file already stands for these bytes. Two records
        // with equal content cause one write.
        if (!QFile::exists(contentPath(digest)))
            writeFileAtomically(contentPath(digest), file.bytes, 0600);
        saved[file.id] = {file.bytes, digest};
        // size_bytes is not read back; load takes the length from the content file itself.
        files.push_back({{"id", file.id},
                         {"folder_id", file.folderId},
                         {"relative_path", text(file.relativePath)},
                         {"uploader_member_id", file.uploaderId},
                         {"size_bytes", file.bytes.size()},
                         {"modified_at", text(file.modifiedAt)},
                         {"sha256", text(digest)}});
    }
    Json members = Json::array();
    for (const FakeMember& member : model.members) {
        members.push_back({{"id", member.id},
                           {"login_id", text(member.loginId)},
                           {"password_hash", text(member.password)},
                           {"name", text(member.name)},
                           {"email", text(member.email)}});
    }
    Json groups = Json::array();
    for (const FakeGroup& group : model.groups) {
        Json roles = Json::array();
        for (const auto& [memberId, role] : group.roles)
            roles.push_back({{"member_id", memberId}, {"role", text(role)}});
        groups.push_back({{"id", group.id},
                          {"name", text(group.name)},
                          {"parent_id", optionalId(group.parentId)},
                          {"sync_folder_id", optionalId(group.syncFolderId)},
                          {"roles", std::move(roles)}});
    }
    const Json state = {{"format", stateFormat},
                        {"next_id", model.nextId},
                        {"quota_bytes", model.quotaBytes},
                        {"sign_up_group_id", optionalId(model.signUpGroupId)},
                        {"members", std::move(members)},
                        {"groups", std::move(groups)},
                        {"files", std::move(files)}};
    // This write is the point where the new state takes effect: if it fails, the old state.json
    // still finds its contents, since nothing has been removed yet.
    writeFileAtomically(statePath(), QByteArray::fromStdString(state.dump(2)), 0600);
    saved_ = std::move(saved);

    // Contents that no file names any more go only once the new state is in place.
    std::set<QString> kept;
    // Digests are gathered in a set because several file ids may share one content, which must
    // stay until the last of them is gone.
    for (const auto& [id, entry] : saved_)
        kept.insert(entry.second);
    const QDir contents(QDir(directory_).filePath(QStringLiteral("files")));
    for (const QString& name : contents.entryList(QDir::Files | QDir::Hidden)) {
        // Whatever is not named by a kept digest goes, hidden files included. A failed removal is
        // not reported, and the next save tries again.
        if (!kept.count(name))
            QFile::remove(contents.filePath(name));
    }
}

}
