#pragma once

#include "model/Hotkey.h"

#include <QString>

#include <array>
#include <optional>

class QKeyEvent;

namespace quenmar {

// The application's own keyboard actions, each with a title, a help text
// and a built-in binding the user may change.
class HotkeyAction {
public:
    enum Case : int {
        focusLeft, focusRight, focusUp, focusDown,
        swapLeft, swapRight, swapUp, swapDown,
        resizeLeft, resizeRight, resizeUp, resizeDown,
        splitRight, splitDown,
        nextSession, prevSession, lastSession, previewNext, previewPrev, nextWaiting,
        focus1, focus2, focus3, focus4, focus5, focus6, focus7, focus8, focus9,
        zoom, nextLayout, closeFocused, openEditor, renameSession, syncInput,
        focusSidebar, focusWorkspace, cycleSort, toggleGrouping, focusRightSidebar, toggleRightSidebar,
        quickStart, searchHistory, showHelp, showStats, showExtensions, restart,
    };
    static constexpr int count = restart + 1;

    constexpr HotkeyAction(Case value) : m_case(value) {}
    constexpr operator Case() const { return m_case; }

    static const std::array<HotkeyAction, count>& allCases();
    // The case name is the stored name; capitals count.
    QString rawValue() const;
    static std::optional<HotkeyAction> fromRawValue(const QString& name);

    QString title() const;
    QString help() const;
    // 0 to 8 for focus1 to focus9.
    std::optional<int> focusIndex() const;
    Hotkey defaultHotkey() const;
    // The current binding as the user reads it; nothing when unbound.
    std::optional<QString> hotkey() const;
    // The hint under an overlay this action opens.
    QString closeHint() const;

    // The action bound to a key event under the current bindings.
    static std::optional<HotkeyAction> fromEvent(const QKeyEvent& event);

private:
    Case m_case;
};

}  // namespace quenmar
