#pragma once

#include "app/HistoryServices.h"

namespace quenmar {

// The transcript index of the process; the palette window comes with the
// search's own window.
class LiveHistoryServices : public HistoryServices {
public:
    void refreshIndex(const QString& claudeConfigFolder) override;
};

}  // namespace quenmar
