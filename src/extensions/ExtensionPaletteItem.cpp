/*
 * Turns a JSON array into palette entries, looking at no more than maximumItems elements; anything
 * but an array gives an empty list.
 */
#include "extensions/ExtensionPaletteItem.h"

#include "extensions/TextCut.h"

#include <algorithm>

namespace quenmar {

QList<ExtensionPaletteItem> ExtensionPaletteItem::parseList(const JSONValue& value)
{
    QList<ExtensionPaletteItem> items;
    const auto* array = value.array();
    if (!array)
        return items;
    const std::size_t considered = std::min(array->size(), maximumItems);
    for (std::size_t i = 0; i < considered; ++i) {
        const JSONValue& element = (*array)[i];
        auto id = cutMember(element, QStringLiteral("id"), 500);
        auto title = cutMember(element, QStringLiteral("title"), 500);
        // Only id and title are required; a missing detail or group stays an empty optional in the
        // entry.
        if (!id || !title)
            continue;
        items.append({std::move(*id), std::move(*title), cutMember(element, QStringLiteral("detail"), 500),
                      cutMember(element, QStringLiteral("group"), 40)});
    }
    return items;
}

}  // namespace quenmar
