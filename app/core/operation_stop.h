#pragma once

#include "core/app_error.h"

#include <exception>

namespace dovetrail {

// The operation was stopped from outside rather than failing: it ends at once, and the step
// failures that it passes on the way out are not logged as failures of their own.
class OperationStopped : public UserError {
public:
    using UserError::UserError;
};

// The member signed out while the operation ran; it stops at its next request.
class SessionEndedError : public OperationStopped {
public:
    SessionEndedError();
};

// The controller is going away, or the member stopped the operation; requests in flight are
// aborted.
class OperationCancelled : public OperationStopped {
public:
    OperationCancelled();
    explicit OperationCancelled(const QString& why);
};

// For catch-alls that turn a step's failure into a log line and go on: a stop is not such a
// failure and has to reach the operation's end.
void rethrowIfStopped(const std::exception_ptr& error);

}
