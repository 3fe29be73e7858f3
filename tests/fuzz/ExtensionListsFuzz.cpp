// Feeds arbitrary JSON to the parsers of what an extension declares. They
// never fail as a whole, and their limits hold for every input: a panel over
// 2000 nodes is always refused, one panel never yields more than 21 warnings,
// a footer never more than 16 items with distinct ids and bars within 0…1.
#include "extensions/FooterParse.h"
#include "extensions/ExtensionPaletteItem.h"
#include "extensions/PanelParse.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

namespace {

using namespace quenmar;

void check(bool holds)
{
    if (!holds)
        std::abort();
}

std::int64_t countTree(const QList<PanelNode>& nodes)
{
    std::int64_t count = 0;
    for (const PanelNode& node : nodes) {
        ++count;
        if (const auto* section = std::get_if<PanelNode::Section>(&node.value))
            count += countTree(section->children);
        if (const auto* item = std::get_if<PanelNode::Item>(&node.value))
            count += item->actions.size();
    }
    return count;
}

void checkPanel(const JSONValue& value)
{
    const std::int64_t declared = PanelParse::countNodes(value);
    const PanelParse result = PanelParse::parse(value);
    if (const auto* tooLarge = std::get_if<PanelParse::TooLarge>(&result.value)) {
        check(declared > PanelParse::maximumNodes && tooLarge->nodes == declared);
        return;
    }
    const auto& parsed = std::get<PanelParse::Parsed>(result.value);
    check(declared <= PanelParse::maximumNodes);
    check(parsed.warnings.size() <= PanelParse::maximumWarnings + 1);
    check(countTree(parsed.tree.nodes) <= declared);
}

void checkFooter(const JSONValue& value)
{
    const FooterParse result = FooterParse::parseList(value);
    check(result.items.size() <= FooterParse::maximumItems);
    std::set<QString> ids;
    for (const FooterItem& item : result.items) {
        check(!item.id.isEmpty() && ids.insert(item.id).second);
        check(item.label || item.text || item.gauge || !item.bars.isEmpty());
        check(static_cast<std::size_t>(item.bars.size()) <= FooterParse::maximumBars);
        for (double bar : item.bars)
            check(bar >= 0 && bar <= 1);
        check(!item.gauge || (*item.gauge >= 0 && *item.gauge <= 1));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto value =
        JSONValue::decode(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!value)
        return 0;
    checkPanel(*value);
    checkFooter(*value);
    check(static_cast<std::size_t>(ExtensionPaletteItem::parseList(*value).size()) <= ExtensionPaletteItem::maximumItems);
    (void)parseStatusEntry(*value);
    // The same value as a panel's children and as one footer entry.
    checkPanel(JSONValue(JSONValue::Object{{QStringLiteral("children"), *value}}));
    checkFooter(JSONValue(JSONValue::Array{*value}));
    return 0;
}
