#pragma once

#include "core/member_operation.h"

#include <QString>

#include <optional>

namespace dovetrail {

// How a user-started operation (one run through runBusy) ended, for whoever tells the member
// while the window is out of sight.
struct UserOperationEnd {
    enum class Kind { completed, stopped, failed };

    Kind kind = Kind::completed;
    // The last activity line the operation wrote, the stop's line or the failure's notice; empty
    // when a completed operation wrote none.
    QString text;
    // The member's folder operation that ran; none for any other (a sign-in) or when the operation
    // ended before it began its work (no group chosen, a confirmation declined).
    std::optional<MemberOperation> operation;
};

}
