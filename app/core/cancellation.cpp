#include "core/cancellation.h"

namespace dovetrail {

void Cancellation::cancel()
{
    if (cancelled_)
        return;
    cancelled_ = true;
    emit cancelled();
}

}
