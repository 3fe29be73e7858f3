#pragma once

#include "settings/SettingsBinding.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace quenmar {

// The change counter of one local-model section. The `local.*` settings tell
// nobody when they are written, so a write through `binding` bumps the
// counter and the section reads the store again. Each section has its own.
class LocalFlags : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    qint64 tick() const { return m_tick; }
    void bump();

    // Reads through `read`; writes through `write`, then bumps.
    template <class T>
    SettingsBinding<T> binding(std::function<T()> read, std::function<void(T)> write)
    {
        return {std::move(read), [self = QPointer(this), write = std::move(write)](T value) {
                    write(value);
                    if (self)
                        self->bump();
                }};
    }

signals:
    void tickChanged(qint64 tick);

private:
    qint64 m_tick = 0;
};

}  // namespace quenmar
