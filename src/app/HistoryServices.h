#pragma once

#include <QString>

namespace quenmar {

struct PaletteSource;

// The transcript index behind the palette's history mode.
class HistoryServices {
public:
    virtual ~HistoryServices() = default;
    virtual void refreshIndex(const QString& /*claudeConfigFolder*/) {}
    // The palette's history fields, filled at every opening.
    virtual void fillPaletteHistory(PaletteSource& /*source*/) {}
};

}  // namespace quenmar
