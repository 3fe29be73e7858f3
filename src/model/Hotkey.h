#pragma once

#include <QKeyCombination>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <map>
#include <optional>

class QKeyEvent;

namespace quenmar {

class HotkeyAction;

// A key binding. The modifier bits are those of the stored files, the same
// on every platform; `linuxCombination` is the one place that turns them
// into keys here.
struct Hotkey {
    static constexpr unsigned control = 0x40000;
    static constexpr unsigned option = 0x80000;
    static constexpr unsigned shift = 0x20000;
    static constexpr unsigned command = 0x100000;
    static constexpr unsigned modifierMask = 0x1e0000;

    unsigned mods = 0;
    // A name of `keyTable` ("←", "Esc", "F2") or the typed character in lower
    // case; empty for no binding.
    QString key;

    bool operator==(const Hotkey&) const = default;
    bool isEmpty() const { return key.isEmpty(); }

    struct NamedKey {
        QString name;
        Qt::Key qtKey;
    };
    // The 21 keys with names: arrows, return, tab, escape, space, backspace, F1 to F12.
    static const QList<NamedKey>& keyTable();

    // Option is Alt, control is Ctrl, shift is Shift and command is
    // Ctrl+Shift, as terminals on Linux do it (copy Ctrl+Shift+C). Nothing
    // for a key this keyboard cannot name.
    static std::optional<QKeyCombination> linuxCombination(unsigned mods, const QString& key);
    std::optional<QKeyCombination> linuxCombination() const { return linuxCombination(mods, key); }
    // The binding as a shortcut for menus; empty when it has none.
    QKeySequence keySequence() const;
    // The binding as the user reads it, in this system's key names.
    static QString displayString(unsigned mods, const QString& key);

    // The binding a key event stands for; Ctrl+Shift reads as command.
    // Nothing when the event names no key.
    static std::optional<Hotkey> fromEvent(const QKeyEvent& event);

    // Every action with its binding: the user's from "hotkeys" in the
    // settings where there is one, else the built-in one. Read afresh on
    // every call.
    static std::map<HotkeyAction, Hotkey> currentBindings();
    // Stores only the bindings that differ from the built-in ones; an
    // action without a binding is stored as the empty text.
    static void saveBindings(const std::map<HotkeyAction, Hotkey>& bindings);
};

}  // namespace quenmar
