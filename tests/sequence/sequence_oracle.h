#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <vector>

namespace dovetrail::test {

// A file the service holds, by id.
struct ServerFile {
    QString path;  // the service's form, backslashes between segments
    qint64 uploaderId = 0;
    QByteArray bytes;
};
using ServerFiles = std::map<qint64, ServerFile>;

// A member's folder: relative path with "/" -> bytes, the metadata directory left out.
using FolderFiles = std::map<QString, QByteArray>;

// Every content a member wrote, each unique, by its bytes. A content is live until the member who
// wrote it overwrites or deletes it, or any member edits a file that holds it (their edit is made
// over it, so it may replace it everywhere).
struct WrittenContent {
    int author = 0;  // index of the member
    QString label;
    bool live = true;
    // The members who renamed a file holding it onto another name: for that name it is their
    // edit, as an editor's save by rename is.
    std::set<int> movedBy;
};
using WrittenContents = std::map<QByteArray, WrittenContent>;

// What one step left, seen from outside the product.
struct StepEvidence {
    int actor = 0;
    bool cleanedServer = false;
    ServerFiles serverBefore;
    ServerFiles serverAfter;
    FolderFiles actorFolderBefore;
    // local path -> server path, for the files a download placed in the actor's folder under
    // another name than their server path, as they stood before the step
    std::map<QString, QString> actorPlacementsBefore;
    std::vector<FolderFiles> folders;  // each member's, after the step
    std::vector<qint64> memberIds;     // by member index
    std::vector<QString> memberNames;
};

// The promises a step may have broken, one line each; empty when it kept them all:
// - every live content is on the server or in its author's folder (a conflict copy included);
// - a server file that keeps its id changes uploader only to a member who wrote its new bytes or
//   moved them to a name of their own;
// - a Clean server deletes no file that the cleaning member's folder held before it, under its
//   server path or under the local name a download gave it.
QStringList brokenPromises(const StepEvidence& evidence, const WrittenContents& contents);

// A server path as a local relative path.
QString localFormOf(QString serverPath);

}
