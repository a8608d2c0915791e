/*
 * Turns a file's outcome into log lines and running counts, at once or when its settling task
 * ends.
 */
#include "sync/propagator.h"

#include "service/error_text.h"
#include "sync/path_rules.h"

namespace dovetrail {

void Propagator::settle(Tally& tally, const FileOutcome& outcome)
{
    if (outcome.kind == FileOutcome::Kind::done)
        ++tally.done;
    if (!outcome.note.isEmpty())
        sink_.log(outcome.note);
    if (outcome.kind == FileOutcome::Kind::refused) {
        sink_.log(outcome.failure + loggedPath(outcome.relPath) + QLatin1Char(' ') + outcome.reason);
        if (outcome.permissionProblem)
            sink_.log(permissionHintMessage());
    }
    // Skipped and refused files count too, so settled can exceed done.
    sink_.fileSettled(++tally.settled);
}

QCoro::Task<> Propagator::settleWhenDone(QCoro::Task<FileOutcome> settling, Tally& tally)
{
    try {
        settle(tally, co_await settling);
    } catch (...) {
        // Held for run() to rethrow after the remaining files have settled; a later failure never
        // replaces it.
        if (!tally.failure)
            tally.failure = std::current_exception();
    }
}

}
