#pragma once

#include <QString>

namespace quenmar {

class ChildPanel;
struct PaletteSource;

// The transcript search: the palette window and the index behind it.
class HistoryServices {
public:
    virtual ~HistoryServices() = default;
    // The palette window, made anew (the language or theme changed).
    virtual ChildPanel* rebuildPalette() { return nullptr; }
    virtual ChildPanel* palette() const { return nullptr; }
    virtual void refreshIndex(const QString& /*claudeConfigFolder*/) {}
    // The palette's history fields, filled at every opening.
    virtual void fillPaletteHistory(PaletteSource& /*source*/) {}
};

}  // namespace quenmar
