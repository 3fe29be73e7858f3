#pragma once

#include <QString>

namespace quenmar {

// The transcript index behind the palette's history mode.
class HistoryServices {
public:
    virtual ~HistoryServices() = default;
    virtual void refreshIndex(const QString& /*claudeConfigFolder*/) {}
};

}  // namespace quenmar
