#pragma once

#include <QKeyCombination>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

class QKeyEvent;
class QWindow;

namespace quenmar::test {

// A keyboard layout as the X11 and Wayland platforms of Qt read it, for
// sending key events the way a real keyboard with that layout sends them.
class XkbKeyboard {
public:
    // A key event as the platform would deliver it.
    struct Press {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode = 0;
        quint32 keysym = 0;
        QString text;
    };

    // An XKB layout name: "us", "de".
    explicit XkbKeyboard(const char* layout);
    ~XkbKeyboard();

    const QString& layout() const { return m_layout; }
    // What pressing the physical key that carries `combination`'s key
    // sends, with its modifiers held: the key's own level where it has the
    // key, else its Shift level when the combination holds Shift.
    std::optional<Press> press(QKeyCombination combination) const;
    // Presses and releases the physical key of `combination` in `window`, as
    // the platform delivers it, and runs the events; false when this layout
    // has no such key.
    bool send(QWindow* window, QKeyCombination combination) const;
    // The platform's reading of an event under this layout.
    QList<int> possibleKeys(const QKeyEvent& event) const;

private:
    Press pressOf(quint32 keycode, Qt::KeyboardModifiers modifiers) const;

    QString m_layout;
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
};

}  // namespace quenmar::test
