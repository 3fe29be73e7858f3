/*
 * Turns the array of a footer message into checked items and drops what it cannot use instead of
 * failing. parseList takes the entries in order and lets parse read each one, both adding to the
 * same list of warnings. parse sees a single entry, so the check for repeated ids sits in
 * parseList, which knows the items kept so far. A bad optional value costs only that value, while
 * a missing id or a lack of content costs the entry.
 */
#include "extensions/FooterParse.h"

#include "extensions/DeclaredColor.h"
#include "extensions/TextCut.h"
#include "platform/Localized.h"

#include <algorithm>
#include <cmath>

namespace quenmar {

namespace {

std::optional<double> unitNumber(const JSONValue& value)
{
    // NaN has to be refused here because std::clamp would let it through, all its comparisons
    // being false. Other numbers are pulled into range: 1.7 becomes 1.0.
    const double* number = value.number();
    if (!number || std::isnan(*number))
        return std::nullopt;
    return std::clamp(*number, 0.0, 1.0);
}

QList<double> bars(const std::optional<JSONValue>& value)
{
    QList<double> kept;
    const auto* array = value ? value->array() : nullptr;
    if (!array)
        return kept;
    // The limit counts the values looked at, not those kept: 70 values with two texts among the
    // first 64 give 62 bars.
    const std::size_t looked = std::min(array->size(), FooterParse::maximumBars);
    for (std::size_t i = 0; i < looked; ++i) {
        if (const auto bar = unitNumber((*array)[i]))
            kept.append(*bar);
    }
    return kept;
}

}  // namespace

FooterParse FooterParse::parseList(const JSONValue& value)
{
    FooterParse result;
    const auto* array = value.array();
    if (!array)
        return result;
    if (array->size() > static_cast<std::size_t>(maximumItems))
        result.warnings.append(localized("Statusleiste: höchstens %1 Einträge, der Rest fehlt").arg(maximumItems));
    // Refused entries use up places too, so an entry in place 17 is not read even when earlier
    // ones were skipped.
    const std::size_t looked = std::min(array->size(), static_cast<std::size_t>(maximumItems));
    for (std::size_t i = 0; i < looked; ++i) {
        auto item = parse((*array)[i], result.warnings);
        if (!item)
            continue;
        // The first entry with an id wins. The comparison uses the id as parse returned it, after
        // cutCharacters.
        const bool seen = std::ranges::any_of(result.items, [&](const FooterItem& kept) { return kept.id == item->id; });
        if (seen)
            result.warnings.append(localized("Statusleiste: id „%1“ doppelt, übersprungen").arg(item->id));
        else
            result.items.append(std::move(*item));
    }
    return result;
}

std::optional<FooterItem> FooterParse::parse(const JSONValue& element, QStringList& warnings)
{
    const auto id = element.objectMember(QStringLiteral("id"));
    if (!id || !id->string() || id->string()->isEmpty()) {
        warnings.append(localized("Statusleiste: Eintrag ohne „id“ übersprungen"));
        return std::nullopt;
    }
    FooterItem item;
    item.id = cutCharacters(*id->string(), 500);
    // Text other than "right" means left; a value that is not text leaves the item's default.
    if (const auto align = element.objectMember(QStringLiteral("align")); align && align->string())
        item.align = *align->string() == u"right" ? FooterItem::Align::right : FooterItem::Align::left;
    item.label = cutMember(element, QStringLiteral("label"), 40);
    item.text = cutMember(element, QStringLiteral("text"), 40);
    item.color = parseColor(element.objectMember(QStringLiteral("color")), warnings);
    item.bars = bars(element.objectMember(QStringLiteral("bars")));
    if (const auto gauge = element.objectMember(QStringLiteral("gauge")))
        item.gauge = unitNumber(*gauge);
    item.action = cutMember(element, QStringLiteral("action"), 500);
    item.tip = cutMember(element, QStringLiteral("tip"), 500);
    item.title = cutMember(element, QStringLiteral("title"), 40);
    // Colour, action, tip and title do not count as content. The check follows the parsing, so a
    // gauge given as text or bars without a single number count as missing.
    if (!item.label && !item.text && !item.gauge && item.bars.isEmpty()) {
        warnings.append(localized("Statusleiste: Eintrag „%1“ ohne Inhalt übersprungen").arg(item.id));
        return std::nullopt;
    }
    return item;
}

std::optional<ThemeColor> FooterParse::parseColor(const std::optional<JSONValue>& value, QStringList& warnings)
{
    return declaredColor(value, [&](const QString& warning) { warnings.append(warning); });
}

}  // namespace quenmar
