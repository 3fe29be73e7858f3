/*
 * Builds indexes in memory from hand-made sessions and checks which ones a search returns, in what
 * order and with which snippet. Most tests go through HistoryIndex::build and then search, and
 * compare the ids of the hits, so a change in ranking shows up as a changed list. Label matching,
 * snippet cutting and text folding are also called directly, on inputs placed right at their
 * limits.
 */
#include "history/FoldedText.h"
#include "history/HistoryIndex.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>

using quenmar::FoldedText;
using quenmar::HistoryHit;
using quenmar::HistoryIndex;
using quenmar::HistorySession;

namespace {

// The index is built from these values alone, so no file has to exist at the path. A session with
// just a custom title needs an explicit nullopt for the ai title before it.
HistorySession session(const QString& id, double lastActive, const QStringList& prompts, const QString& cwd = {},
                       std::optional<QString> aiTitle = std::nullopt, std::optional<QString> customTitle = std::nullopt)
{
    HistorySession s;
    s.sessionId = id;
    s.path = "/c/projects/p/" + id + ".jsonl";
    s.lastActive = lastActive;
    s.prompts = prompts;
    s.cwd = cwd;
    s.aiTitle = std::move(aiTitle);
    s.customTitle = std::move(customTitle);
    return s;
}

QStringList ids(const QList<HistoryHit>& hits)
{
    QStringList result;
    for (const HistoryHit& hit : hits)
        result.append(hit.session.sessionId);
    return result;
}

QStringList ids(const QList<HistorySession>& sessions)
{
    QStringList result;
    for (const HistorySession& s : sessions)
        result.append(s.sessionId);
    return result;
}

// The session "empty" has the latest time, 9, but a folder without prompt or title does not get it
// into the index. The two sessions at time 3 keep the order in which they were passed in.
TEST(HistoryIndex, KeepsSessionsWithPromptOrTitleMostRecentFirst)
{
    const HistoryIndex index = HistoryIndex::build({
        session("old", 1, {"eins"}),
        session("empty", 9, {}, "/x"),
        session("titled", 5, {}, "/x", "KI-Titel"),
        session("tie-a", 3, {"zwei"}),
        session("named", 4, {}, {}, std::nullopt, "Name"),
        session("tie-b", 3, {"drei"}),
    });
    EXPECT_EQ(ids(index.sessions()), QStringList({"titled", "named", "tie-a", "tie-b", "old"}));

    const auto blank = index.search(" \n\t ", 2);
    EXPECT_EQ(ids(blank), QStringList({"titled", "named"}));
    EXPECT_FALSE(blank[0].snippet || blank[1].snippet);
    EXPECT_TRUE(HistoryIndex().search("", 5).isEmpty());
}

// The snippet follows "build", the longer word. In "path" that word is in the folder alone, so
// there is no snippet although a prompt holds "Café". For "CAFÉ" alone, "neither" comes first:
// without a title, its first prompt stands in for one.
TEST(HistoryIndex, EveryWordSomewhereSnippetForTheLongest)
{
    const HistoryIndex index = HistoryIndex::build({
        session("prompt", 3, {"Kaffee kochen", "Café bestellen, dann build starten"}, "/src/app"),
        session("path", 2, {"Im Café sitzen"}, "/home/me/build", "Sitzen"),
        session("neither", 1, {"Café"}, "/src/app"),
        session("title", 0, {}, "/src/build", "Neues CAFE-Logo"),
    });
    const auto hits = index.search("cafe build", 10);
    // The title holds one word, the others none: it comes first.
    EXPECT_EQ(ids(hits), QStringList({"title", "prompt", "path"}));
    EXPECT_EQ(hits[0].snippet, std::nullopt);
    EXPECT_EQ(hits[1].snippet, QString("Café bestellen, dann build starten"));
    EXPECT_EQ(hits[2].snippet, std::nullopt);
    // Folding works both ways.
    EXPECT_EQ(ids(index.search("CAFÉ", 10)), QStringList({"neither", "title", "prompt", "path"}));
}

// Hits are ordered by the number of query words in the title, then by time: two words for the
// titled pair, one for "half", none for "recent" even at time 9. The limit cuts after this
// ranking.
TEST(HistoryIndex, TitleWordsRankAboveRecency)
{
    const HistoryIndex index = HistoryIndex::build({
        session("recent", 9, {"parser umbau besprechen"}, "/x", "Anderes Thema"),
        session("titled-old", 1, {"los geht es"}, "/x", "Parser Umbau"),
        session("titled-new", 2, {"nochmal"}, "/x", "Umbau vom Parser"),
        session("half", 8, {"parser umbau"}, "/x", "Parser"),
        session("other", 7, {"parser und umbau"}, "/x", "Sonstiges"),
    });
    EXPECT_EQ(ids(index.search("parser umbau", 10)),
              QStringList({"titled-new", "titled-old", "half", "recent", "other"}));
    EXPECT_EQ(ids(index.search("parser umbau", 2)), QStringList({"titled-new", "titled-old"}));
}

TEST(HistoryIndex, LooseMatchWhenNoSessionHoldsEveryWord)
{
    const HistoryIndex index = HistoryIndex::build({
        session("spread", 3, {}, "/x/c", "a123456789b12345678"),
        session("refactor", 2, {}, "/home/app", "refactor parser"),
        session("other", 1, {"nichts"}, "/x"),
    });
    // The letters are found in order in "refactor", at places 0, 2, 4, 5 and 7. No text holds
    // "rfctr" as typed, so there is nothing to quote.
    const auto hits = index.search("rfctr", 10);
    EXPECT_EQ(ids(hits), QStringList({"refactor"}));
    EXPECT_EQ(hits[0].snippet, std::nullopt);
    EXPECT_EQ(ids(index.search("rf ctr", 10)), QStringList({"refactor"}));
    EXPECT_TRUE(index.search("ab", 10).isEmpty());
    EXPECT_TRUE(index.search("abc", 10).isEmpty());
    EXPECT_TRUE(index.search("rfctr", 0).isEmpty());
}

TEST(HistoryIndex, LabelMatchWindow)
{
    const struct {
        const char* query;
        const char* label;
        bool matches;
    } cases[] = {
        {"rfctr", "refactor parser app", true},
        {"abc", "a123456bc", true},  // c at the last place of the window of nine
        {"abc", "a1234567bc", false},  // c one place beyond it
        {"abc", "xa1b2c", true},
        {"abc", "a12345678b a b c", true},  // a later start matches
        {"aaa", "aa", false},
        {"Cafe", "ein café", true},
        {"cba", "abc", false},
        {"abc", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " / " + c.label);
        EXPECT_EQ(HistoryIndex::labelMatches(FoldedText(c.query), FoldedText(c.label)), c.matches);
    }
}

TEST(HistoryIndex, SnippetAroundTheMatchInCharactersAsTyped)
{
    // "é" as e and a combining accent: two code points, one character.
    QString accented;
    for (int i = 0; i < 100; ++i)
        accented += QStringLiteral("e\u0301");
    const QString far = accented + "Ziel" + QString(396, u'x');
    const QString near = QString(10, u'y') + "ZIEL" + QString(486, u'z');
    const HistorySession s = session("s", 1, {"nichts davon", far, near});
    // The snippet has 160 characters without the ellipsis: 30 before the match, 4 of the match and
    // 126 after it. The 60 taken from the accented text are UTF-16 units, two for each character.
    const QString expected = QStringLiteral("…") + accented.right(60) + "Ziel" + QString(126, u'x');
    EXPECT_EQ(HistoryIndex::snippet(s, "ziel"), expected);

    const HistorySession second = session("t", 1, {near});
    // Just ten characters precede this match, so the snippet starts with the prompt and needs no
    // ellipsis.
    EXPECT_EQ(HistoryIndex::snippet(second, "ziel"), near.left(160));
    EXPECT_EQ(HistoryIndex::snippet(second, "fehlt"), std::nullopt);
}

TEST(FoldedText, FoldsCaseAndMarksAlike)
{
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"Café", "cafe"},
        {"cafe\xCC\x81", "cafe"},
        {"ÉCOLE", "ecole"},
        {"Straße", "strasse"},
        {"ÅNGSTRÖM", "angstrom"},
        {"ПРИВЕТ", "привет"},
        {"plain ASCII", "plain ascii"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoldedText::fold(c.text), c.folded) << c.text;
    // The thumb and its skin tone are two code points but one character, so the exclamation mark
    // is the fifth.
    const FoldedText label("Ça 👍🏽!");
    EXPECT_EQ(label.size(), 5u);
    EXPECT_EQ(label.character(3), "👍🏽");
}

}  // namespace
