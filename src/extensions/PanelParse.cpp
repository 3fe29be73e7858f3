/*
 * Builds the typed tree of a panel from JSON and gathers warnings about what it leaves out. parse
 * first has countNodes measure the raw JSON and returns TooLarge before anything is built; after
 * that, nodeList and node call each other down through nested sections. They pass along one
 * Warnings collector, which is closed with finished once the tree is complete. parseStatusEntry
 * stands apart: it reads a single status item and reports no warnings.
 */
#include "extensions/PanelParse.h"

#include "extensions/DeclaredColor.h"
#include "extensions/TextCut.h"
#include "platform/Localized.h"

namespace quenmar {

namespace {

constexpr std::size_t textLimit = 500;

class Warnings {
public:
    void add(const QString& text)
    {
        // The first warnings are kept and later ones only counted, so a broken panel cannot grow
        // the list without bound. With the closing line from finished, the list can be one longer
        // than maximumWarnings.
        if (m_kept.size() < PanelParse::maximumWarnings)
            m_kept.append(text);
        else
            ++m_dropped;
    }

    QStringList finished() const
    {
        QStringList all = m_kept;
        if (m_dropped > 0)
            all.append(localizedCount(QT_TR_N_NOOP("… und %n weitere Warnungen"), m_dropped));
        return all;
    }

private:
    QStringList m_kept;
    qint64 m_dropped = 0;
};

std::optional<QString> requiredField(const JSONValue& element, const char* type, const char* field, Warnings& warnings)
{
    auto text = cutMember(element, QString::fromLatin1(field), textLimit);
    // The warning is added here, so callers only have to drop the node when nothing comes back.
    if (!text)
        warnings.add(localized("Knoten „%1“ ohne Feld „%2“ übersprungen")
                         .arg(QString::fromLatin1(type), QString::fromLatin1(field)));
    return text;
}

std::optional<ThemeColor> colorMember(const JSONValue& element, Warnings& warnings)
{
    return declaredColor(element.objectMember(QStringLiteral("color")),
                         [&](const QString& warning) { warnings.add(warning); });
}

QList<PanelAction> actionList(const JSONValue* value, Warnings& warnings)
{
    QList<PanelAction> actions;
    // A missing member and one that is no array both give an empty list without a warning; only
    // bad elements inside an array are reported.
    const auto* array = value ? value->array() : nullptr;
    if (!array)
        return actions;
    for (const JSONValue& element : *array) {
        auto id = cutMember(element, QStringLiteral("id"), textLimit);
        auto label = cutMember(element, QStringLiteral("label"), textLimit);
        if (id && label)
            actions.append({std::move(*id), std::move(*label)});
        else
            warnings.add(localized("Aktion ohne id oder label übersprungen"));
    }
    return actions;
}

// Declared ahead because node and nodeList call each other.
QList<PanelNode> nodeList(const JSONValue* value, Warnings& warnings);

std::optional<PanelNode> node(const JSONValue& element, Warnings& warnings)
{
    const JSONValue* type = element.find(QStringLiteral("type"));
    // A bare text or number in the list ends up here too, since find gives null for anything but
    // an object.
    if (!element.object() || !type || !type->string()) {
        warnings.add(localized("Knoten ohne Typ übersprungen"));
        return std::nullopt;
    }
    const QString& kind = *type->string();
    if (kind == u"section") {
        // Only a boolean true collapses the section; a missing member or the text "true" leaves it
        // open. A section has no required field, so it stays even without a title or usable
        // children.
        const JSONValue* collapse = element.find(QStringLiteral("collapse"));
        return PanelNode{PanelNode::Section{
            cutMember(element, QStringLiteral("title"), textLimit).value_or(QString()),
            collapse && collapse->boolean() && *collapse->boolean(),
            nodeList(element.find(QStringLiteral("children")), warnings)}};
    }
    if (kind == u"item") {
        auto text = requiredField(element, "item", "text", warnings);
        if (!text)
            return std::nullopt;
        auto detail = cutMember(element, QStringLiteral("detail"), textLimit);
        // The colour is read before the actions, so its warning comes first and follows the order
        // of the fields used here.
        auto color = colorMember(element, warnings);
        return PanelNode{PanelNode::Item{std::move(*text), std::move(detail), color,
                                         actionList(element.find(QStringLiteral("actions")), warnings)}};
    }
    if (kind == u"text") {
        auto text = requiredField(element, "text", "text", warnings);
        if (!text)
            return std::nullopt;
        return PanelNode{PanelNode::Text{std::move(*text), colorMember(element, warnings)}};
    }
    if (kind == u"button") {
        auto label = requiredField(element, "button", "label", warnings);
        if (!label)
            return std::nullopt;
        // A button without both fields gets one warning, as the missing label has already ended
        // the work.
        auto action = requiredField(element, "button", "action", warnings);
        if (!action)
            return std::nullopt;
        return PanelNode{PanelNode::Button{std::move(*label), std::move(*action)}};
    }
    warnings.add(localized("Unbekannter Knotentyp „%1“ übersprungen").arg(kind));
    return std::nullopt;
}

QList<PanelNode> nodeList(const JSONValue* value, Warnings& warnings)
{
    QList<PanelNode> nodes;
    const auto* array = value ? value->array() : nullptr;
    if (!array)
        return nodes;
    for (const JSONValue& element : *array) {
        // A refused node takes its own children with it, but its siblings are still read.
        if (auto parsed = node(element, warnings))
            nodes.append(std::move(*parsed));
    }
    return nodes;
}

}  // namespace

std::int64_t PanelParse::countNodes(const JSONValue& value)
{
    const JSONValue* children = value.find(QStringLiteral("children"));
    const auto* array = children ? children->array() : nullptr;
    if (!array)
        return 0;
    std::int64_t count = 0;
    for (const JSONValue& element : *array) {
        // Each element counts as 1 whether or not node would accept it, and its children are
        // followed whatever its type. Two items, one of them with three actions, make 2 + 3 = 5;
        // the value passed in is not counted itself.
        count += 1 + countNodes(element);
        const JSONValue* actions = element.find(QStringLiteral("actions"));
        if (actions && actions->array())
            count += static_cast<std::int64_t>(actions->array()->size());
    }
    return count;
}

PanelParse PanelParse::parse(const JSONValue& value)
{
    // A panel with exactly maximumNodes still passes. The count in TooLarge is the full one, since
    // counting does not stop at the limit.
    if (const std::int64_t nodes = countNodes(value); nodes > maximumNodes)
        return {TooLarge{nodes}};
    Warnings warnings;
    Parsed parsed;
    parsed.tree.nodes = nodeList(value.find(QStringLiteral("children")), warnings);
    parsed.tree.title = cutMember(value, QStringLiteral("title"), textLimit).value_or(QString());
    // This has to follow nodeList, because finished returns a copy that later warnings would not
    // reach.
    parsed.warnings = warnings.finished();
    return {std::move(parsed)};
}

std::optional<ExtensionStatusItem> parseStatusEntry(const JSONValue& value)
{
    auto text = cutMember(value, QStringLiteral("text"), 40);
    if (!text)
        return std::nullopt;
    const JSONValue* color = value.find(QStringLiteral("color"));
    // The first member stays at its default because the JSON read here does not supply it. A
    // colour that is not text is passed over silently, and the item is kept without one.
    return ExtensionStatusItem{{},
                               std::move(*text),
                               color && color->string() ? themeColorNamed(*color->string()) : std::nullopt,
                               cutMember(value, QStringLiteral("action"), 500)};
}

}  // namespace quenmar
