#pragma once

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

namespace quenmar {

// Brings process signals to the main thread. A `sigaction` handler only
// writes the signal number into a non-blocking, close-on-exec pipe, which a
// socket notifier watches. Unlike signalfd this blocks no signal, so no
// child inherits a mask that keeps it from ending. One at a time per process.
class SignalPipe : public QObject {
    Q_OBJECT
public:
    explicit SignalPipe(std::initializer_list<int> numbers, QObject* parent = nullptr);
    ~SignalPipe() override;

    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void received(int signal);

private:
    void drain();

    QSocketNotifier* m_notifier = nullptr;
    QList<int> m_signals;
};

}  // namespace quenmar
