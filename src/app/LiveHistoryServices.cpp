/*
 * Passes the configuration folder straight on to the process's shared session history.
 */
#include "app/LiveHistoryServices.h"

#include "history/SessionHistory.h"

namespace quenmar {

void LiveHistoryServices::refreshIndex(const QString& claudeConfigFolder)
{
    SessionHistory::shared().refresh(claudeConfigFolder);
}

}  // namespace quenmar
