/*
 * Runs an operation inside a coroutine that catches whatever it throws, since no caller awaits the
 * result.
 */
#include "screens/screen_operations.h"

#include "service/error_text.h"

#include <QtDebug>

#include <exception>
#include <utility>

namespace dovetrail {

namespace {

QCoro::Task<> finish(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        qWarning().noquote() << "An operation started from the screen failed:"
                             << diagnosticErrorMessage(std::current_exception());
    }
}

}

void startOperation(QCoro::Task<> task)
{
    // The returned task is dropped at once; a QCoro coroutine runs on without it.
    finish(std::move(task));
}

}
