/*
 * Turns a side's exact lower-case name into its enum value; other spellings and the empty string
 * give nothing.
 */
#include "extensions/Dock.h"

namespace quenmar {

std::optional<Dock> dockNamed(const QString& name)
{
    if (name == u"left")
        return Dock::left;
    if (name == u"right")
        return Dock::right;
    if (name == u"top")
        return Dock::top;
    if (name == u"bottom")
        return Dock::bottom;
    return std::nullopt;
}

}  // namespace quenmar
