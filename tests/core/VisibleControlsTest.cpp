/*
 * Checks that control characters, and marks that change the reading direction, come out as visible
 * escapes that a terminal shows instead of obeying. A table runs each text through the form for a
 * single field, which also escapes line feeds and tabs, and through the one that keeps them. A
 * second test covers dumped JSON, which must still parse to its old values.
 */
#include "core/VisibleControls.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace {

TEST(VisibleControls, ControlsBecomeEscapesAndTheRestStays)
{
    const struct {
        const char* name;
        // A std::string, because one text contains a NUL, at which a C string would end; that text
        // is built with its length, 7.
        std::string text;
        std::string field;  // every control escaped
        std::string lines;  // line feeds and tabs kept
    } cases[] = {
        {"OSC 52 clipboard write", "\x1b]52;c;QUJD\x07name", "\\e]52;c;QUJD\\aname", "\\e]52;c;QUJD\\aname"},
        {"clear screen, CR, BS", "a\x1b[2J\r\bb", "a\\e[2J\\r\\bb", "a\\e[2J\\r\\bb"},
        {"forged row", "Titel\n  * ffffffff  running   Falsch", "Titel\\n  * ffffffff  running   Falsch",
         "Titel\n  * ffffffff  running   Falsch"},
        {"tab, NUL, DEL, other C0", std::string("a\tb\0c\x7f\x01", 7), "a\\tb\\x00c\\x7f\\x01",
         "a\tb\\x00c\\x7f\\x01"},
        {"C1 CSI and NEL", "x\xc2\x9b" "2J\xc2\x85", "x\\x9b2J\\x85", "x\\x9b2J\\x85"},
        {"letters beside C1 stay", "Grüße ©€ 🔑 \xc2\xa0", "Grüße ©€ 🔑 \xc2\xa0", "Grüße ©€ 🔑 \xc2\xa0"},
        // "Rechnung‮fdp.exe" would show as "Rechnungexe.pdf".
        {"right-to-left override", "Rechnung\u202efdp.exe", "Rechnung\\u202efdp.exe", "Rechnung\\u202efdp.exe"},
        {"embeddings, pop, isolates", "\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069",
         "\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069",
         "\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069"},
        {"neighbours of the overrides stay", "\u2010\u2029\u202f\u2065\u206a\u200f",
         "\u2010\u2029\u202f\u2065\u206a\u200f", "\u2010\u2029\u202f\u2065\u206a\u200f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quenmar::visibleControls(c.text), c.field);
        EXPECT_EQ(quenmar::visibleControlsKeepingLines(c.text), c.lines);
    }
}

TEST(VisibleControls, JsonKeepsItsValuesAndShowsNoRawControl)
{
    // The literal is split after \x9b because a hex escape takes up the hex digits that follow,
    // here the 2.
    const std::string title = "a\x1b]8;;x\x07\xc2\x9b" "2J\x7f\n\u202eexe.fdp";
    const std::string dumped = nlohmann::json{{"title", title}}.dump(2);
    const std::string escaped = quenmar::jsonWithEscapedControls(dumped);
    EXPECT_EQ(nlohmann::json::parse(escaped).at("title"), title);
    // The other function finds nothing to change, so only line feeds and tabs can be left raw;
    // dump(2) breaks its lines with line feeds.
    EXPECT_EQ(escaped, quenmar::visibleControlsKeepingLines(escaped)) << escaped;
    // JSON knows no \x escape, so the form \x9b used in the table would not parse.
    EXPECT_NE(escaped.find("\\u009b"), std::string::npos);
    EXPECT_NE(escaped.find("\\u202e"), std::string::npos);
}

}  // namespace
