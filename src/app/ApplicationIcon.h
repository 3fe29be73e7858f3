#pragma once

#include <QIcon>
#include <QString>

#include <array>

namespace quenmar {

// The application's icon as the program carries it: the sizes rendered for
// the icon theme, so the window, the tray item and the about overlay show
// the same pixels as the installed launcher entry. The resources also hold
// the scalable drawing, :/icons/scalable/apps/de.ostrel.quenmar.svg.
class ApplicationIcon {
public:
    static constexpr const char* name = "de.ostrel.quenmar";
    static constexpr std::array<int, 6> sizes{16, 32, 48, 64, 128, 256};

    // The resource path of one rendered size.
    static QString pixmapPath(int size);

    // Every rendered size; a null icon when the program carries none.
    static QIcon load();
};

}  // namespace quenmar
