// The parsers that turn what an extension declares (panel, status entry,
// palette, footer) into records: limits, cuts and the German warnings.
#include "extensions/FooterParse.h"
#include "extensions/ExtensionPaletteItem.h"
#include "extensions/PanelParse.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quenmar;

namespace {

// Decodes a literal for the tests. Invalid JSON marks the test as failed and prints the text, but
// the run goes on with a default JSONValue, so the checks after it may fail as well.
JSONValue json(const char* text)
{
    const auto value = JSONValue::decode(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(JSONValue());
}

// The spelled-out pair type lets callers nest plain brace lists; a template parameter could not be
// deduced from them.
JSONValue::Object object(std::initializer_list<std::pair<const QString, JSONValue>> members)
{
    return JSONValue::Object(members);
}

JSONValue panelWith(JSONValue::Array children)
{
    return JSONValue(object({{"title", "Git"}, {"children", JSONValue(std::move(children))}}));
}

JSONValue::Array plainNodes(int count)
{
    return JSONValue::Array(static_cast<std::size_t>(count), JSONValue(object({{"type", "text"}, {"text", "x"}})));
}

// For input that must not be refused for its size. A refusal fails the test here and yields an
// empty Parsed, because std::get on the wrong alternative would throw and hide the later checks.
PanelParse::Parsed parsed(const JSONValue& value)
{
    PanelParse result = PanelParse::parse(value);
    EXPECT_TRUE(std::holds_alternative<PanelParse::Parsed>(result.value));
    return std::holds_alternative<PanelParse::Parsed>(result.value) ? std::get<PanelParse::Parsed>(result.value)
                                                                    : PanelParse::Parsed{};
}

// The counterpart of parsed(): gives the node count carried by a refusal, or nullopt when the
// panel was accepted.
std::optional<std::int64_t> refusedCount(const JSONValue& value)
{
    const PanelParse result = PanelParse::parse(value);
    if (const auto* tooLarge = std::get_if<PanelParse::TooLarge>(&result.value))
        return tooLarge->nodes;
    return std::nullopt;
}

TEST(PanelParse, CountsEveryNodeAndActionAgainstTheLimit)
{
    // The limit is inclusive: 2000 nodes pass and 2001 are refused. The panel object itself is not
    // counted, otherwise the first line would already fail.
    EXPECT_EQ(refusedCount(panelWith(plainNodes(2000))), std::nullopt);
    EXPECT_EQ(refusedCount(panelWith(plainNodes(2001))), 2001);

    // 3 actions + 1 item + 1996 siblings = 2000; one more action refuses it.
    const auto itemWithActions = [](int actions) {
        JSONValue::Array list(static_cast<std::size_t>(actions), JSONValue(object({{"id", "a"}, {"label", "A"}})));
        return JSONValue(object({{"type", "item"}, {"text", "i"}, {"actions", JSONValue(std::move(list))}}));
    };
    JSONValue::Array children = plainNodes(1996);
    children.push_back(itemWithActions(3));
    EXPECT_EQ(refusedCount(panelWith(children)), std::nullopt);
    // Only the last child is replaced, so the total rises by exactly one action: 1996 + 1 + 4 =
    // 2001.
    children.back() = itemWithActions(4);
    EXPECT_EQ(refusedCount(panelWith(children)), 2001);

    // Children count whatever their shape, also below an item that never shows them.
    JSONValue::Array nested = plainNodes(1999);
    // 1999 texts + 1 item + 2 children = 2002. The number and the string count although neither
    // could become a node, so counting cannot rely on the nodes that parsing keeps.
    nested.push_back(JSONValue(object({{"type", "item"}, {"text", "i"}, {"children", JSONValue::Array{1, "x"}}})));
    EXPECT_EQ(refusedCount(panelWith(nested)), 2002);
}

TEST(PanelParse, BuildsEachKindOfNode)
{
    const auto result = parsed(json(R"({"title":"Git","children":[
        {"type":"section","title":"Zweige","collapse":true,"children":[
            {"type":"item","text":"main","detail":"↑2","color":"ok","actions":[{"id":"co","label":"Auschecken"}]}]},
        {"type":"text","text":"sauber","color":"muted"},
        {"type":"button","label":"Holen","action":"fetch"}]})"));
    // The joined warnings are printed on failure, which shows what the parser objected to.
    EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join('\n').toStdString();
    // The whole tree is compared at once, so nesting, order, colours and the collapse flag must
    // all match. The item sits inside the section, not beside it.
    const PanelTree expected{
        "Git",
        {PanelNode{PanelNode::Section{
             "Zweige", true, {PanelNode{PanelNode::Item{"main", "↑2", ThemeColor::ok, {{"co", "Auschecken"}}}}}}},
         PanelNode{PanelNode::Text{"sauber", ThemeColor::muted}}, PanelNode{PanelNode::Button{"Holen", "fetch"}}}};
    EXPECT_EQ(result.tree, expected);
}

TEST(PanelParse, DropsDefectsWithTheirWarnings)
{
    // Each node is parsed as the only child of a panel; kept is the number of top-level nodes
    // left, 0 or 1.
    struct Case {
        const char* node;
        const char* warning;  // nullptr: none
        int kept;
    };
    // A field of the wrong type is treated like a missing one, and type names are case-sensitive.
    // A node gives one warning at most: the button lacking a label with action 5 reports the label
    // alone. A bad colour or action costs only itself, not its item, and a colour of null counts
    // as unknown rather than absent. A section needs no title.
    const Case cases[] = {
        {R"("bare")", "Knoten ohne Typ übersprungen", 0},
        {R"({"text":"no type"})", "Knoten ohne Typ übersprungen", 0},
        {R"({"type":3})", "Knoten ohne Typ übersprungen", 0},
        {R"({"type":"Section"})", "Unbekannter Knotentyp „Section“ übersprungen", 0},
        {R"({"type":"button","action":5})", "Knoten „button“ ohne Feld „label“ übersprungen", 0},
        {R"({"type":"button","label":"L","action":5})", "Knoten „button“ ohne Feld „action“ übersprungen", 0},
        {R"({"type":"item"})", "Knoten „item“ ohne Feld „text“ übersprungen", 0},
        {R"({"type":"text","text":7})", "Knoten „text“ ohne Feld „text“ übersprungen", 0},
        {R"({"type":"item","text":"i","color":null})", "Unbekannte Farbe ignoriert (erlaubt: accent, muted, ok, warn, err)", 1},
        {R"({"type":"text","text":"t","color":"red"})", "Unbekannte Farbe ignoriert (erlaubt: accent, muted, ok, warn, err)", 1},
        {R"({"type":"item","text":"i","actions":[{"id":"a"},{"id":"b","label":"B"}]})", "Aktion ohne id oder label übersprungen", 1},
        {R"({"type":"item","text":"i"})", nullptr, 1},
        {R"({"type":"section","collapse":"true"})", nullptr, 1},
    };
    for (const Case& c : cases) {
        // The wrapping panel has no title, and the exact comparison below shows that this brings
        // no warning of its own.
        const auto result = parsed(json((std::string(R"({"children":[)") + c.node + "]}").c_str()));
        EXPECT_EQ(result.tree.nodes.size(), c.kept) << c.node;
        EXPECT_EQ(result.warnings, c.warning ? QStringList{QString::fromUtf8(c.warning)} : QStringList{}) << c.node;
    }
    // A refused colour keeps the item without a colour; a string "true" does not collapse.
    const auto item = parsed(json(R"({"children":[{"type":"item","text":"i","color":null}]})"));
    EXPECT_EQ(std::get<PanelNode::Item>(item.tree.nodes[0].value).color, std::nullopt);
    const auto section = parsed(json(R"({"children":[{"type":"section","collapse":"true"}]})"));
    EXPECT_FALSE(std::get<PanelNode::Section>(section.tree.nodes[0].value).collapsed);
}

TEST(PanelParse, KeepsTwentyWarningsAndCountsTheRest)
{
    // 25 defects give 20 warnings plus one closing line for the other 5, hence 21 entries with the
    // summary at index 20.
    JSONValue::Array defects(25, JSONValue("bare"));
    const auto result = parsed(panelWith(defects));
    // ASSERT rather than EXPECT, because the next lines index into the list and must not run on a
    // shorter one.
    ASSERT_EQ(result.warnings.size(), 21);
    EXPECT_EQ(result.warnings[19], "Knoten ohne Typ übersprungen");
    EXPECT_EQ(result.warnings[20], "… und 5 weitere Warnungen");

    // Exactly 20 warnings fit without a summary line, so no "0 weitere" appears.
    JSONValue::Array twenty(20, JSONValue("bare"));
    EXPECT_EQ(parsed(panelWith(twenty)).warnings.size(), 20);
}

TEST(PanelParse, CutsTextsToCharactersNotBytes)
{
    // Each flag is one character of eight bytes.
    QString flags;
    // QString::size() counts UTF-16 units, and a flag takes four: two code points, each a
    // surrogate pair. 600 flags cut to 500 characters leave 2000 units; a cut at 500 units would
    // keep just 125 flags.
    for (int i = 0; i < 600; ++i)
        flags += QStringLiteral("🇩🇪");
    const auto result = parsed(JSONValue(object({{"title", flags}, {"children", JSONValue::Array{}}})));
    EXPECT_EQ(result.tree.title.size(), 500 * 4);
    // A title or child list of the wrong type is treated as empty, and a value that is no object
    // still gives an empty tree instead of a refusal.
    const auto odd = parsed(json(R"({"title":1,"children":"x"})"));
    EXPECT_EQ(odd.tree, PanelTree{});
    EXPECT_EQ(parsed(JSONValue("not an object")).tree, PanelTree{});
}

TEST(StatusEntry, TakesTextColourAndAction)
{
    // The first member stays at its default; the parser takes nothing for it from this entry.
    EXPECT_EQ(parseStatusEntry(json(R"({"text":"CPU 12 %","color":"warn","action":"open"})")),
              (ExtensionStatusItem{{}, "CPU 12 %", ThemeColor::warn, "open"}));
    // 50 characters are cut to 40, and the unknown colour is dropped while the entry survives. No
    // list for warnings is passed here, unlike in the footer parser.
    const auto cut = parseStatusEntry(JSONValue(object({{"text", QString(50, u'x')}, {"color", "red"}})));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->text, QString(40, u'x'));
    EXPECT_EQ(cut->color, std::nullopt);
    // Text is required: a valid colour does not carry an entry, and a bare string is not taken as
    // its text.
    EXPECT_EQ(parseStatusEntry(json(R"({"color":"ok"})")), std::nullopt);
    EXPECT_EQ(parseStatusEntry(json(R"("text")")), std::nullopt);
}

TEST(PaletteList, KeepsUsableEntriesOfTheFirstTwoThousand)
{
    JSONValue::Array many;
    for (int i = 0; i < 2500; ++i)
        many.push_back(JSONValue(object({{"id", QString::number(i)}, {"title", "T"}})));
    const auto items = ExtensionPaletteItem::parseList(JSONValue(many));
    ASSERT_EQ(items.size(), 2000);
    // Ids run from 0 to 2499, so a last id of 1999 proves that the front of the list is kept.
    EXPECT_EQ(items.back().id, "1999");

    // The entry whose title is a number and the bare string are dropped, and the group is cut to
    // 40 characters. Both entries with id "b" stay, in order: repeated ids are allowed here, while
    // the footer list rejects them.
    const auto mixed = ExtensionPaletteItem::parseList(json(R"([
        {"id":"a","title":3},
        {"id":"b","title":"B","detail":"d","group":"0123456789012345678901234567890123456789-cut"},
        {"id":"b","title":"again"}, "x"])"));
    ASSERT_EQ(mixed.size(), 2);
    EXPECT_EQ(mixed[0], (ExtensionPaletteItem{"b", "B", "d", "0123456789012345678901234567890123456789"}));
    EXPECT_EQ(mixed[1].title, "again");
    EXPECT_TRUE(ExtensionPaletteItem::parseList(json(R"({"id":"a"})")).isEmpty());
}

TEST(FooterList, KeepsSixteenAndWarnsFirst)
{
    JSONValue::Array twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(JSONValue(object({{"id", QString::number(i)}, {"text", "t"}})));
    // The limit of 16 applies to the incoming entries before bad ones are dropped. The defect at
    // index 2 uses up a place, so 15 items remain and the entry at index 16 does not move up.
    twenty[2] = JSONValue("plain");
    const auto result = FooterParse::parseList(JSONValue(twenty));
    EXPECT_EQ(result.items.size(), 15);
    ASSERT_EQ(result.warnings.size(), 2);
    // The warning about the limit comes before those about single entries.
    EXPECT_EQ(result.warnings[0], "Statusleiste: höchstens 16 Einträge, der Rest fehlt");
    EXPECT_EQ(result.warnings[1], "Statusleiste: Eintrag ohne „id“ übersprungen");

    // The first entry with an id wins; the later "a" is skipped with a warning and does not
    // overwrite text "1".
    const auto duplicates = FooterParse::parseList(json(R"([{"id":"a","text":"1"},{"id":"b","text":"2"},{"id":"a","text":"3"}])"));
    ASSERT_EQ(duplicates.items.size(), 2);
    EXPECT_EQ(duplicates.items[0].text, "1");
    EXPECT_EQ(duplicates.warnings, QStringList{"Statusleiste: id „a“ doppelt, übersprungen"});
    EXPECT_TRUE(FooterParse::parseList(json(R"({"id":"a"})")).items.isEmpty());
}

TEST(FooterList, RefusesEntriesWithoutIdOrContent)
{
    struct Case {
        const char* entry;
        const char* warning;  // nullptr: accepted without a word
    };
    // An empty id counts as missing. Action, tip and title are no content by themselves, nor is a
    // gauge given as a string. What counts is that a content field is present with the right type,
    // not its value: an empty label and a gauge of 0 are both accepted.
    const Case cases[] = {
        {R"({"id":""})", "Statusleiste: Eintrag ohne „id“ übersprungen"},
        {R"({"text":"t"})", "Statusleiste: Eintrag ohne „id“ übersprungen"},
        {R"("plain")", "Statusleiste: Eintrag ohne „id“ übersprungen"},
        {R"({"id":"x"})", "Statusleiste: Eintrag „x“ ohne Inhalt übersprungen"},
        {R"({"id":"x","action":"a","tip":"t","title":"T"})", "Statusleiste: Eintrag „x“ ohne Inhalt übersprungen"},
        {R"({"id":"x","gauge":"0.5"})", "Statusleiste: Eintrag „x“ ohne Inhalt übersprungen"},
        {R"({"id":"x","label":""})", nullptr},
        {R"({"id":"x","gauge":0})", nullptr},
    };
    for (const Case& c : cases) {
        // A fresh list for each case, since the parser reports through this reference and the
        // comparison below is exact.
        QStringList warnings;
        const auto item = FooterParse::parse(json(c.entry), warnings);
        EXPECT_EQ(item.has_value(), c.warning == nullptr) << c.entry;
        EXPECT_EQ(warnings, c.warning ? QStringList{QString::fromUtf8(c.warning)} : QStringList{}) << c.entry;
    }
}

TEST(FooterList, ReadsBarsGaugeColourAndAlign)
{
    QStringList warnings;
    const auto item = FooterParse::parse(
        json(R"({"id":"cpu","bars":[2,-1,0.5,"x",null],"gauge":1.7,"color":"red","align":"Right"})"), warnings);
    ASSERT_TRUE(item);
    // Numbers are clamped to 0..1, so 2 becomes 1 and -1 becomes 0; the string and null are left
    // out rather than read as 0.
    EXPECT_EQ(item->bars, (QList<double>{1, 0, 0.5}));
    EXPECT_EQ(item->gauge, 1.0);
    EXPECT_EQ(item->color, std::nullopt);
    // Align is case-sensitive: "Right" falls back to left without a warning, whereas the unknown
    // colour gives one.
    EXPECT_EQ(item->align, FooterItem::Align::left);
    EXPECT_EQ(warnings, QStringList{"Unbekannte Farbe ignoriert (erlaubt: accent, muted, ok, warn, err)"});

    JSONValue::Array hundred(100, JSONValue(0.25));
    // The number stands at index 64, behind 64 strings. Only the first 64 raw elements are read,
    // so no bar is left, and an empty bar list is not content: the entry is refused.
    JSONValue::Array strings(64, JSONValue("s"));
    strings.push_back(JSONValue(0.5));
    QStringList none;
    EXPECT_EQ(FooterParse::parse(JSONValue(object({{"id", "a"}, {"bars", JSONValue(hundred)}})), none)->bars.size(), 64);
    EXPECT_FALSE(FooterParse::parse(JSONValue(object({{"id", "a"}, {"bars", JSONValue(strings)}})), none));
    // JSON text has no notation for infinity, so the values are built directly. They are clamped
    // like other numbers, to 1 and 0, and not dropped.
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FooterParse::parse(JSONValue(object({{"id", "a"}, {"bars", JSONValue::Array{infinity, -infinity}}})), none)
                  ->bars,
              (QList<double>{1, 0}));

    const auto right = FooterParse::parse(
        JSONValue(object({{"id", "r"}, {"align", "right"}, {"label", QString(60, u'l')}, {"color", "accent"}})), none);
    EXPECT_EQ(right->align, FooterItem::Align::right);
    EXPECT_EQ(right->label, QString(40, u'l'));
    EXPECT_EQ(right->color, ThemeColor::accent);
}

// The same item is filled step by step, so each check also shows which field outranks those set
// before it.
TEST(FooterItem, DisplayNameFallsBackFromTitleToLabelAndTextToId)
{
    FooterItem item;
    item.id = "cpu";
    EXPECT_EQ(item.displayName(), "cpu");
    item.label = "CPU";
    // An empty text adds nothing, not even the separating space: the name is "CPU", not "CPU ".
    item.text = "";
    EXPECT_EQ(item.displayName(), "CPU");
    item.text = "12 %";
    EXPECT_EQ(item.displayName(), "CPU 12 %");
    item.title = "Prozessor";
    EXPECT_EQ(item.displayName(), "Prozessor");
}

}  // namespace
