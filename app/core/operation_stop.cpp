/*
 * Gives each kind of stop its fixed text, and lets a catch-all handler tell a stop from an
 * ordinary failure by the exception's type.
 */
#include "core/operation_stop.h"

#include "core/fixed_texts.h"

#include <utility>

namespace dovetrail {

SessionEndedError::SessionEndedError()
    : OperationStopped(fixedTexts::stoppedBySignOut)
{
}

SessionRejectedError::SessionRejectedError(std::shared_ptr<const SessionLease> session)
    : OperationStopped(fixedTexts::sessionExpired), session_(std::move(session))
{
}

OperationCancelled::OperationCancelled() : OperationStopped(fixedTexts::operationCancelled) {}

OperationCancelled::OperationCancelled(const QString& why) : OperationStopped(why) {}

void rethrowIfStopped(const std::exception_ptr& error)
{
    // Throwing it again is how the type behind the pointer is seen; error must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const OperationStopped&) {
        throw;
    } catch (...) {
    }
}

}
