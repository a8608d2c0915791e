#pragma once

#include "fakeservice/fake_service.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// The fake service's endpoints as plain functions of the model and one request; the server
// thread calls answerRequest under the model's lock.
namespace dovetrail::test::fake {

using Json = nlohmann::ordered_json;

struct Answer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
};

struct AnswerOptions {
    ListShape listShape = ListShape::UnderGroups;
    bool numbersAsText = false;
};

Answer answerRequest(FakeModel& model, const RecordedRequest& request, const AnswerOptions& options);

// What one endpoint gets: the request, the ids in its path and the signed-in member.
struct RouteCall {
    FakeModel& model;
    const RecordedRequest& request;
    const AnswerOptions& options;
    std::vector<qint64> pathIds;
    qint64 actorId = 0;  // the bearer token's member; 0 on the account routes
};

// Answers.
Answer jsonAnswer(int status, const Json& body);
Answer detailAnswer(int status, const QString& detail);
Json number(const RouteCall& call, qint64 value);  // a JSON number, or its text when numbers go as texts
Json optionalNumber(const RouteCall& call, const std::optional<qint64>& value);
Json text(const QString& value);
QString newToken();

// Reading the request.
std::optional<qint64> parseId(const QString& text);
std::optional<qint64> queryId(const RouteCall& call, const QString& key);
std::optional<qint64> jsonId(const Json& value);  // a number or a numeric text

// Look-ups and access rules.
FakeMember* findMember(FakeModel& model, qint64 id);
FakeGroup* findGroup(FakeModel& model, qint64 id);
FakeGroup* groupOfFolder(FakeModel& model, qint64 folderId);
FakeFile* findFile(FakeModel& model, qint64 id);
std::optional<QString> roleOf(const FakeGroup& group, qint64 memberId);
bool canManage(const FakeGroup& group, qint64 memberId);  // owner, admin or manager
// The answer when one of these query keys names another member than the signed-in one.
std::optional<Answer> rejectOtherMember(const RouteCall& call, std::initializer_list<const char*> keys);
// The sync folder named by "folder_id", or the answer when it is missing, unknown or not the member's.
struct FolderAccess {
    FakeGroup* group = nullptr;
    qint64 folderId = 0;
    std::optional<Answer> refusal;
};
FolderAccess accessFolder(RouteCall& call, std::optional<qint64> folderId);

// The endpoints of files and folders (fake_routes_files.cpp).
Answer registerFolder(RouteCall& call);
Answer listFiles(RouteCall& call);
Answer uploadFile(RouteCall& call);
Answer downloadFile(RouteCall& call);
Answer deleteFile(RouteCall& call);
Answer folderStorage(RouteCall& call);
Json fileJson(const RouteCall& call, const FakeFile& file);

}
