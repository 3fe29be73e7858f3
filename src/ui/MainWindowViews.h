#pragma once

#include <QWidget>

#include <functional>

namespace quenmar {

class ExtensionPanelBase;
class FooterBarBase;

// The views a main window shows that belong to the folders above this one.
// The application makes them for the window's settings suffix; any left
// empty holds its place with a plain surface.
struct MainWindowViews {
    QWidget* bar = nullptr;
    QWidget* sidebar = nullptr;
    // Takes the keyboard for the focused tile (its focus proxy), or itself.
    QWidget* workspace = nullptr;
    QWidget* wallpaper = nullptr;
    // The extension panels of the right sidebar and the left dock, and the
    // bar of extension footer items.
    ExtensionPanelBase* rightPanel = nullptr;
    ExtensionPanelBase* leftPanel = nullptr;
    FooterBarBase* footer = nullptr;
    // Lets the workspace give back the terminals it borrowed.
    std::function<void()> releaseTerminals;
    // Gives the keyboard to the focused tile; false when no tile is focused.
    std::function<bool()> focusTile;
};

}  // namespace quenmar
