/*
 * A one-way flag handed down from parent to child, noticed through the signal or by polling
 * throwIfCancelled().
 */
#include "core/cancellation.h"

#include "core/operation_stop.h"

namespace dovetrail {

Cancellation::Cancellation(const Cancellation* parent)
{
    if (!parent)
        return;
    // A parent already raised emits no second signal, so its state is copied here; its reason is
    // not passed on.
    cancelled_ = parent->isCancelled();
    connect(parent, &Cancellation::cancelled, this, [this] { cancel(); });
}

void Cancellation::cancel(const QString& why)
{
    if (cancelled_)
        return;
    cancelled_ = true;
    why_ = why;
    emit cancelled();
}

void Cancellation::throwIfCancelled() const
{
    if (!cancelled_)
        return;
    if (why_.isEmpty())
        throw OperationCancelled();
    throw OperationCancelled(why_);
}

}
