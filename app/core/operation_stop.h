#pragma once

#include "core/app_error.h"

#include <exception>
#include <memory>

namespace dovetrail {

// The operation was stopped from outside rather than failing: it ends at once, and the step
// failures that it passes on the way out are not logged as failures of their own.
class OperationStopped : public UserError {
public:
    using UserError::UserError;
};

// One signed-in session. Signing out ends it; work started in it stops at its next request.
struct SessionLease {
    bool ended = false;
};

// The member signed out while the operation ran; it stops at its next request.
class SessionEndedError : public OperationStopped {
public:
    SessionEndedError();
};

// The service no longer accepts the member's sign-in (HTTP 401 to a signed-in request): no
// further request of the operation can succeed, so it stops at once. Names the session refused,
// so that the controller ends that session once, however many operations were refused with it.
class SessionRejectedError : public OperationStopped {
public:
    explicit SessionRejectedError(std::shared_ptr<const SessionLease> session);

    const std::shared_ptr<const SessionLease>& session() const { return session_; }

private:
    std::shared_ptr<const SessionLease> session_;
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
