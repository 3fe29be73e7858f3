/*
 * Counts the writes and reports each new count to listeners.
 */
#include "settings/LocalFlags.h"

namespace quenmar {

void LocalFlags::bump()
{
    ++m_tick;
    emit tickChanged(m_tick);
}

}  // namespace quenmar
