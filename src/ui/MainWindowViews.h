#pragma once

#include <QWidget>

#include <functional>

namespace quenmar {

// The views a main window shows that belong to the folders above this one.
// The application makes them for the window's settings suffix; any left
// empty holds its place with a plain surface.
struct MainWindowViews {
    QWidget* bar = nullptr;
    QWidget* sidebar = nullptr;
    // Takes the keyboard for the focused tile (its focus proxy), or itself.
    QWidget* workspace = nullptr;
    QWidget* wallpaper = nullptr;
    // Lets the workspace give back the terminals it borrowed.
    std::function<void()> releaseTerminals;
};

}  // namespace quenmar
