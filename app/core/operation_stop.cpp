#include "core/operation_stop.h"

namespace dovetrail {

SessionEndedError::SessionEndedError()
    : OperationStopped(QStringLiteral("로그아웃되어 진행 중이던 작업을 멈췄습니다."))
{
}

OperationCancelled::OperationCancelled() : OperationStopped(QStringLiteral("작업이 취소되었습니다.")) {}

OperationCancelled::OperationCancelled(const QString& why) : OperationStopped(why) {}

void rethrowIfStopped(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OperationStopped&) {
        throw;
    } catch (...) {
    }
}

}
