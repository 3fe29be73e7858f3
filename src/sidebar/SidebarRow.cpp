/*
 * Builds row ids whose prefix keeps equal group and session ids apart.
 */
#include "sidebar/SidebarRow.h"

namespace quenmar {

QString SidebarRow::id() const
{
    return session ? QStringLiteral("s:") + session->id : QStringLiteral("g:") + group.id;
}

}  // namespace quenmar
