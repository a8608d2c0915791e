/*
 * Gives each kind of stop its closing message and tells stops from ordinary failures by their base
 * class.
 */
#include "core/operation_stop.h"

#include <utility>

namespace dovetrail {

SessionEndedError::SessionEndedError()
    : OperationStopped(QStringLiteral("로그아웃되어 진행 중이던 작업을 멈췄습니다."))
{
}

SessionRejectedError::SessionRejectedError(std::shared_ptr<const SessionLease> session)
    : OperationStopped(QStringLiteral("로그인이 만료되었습니다. 다시 로그인해주세요.")), session_(std::move(session))
{
}

OperationCancelled::OperationCancelled() : OperationStopped(QStringLiteral("작업이 취소되었습니다.")) {}

OperationCancelled::OperationCancelled(const QString& why) : OperationStopped(why) {}

void rethrowIfStopped(const std::exception_ptr& error)
{
    try {
        // The pointer must not be null. Other exceptions end in the empty handler, so the caller
        // carries on.
        std::rethrow_exception(error);
    } catch (const OperationStopped&) {
        throw;
    } catch (...) {
    }
}

}
