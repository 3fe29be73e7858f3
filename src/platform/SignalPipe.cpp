/*
 * Carries signals out of the handler, where hardly anything may be called, into the Qt event loop.
 * `writeSignal` puts one byte per signal into the pipe, the notifier wakes `drain`, and `drain`
 * emits `received` for each byte in order of arrival. The pipe is shared by the whole process
 * because a handler gets no object to work on.
 */
#include "platform/SignalPipe.h"

#include "platform/Log.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace quenmar {

namespace {

// -1 marks the pipe as free; the constructor takes it and the destructor gives it back.
int pipeEnds[2] = {-1, -1};

void writeSignal(int signal)
{
    // The handler may interrupt code between a failed call and its look at `errno`, so the value
    // must survive the write.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe drops the signal: the ones already in it take the same road.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

}  // namespace

SignalPipe::SignalPipe(std::initializer_list<int> numbers, QObject* parent) : QObject(parent), m_signals(numbers)
{
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) {
        qCCritical(lcApp, "Signal-Pipe nicht verfügbar");
        return;
    }
    // Pipe and notifier stand before the handlers go in, so the first signal already has somewhere
    // to go.
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalPipe::drain);
    struct sigaction action {};
    action.sa_handler = writeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : m_signals)
        ::sigaction(signal, &action, nullptr);
}

SignalPipe::~SignalPipe()
{
    // Without a notifier this object never took the pipe, which may belong to another instance.
    if (!m_notifier)
        return;
    struct sigaction action {};
    // Default actions return before the pipe closes, or a late signal would write to a closed
    // descriptor.
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : m_signals)
        ::sigaction(signal, &action, nullptr);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void SignalPipe::drain()
{
    unsigned char bytes[64];
    ssize_t count;
    // Reads until the pipe is empty; being non-blocking, it then returns -1 instead of waiting.
    while ((count = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            emit received(bytes[i]);
    }
}

}  // namespace quenmar
