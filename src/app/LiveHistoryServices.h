#pragma once

#include "app/HistoryServices.h"

namespace quenmar {

// The transcript index of the process.
class LiveHistoryServices : public HistoryServices {
public:
    void refreshIndex(const QString& claudeConfigFolder) override;
};

}  // namespace quenmar
