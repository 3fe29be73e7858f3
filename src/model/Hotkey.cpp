/*
 * Translates key bindings between three forms: modifier bits with a key name, the "bits|name" text
 * kept in the settings, and Qt's key combinations. fromEvent turns a key press into bits and a
 * name, and linuxCombination turns such a pair into the keys that Qt compares and displays.
 * currentBindings lays the stored differences over the built-in bindings and saveBindings writes
 * those differences back, so both must agree on the text form. Both directions share keyTable, so
 * a name recorded from an event can be resolved again later.
 */
#include "model/Hotkey.h"

#include "model/HotkeyAction.h"
#include "model/SettingsDefaults.h"

#include <QKeyEvent>
#include <QVariantMap>

namespace quenmar {

namespace {

// Reading and writing share this key; under another one the stored bindings would count as absent
// and the built-in ones would return.
const QString storageKey = QStringLiteral("hotkeys");

std::optional<Qt::Key> qtKeyOf(const QString& name)
{
    for (const Hotkey::NamedKey& named : Hotkey::keyTable()) {
        if (named.name == name)
            return named.qtKey;
    }
    // Outside the table a name must be exactly one code point, so an empty or longer unknown name
    // gives nothing. "l" becomes 0x4C, the value of Qt::Key_L.
    const QList<uint> codePoints = name.toUcs4();
    if (codePoints.size() != 1)
        return std::nullopt;
    // Qt names a printable key by the code point of its upper-case character.
    const char32_t upper = QChar::toUpper(codePoints.front());
    if (upper < 0x20 || upper >= Qt::Key_Escape)
        return std::nullopt;
    return static_cast<Qt::Key>(upper);
}

std::optional<QString> nameOf(const QKeyEvent& event)
{
    const int key = event.key();
    for (const Hotkey::NamedKey& named : Hotkey::keyTable()) {
        if (named.qtKey == key)
            return named.name;
    }
    // Keypad Enter and Shift+Tab arrive with key codes of their own. They are folded into the
    // names for Return and Tab here, because the table holds one key per name.
    if (key == Qt::Key_Enter)
        return QStringLiteral("⏎");
    if (key == Qt::Key_Backtab)
        return QStringLiteral("⇥");
    // With Shift held the digit row gives symbols ("!" for 1); the physical
    // key still names the digit (X keycodes 10 to 19 are 1 to 0).
    const quint32 scanCode = event.nativeScanCode();
    // "!" with keycode 10 becomes '1' + 0, so "1". Keycode 19 is handled apart because 0 follows 9
    // on the row.
    if ((key < Qt::Key_0 || key > Qt::Key_9) && scanCode >= 10 && scanCode <= 19)
        return QString(QChar(scanCode == 19 ? u'0' : char16_t(u'1' + (scanCode - 10))));
    if (key <= 0x20 || key >= Qt::Key_Escape)
        return std::nullopt;
    return QString::fromUcs4(std::u32string(1, static_cast<char32_t>(key)).data(), 1).toLower();
}

// "mods|key": the first non-empty piece before a "|", and everything after it.
std::optional<Hotkey> parseStored(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char('|'))
        ++start;
    // Only the first bar after the number separates, so the bar itself can be a key: "524288||"
    // gives option and "|".
    const qsizetype bar = text.indexOf(QLatin1Char('|'), start);
    if (bar < 0)
        return std::nullopt;
    const QString number = text.mid(start, bar - start);
    const QString key = text.mid(bar + 1);
    if (key.isEmpty() || number.isEmpty())
        return std::nullopt;
    // toULongLong alone would also take a sign or surrounding spaces, so only plain digits get
    // that far. A number too large for it fails below.
    for (const QChar c : number) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong mods = number.toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    // Bits outside the four modifiers are dropped, so they cannot make two equal bindings differ.
    return Hotkey{static_cast<unsigned>(mods & Hotkey::modifierMask), key};
}

}  // namespace

// These names end up in the settings. Renaming an entry leaves bindings stored under the old name
// without a key.
const QList<Hotkey::NamedKey>& Hotkey::keyTable()
{
    static const QList<NamedKey> table{
        {QStringLiteral("←"), Qt::Key_Left},    {QStringLiteral("→"), Qt::Key_Right},
        {QStringLiteral("↓"), Qt::Key_Down},    {QStringLiteral("↑"), Qt::Key_Up},
        {QStringLiteral("⏎"), Qt::Key_Return},  {QStringLiteral("⇥"), Qt::Key_Tab},
        {QStringLiteral("Esc"), Qt::Key_Escape}, {QStringLiteral("Space"), Qt::Key_Space},
        {QStringLiteral("⌫"), Qt::Key_Backspace}, {QStringLiteral("F1"), Qt::Key_F1},
        {QStringLiteral("F2"), Qt::Key_F2},     {QStringLiteral("F3"), Qt::Key_F3},
        {QStringLiteral("F4"), Qt::Key_F4},     {QStringLiteral("F5"), Qt::Key_F5},
        {QStringLiteral("F6"), Qt::Key_F6},     {QStringLiteral("F7"), Qt::Key_F7},
        {QStringLiteral("F8"), Qt::Key_F8},     {QStringLiteral("F9"), Qt::Key_F9},
        {QStringLiteral("F10"), Qt::Key_F10},   {QStringLiteral("F11"), Qt::Key_F11},
        {QStringLiteral("F12"), Qt::Key_F12},
    };
    return table;
}

std::optional<QKeyCombination> Hotkey::linuxCombination(unsigned mods, const QString& key)
{
    const auto qtKey = qtKeyOf(key);
    if (!qtKey)
        return std::nullopt;
    Qt::KeyboardModifiers modifiers;
    if (mods & option)
        modifiers |= Qt::AltModifier;
    // Command sets both Ctrl and Shift, so command alone and control with shift end in the same
    // combination.
    if (mods & (control | command))
        modifiers |= Qt::ControlModifier;
    if (mods & (shift | command))
        modifiers |= Qt::ShiftModifier;
    return QKeyCombination(modifiers, *qtKey);
}

QKeySequence Hotkey::keySequence() const
{
    const auto combination = linuxCombination();
    return combination ? QKeySequence(*combination) : QKeySequence();
}

QString Hotkey::displayString(unsigned mods, const QString& key)
{
    const auto combination = linuxCombination(mods, key);
    if (!combination)
        return key.toUpper();
    return QKeySequence(*combination).toString(QKeySequence::NativeText);
}

std::optional<Hotkey> Hotkey::fromEvent(const QKeyEvent& event)
{
    const auto name = nameOf(event);
    if (!name || name->isEmpty())
        return std::nullopt;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    unsigned mods = 0;
    if (modifiers & Qt::AltModifier)
        mods |= option;
    const bool ctrl = modifiers & Qt::ControlModifier, shifted = modifiers & Qt::ShiftModifier;
    // The pair must be tested before the single keys. Control and shift together are never
    // produced here, so a recorded Ctrl+Shift+L is command with "l".
    if (ctrl && shifted)
        mods |= command;
    else if (ctrl)
        mods |= control;
    else if (shifted)
        mods |= shift;
    return Hotkey{mods, *name};
}

std::map<HotkeyAction, Hotkey> Hotkey::currentBindings()
{
    // A value that is not a map of texts is ignored as a whole.
    QVariantMap stored;
    const QVariant value = quenmarSettingsDefaults().value(storageKey);
    if (value.typeId() == QMetaType::QVariantMap) {
        stored = value.toMap();
        for (const QVariant& entry : std::as_const(stored)) {
            if (entry.typeId() != QMetaType::QString) {
                // The loop has to end right after the clear, since its iterators point into the
                // emptied map.
                stored.clear();
                break;
            }
        }
    }
    std::map<HotkeyAction, Hotkey> bindings;
    for (const HotkeyAction action : HotkeyAction::allCases()) {
        // An absent entry means the built-in binding, while an empty or malformed text means no
        // binding at all.
        const auto entry = stored.constFind(action.rawValue());
        if (entry == stored.constEnd())
            bindings.emplace(action, action.defaultHotkey());
        else
            bindings.emplace(action, parseStored(entry->toString()).value_or(Hotkey{}));
    }
    return bindings;
}

void Hotkey::saveBindings(const std::map<HotkeyAction, Hotkey>& bindings)
{
    QVariantMap stored;
    for (const HotkeyAction action : HotkeyAction::allCases()) {
        const auto found = bindings.find(action);
        // An action missing from `bindings` counts as unbound. It is stored as the empty text,
        // unless its built-in binding is empty too.
        const Hotkey binding = found == bindings.end() ? Hotkey{} : found->second;
        if (binding == action.defaultHotkey())
            continue;
        stored.insert(action.rawValue(),
                      binding.isEmpty() ? QString() : QString::number(binding.mods) + QLatin1Char('|') + binding.key);
    }
    quenmarSettingsDefaults().setValue(storageKey, stored);
}

}  // namespace quenmar
