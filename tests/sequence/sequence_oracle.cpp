/*
 * Turns the evidence of one step into readable lines, one for each broken promise. Three
 * independent checks append to the same list, so a step can report several breaks, and an empty
 * list means that they found none. Contents are recognised by their whole bytes, which works only
 * because every written content is unique.
 */
#include "sequence/sequence_oracle.h"

#include <QSet>

namespace dovetrail::test {

namespace {

// Ids and names are parallel lists. An id that belongs to no member still gets a text, such as
// "member 7", so a report can name an unexpected uploader.
QString nameOf(const StepEvidence& evidence, qint64 memberId)
{
    for (std::size_t index = 0; index < evidence.memberIds.size(); ++index) {
        if (evidence.memberIds[index] == memberId)
            return evidence.memberNames[index];
    }
    return QStringLiteral("member %1").arg(memberId);
}

void checkEditsKept(const StepEvidence& evidence, const WrittenContents& contents, QStringList& broken)
{
    // Compared by bytes alone, so an edit counts as kept under whatever path or id the server
    // holds it.
    QSet<QByteArray> onServer;
    for (const auto& [id, file] : evidence.serverAfter)
        onServer.insert(file.bytes);
    for (const auto& [bytes, content] : contents) {
        if (!content.live || onServer.contains(bytes))
            continue;
        bool kept = false;
        // Only the author's own folder counts, under any name. A copy in another member's folder
        // does not save the edit.
        for (const auto& [path, held] : evidence.folders.at(content.author))
            kept = kept || held == bytes;
        if (!kept)
            broken << QStringLiteral("edit %1 is lost: neither on the server nor in %2's folder")
                          .arg(content.label, evidence.memberNames.at(content.author));
    }
}

void checkUploaders(const StepEvidence& evidence, const WrittenContents& contents, QStringList& broken)
{
    // Only ids present both before and after with a changed uploader are judged, so new and
    // deleted files pass.
    for (const auto& [id, after] : evidence.serverAfter) {
        const auto before = evidence.serverBefore.find(id);
        if (before == evidence.serverBefore.end() || before->second.uploaderId == after.uploaderId)
            continue;
        const auto written = contents.find(after.bytes);
        bool wroteIt = false;
        if (written != contents.end()) {
            // The author is an index and the uploader an id of the service, so the index is
            // translated before the comparison. Bytes that no member wrote leave wroteIt false and
            // are reported.
            wroteIt = evidence.memberIds.at(written->second.author) == after.uploaderId;
            for (const int mover : written->second.movedBy)
                wroteIt = wroteIt || evidence.memberIds.at(mover) == after.uploaderId;
        }
        if (!wroteIt)
            broken << QStringLiteral("server file %1 (id %2) went from %3 to %4, who did not write %5")
                          .arg(after.path)
                          .arg(id)
                          .arg(nameOf(evidence, before->second.uploaderId), nameOf(evidence, after.uploaderId),
                               written == contents.end() ? QStringLiteral("its bytes") : written->second.label);
    }
}

void checkCleanUp(const StepEvidence& evidence, QStringList& broken)
{
    if (!evidence.cleanedServer)
        return;
    for (const auto& [id, before] : evidence.serverBefore) {
        if (evidence.serverAfter.contains(id))
            continue;
        // Serves both as the finding and as its text: it stays empty while the folder held no such
        // file.
        QString heldAs;
        if (evidence.actorFolderBefore.contains(localFormOf(before.path)))
            heldAs = localFormOf(before.path);
        for (const auto& [local, server] : evidence.actorPlacementsBefore) {
            // A placement counts only if the file was still in the folder before the step.
            if (server == before.path && evidence.actorFolderBefore.contains(local))
                heldAs = local;
        }
        if (!heldAs.isEmpty())
            broken << QStringLiteral("Clean server by %1 deleted %2 (id %3), which the folder holds as %4")
                          .arg(evidence.memberNames.at(evidence.actor), before.path)
                          .arg(id)
                          .arg(heldAs);
    }
}

}

QString localFormOf(QString serverPath)
{
    // The parameter is a copy, so it can be changed in place: docs\a.txt becomes docs/a.txt.
    return serverPath.replace(u'\\', u'/');
}

QStringList brokenPromises(const StepEvidence& evidence, const WrittenContents& contents)
{
    QStringList broken;
    checkEditsKept(evidence, contents, broken);
    checkUploaders(evidence, contents, broken);
    checkCleanUp(evidence, broken);
    return broken;
}

}
