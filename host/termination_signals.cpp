/*
 * Turns POSIX signals into a Qt signal by way of a socket pair. The handler writes the signal's
 * number as one byte into one end; the notifier on the other end wakes the event loop, which emits
 * received() in ordinary code. The ends are file-wide because a handler is given no object to work
 * on.
 */
#include "termination_signals.h"

#include <QSocketNotifier>

#ifndef Q_OS_WIN
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace dovetrail {

#ifndef Q_OS_WIN
namespace {

constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The handler's end of the pair: a write is all a signal handler may safely do.
int signalWriteEnd = -1;
int signalReadEnd = -1;

void onSignal(int number)
{
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalWriteEnd, &byte, 1);
}

}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    int ends[2];
    // Non-blocking matters at both ends: the handler must not stall on a full buffer, and the read
    // loop below stops when a read finds nothing left.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        qWarning("Termination signals cannot be handled: no socket pair");
        return;
    }
    signalWriteEnd = ends[0];
    signalReadEnd = ends[1];
    notifier_ = new QSocketNotifier(signalReadEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(signalReadEnd, &byte, 1) == 1)
            emit received(byte);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Handlers go in last, once both ends and the notifier are ready.
    for (const int number : handledSignals)
        ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // Without a notifier the constructor gave up before installing handlers, so there is nothing
    // to undo.
    if (!notifier_)
        return;
    // The default actions return before the ends close, so that later signals do not write to a
    // closed descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : handledSignals)
        ::sigaction(number, &action, nullptr);
    delete notifier_;
    ::close(signalReadEnd);
    ::close(signalWriteEnd);
    signalReadEnd = signalWriteEnd = -1;
}

#else

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals::~TerminationSignals() = default;

#endif

}
