#pragma once

#include <QString>

namespace quenmar {

class ChildPanel;

// The transcript search: the palette window and the index behind it.
class HistoryServices {
public:
    virtual ~HistoryServices() = default;
    // The palette window, made anew (the language or theme changed).
    virtual ChildPanel* rebuildPalette() { return nullptr; }
    virtual ChildPanel* palette() const { return nullptr; }
    virtual void refreshIndex(const QString& /*claudeConfigFolder*/) {}
};

}  // namespace quenmar
