// The lines each kind of search text gives: sessions, groups, commands,
// remote hosts and their tmux sessions, and past conversations.
#include "history/HistoryIndex.h"
#include "history/SessionHistoryParser.h"
#include "palette/PaletteModes.h"
#include "palette/PaletteWindow.h"

#include "PaletteFixture.h"
#include "support/Fixtures.h"

#include <QLineEdit>
#include <QTest>

#include <thread>

#include <filesystem>

using namespace quenmar;
using quenmar::test::group;
using quenmar::test::session;

namespace {

// The comparable part of a PaletteItem, whose run callback cannot be compared. The default indent
// lets expected lines name just label and sub.
struct Line {
    QString label;
    QString sub;
    int indent = 0;
    bool operator==(const Line&) const = default;
};

// GoogleTest finds this through the namespace of Line and prints a failed line as {server |
// ~/web/server | 0} instead of raw bytes.
void PrintTo(const Line& line, std::ostream* out)
{
    *out << "{" << line.label.toStdString() << " | " << line.sub.toStdString() << " | " << line.indent << "}";
}

// Presents a real palette over a host window, with canned data behind it. The source's callbacks
// record what was asked and connected, and remote listings stay open until a test answers them.
class PaletteModesTest : public test::PaletteTest {
protected:
    PaletteModesTest()
    {
        host.resize(900, 900);
        host.show();
        palette.source = source();
        palette.onHighlight = [this](const std::optional<QSet<QString>>& keys) {
            // Counts the highlight calls, including those with no keys, which tells a test whether
            // the palette refreshed at all.
            ++refreshes;
            highlight = keys;
        };
    }

    // Two groups with sessions, one without, a session outside any group;
    // the home folder's neighbour "home2" must not turn into "~2".
    PaletteSource source()
    {
        const QString h = home();
        PaletteSource made;
        const Group web = group("g1", "web", h + "2/web", {"s1", "s2"});
        const Group api = group("g2", "api", "/work/api", {"s3", "s4"});
        const Group empty = group("g3", "web-leer", h, {});
        made.groups = {web, api, empty};
        // The order is the tree order the results are checked against. The third field holds the
        // session's text lines: s1 ends in 100 letters, to be cut to 70, and the sessions without
        // lines show their folder.
        made.sessions = {
            {session("s1", "frontend", h + "/web/front", "working"), web, {"erste", QString(100, u'x')}},
            {session("s2", "server", h + "/web/server", "waiting"), web, {}},
            {session("s3", "api-main", "/work/webapp"), api, {}},
            {session("s4", "docs", "/work/api/docs", "waiting"), api, {}},
            {session("s5", "scratch", "/tmp/webby"), std::nullopt, {}},
        };
        made.commands = {{"Git: Status", [] {}}, {"Neue Session", [] {}}, {"Layout: Raster", [] {}}};
        // Calls back before it returns, yet the test for "@" expects the loading line first and
        // the hosts after a wait.
        made.hosts = [](PaletteSource::HostsAnswer done) { done({"box", "prod", "probe"}); };
        // Keeps the callback under its host and does not answer, so a test can look at the loading
        // state for as long as it needs.
        made.remoteSessions = [this](const QString& host, PaletteSource::RemoteAnswer done) {
            asked.append(host);
            answers.insert(host, std::move(done));
        };
        // Writes "-" for a missing name, so attaching without a name reads "box|-" and differs
        // from any name used here.
        made.onConnect = [this](const QString& host, const std::optional<QString>& name) {
            connected = host + u'|' + name.value_or("-");
        };
        return made;
    }

    // Refreshes by hand, so the lines returned belong to this text and no test has to wait for
    // them.
    QList<Line> show(const QString& text)
    {
        palette.field()->setText(text);
        palette.refresh();
        return lines();
    }
    QList<Line> lines() const
    {
        QList<Line> result;
        for (const PaletteItem& item : palette.items())
            result.append({item.label, item.sub, item.indent});
        return result;
    }
    QStringList labels() const
    {
        QStringList result;
        for (const PaletteItem& item : palette.items())
            result.append(item.label);
        return result;
    }
    // Answers a host's listing the way a real one does: from another thread.
    void answer(const QString& host, std::optional<QStringList> names)
    {
        // Taking the callback out means one answer for each question; a second answer without a
        // new question fails below.
        auto done = answers.take(host);
        ASSERT_TRUE(done) << host.toStdString();
        // The callback has run by the time join() returns, but the palette may show its result
        // only after events are processed, so tests wait before they look.
        std::thread([done, names] { done(names); }).join();
    }

    // Declared before the palette, so it is destroyed after it; present() receives a pointer to
    // it.
    QWidget host;
    PaletteWindow palette{m_clock};
    QStringList asked;
    QHash<QString, PaletteSource::RemoteAnswer> answers;
    QString connected;
    int refreshes = 0;
    std::optional<QSet<QString>> highlight;
};

TEST_F(PaletteModesTest, SessionsGroupsAndCommands)
{
    palette.present(&host, "");
    const QString h = home();
    struct Case {
        QString text;
        QList<Line> lines;
    };
    // For "web", s3 is found through "/work/webapp" and s5 through "/tmp/webby", while docs
    // matches nowhere and is left out. For "> git " the outer blanks and the case do not count.
    const QList<Case> cases{
        // Waiting sessions first, in tree order; last line cut to 70; else "~".
        {"",
         {{"server", "~/web/server"}, {"docs", "/work/api/docs"}, {"frontend", QString(70, u'x')},
          {"api-main", "/work/webapp"}, {"scratch", "/tmp/webby"}}},
        {">", {{"Git: Status", "Kommando"}, {"Neue Session", "Kommando"}, {"Layout: Raster", "Kommando"}}},
        {"> git ", {{"Git: Status", "Kommando"}}},
        // A group found by name lists all its sessions, an empty one its own
        // line; another group only its matching sessions; then the rest.
        {"web",
         {{"▾ web", h + "2/web"}, {"frontend", QString(70, u'x'), 1}, {"server", "~/web/server", 1},
          {"▾ web-leer", "~"}, {"▾ api", "/work/api"}, {"api-main", "/work/webapp", 1}, {"scratch", "/tmp/webby"}}},
        // Not a letter: the temporary home's random name may hold any letters.
        {"§§§", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(c.text), c.lines) << c.text.toStdString();

    // The hosts come from the user's files: asked once, shown when they come.
    EXPECT_EQ(show("@"), QList<Line>({{"lädt …", "Hosts aus ~/.ssh/config"}}));
    // The loading state has one line, so three lines mean the hosts have come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return palette.items().size() == 3; }, 10000));
    EXPECT_EQ(lines(), QList<Line>({{"box", "ssh · ⏎ tmux attach · „box:“ wählt die Session"},
                                    {"prod", "ssh · ⏎ tmux attach · „prod:“ wählt die Session"},
                                    {"probe", "ssh · ⏎ tmux attach · „probe:“ wählt die Session"}}));
    show("@pr");
    EXPECT_EQ(labels(), QStringList({"prod", "probe"}));
    EXPECT_EQ(show("web")[0].indent, 0);
    // s1 and s2 come with their group and s3 and s5 through their folders; s4 is not listed and so
    // not highlighted.
    EXPECT_EQ(highlight, QSet<QString>({"s1", "s2", "s3", "s5"}));
    show(">");
    // Commands concern no sessions, which is reported as no highlight, not as an empty set.
    EXPECT_EQ(highlight, std::nullopt);
    show("");
    EXPECT_EQ(palette.items()[0].group, "web");
    EXPECT_EQ(palette.items()[0].status, SessionStatus::waiting) << "the live dot";
}

TEST_F(PaletteModesTest, RemoteListingsArriveLater)
{
    // The text given to present() is enough to start the listing, without any typing. With no name
    // after the colon there is no "Neu" line yet.
    palette.present(&host, "@box:");
    EXPECT_EQ(lines(), QList<Line>({{"lädt …", "tmux ls auf box"}}));
    show("@box:m");
    show("@box:ma");
    EXPECT_EQ(asked, QStringList({"box"})) << "once per presentation";
    // The line for a new session does not depend on the listing, so it can be used while that is
    // still loading.
    EXPECT_EQ(lines(), QList<Line>({{"Neu: ma", "tmux new -As auf box"}, {"lädt …", "tmux ls auf box"}}));

    // "main" and "mars" contain "ma" and "dev" does not; with the "Neu" line that makes three
    // items to wait for.
    answer("box", QStringList({"main", "dev", "mars"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return palette.items().size() == 3; }, 10000));
    EXPECT_EQ(lines(), QList<Line>({{"Neu: ma", "tmux new -As auf box"},
                                    {"main", "tmux-Session auf box"},
                                    {"mars", "tmux-Session auf box"}}));
    show("@box:  ma ");
    EXPECT_EQ(labels(), QStringList({"Neu: ma", "main", "mars"})) << "the name is trimmed";
    // Item 1 is an existing session and item 0 the new one. Both report through onConnect and
    // differ just in the name they pass.
    palette.items()[1].run();
    EXPECT_EQ(connected, "box|main");
    palette.items()[0].run();
    EXPECT_EQ(connected, "box|ma");
    // Without the colon the line stands for the host itself and connects with no name.
    show("@box");
    palette.items()[0].run();
    EXPECT_EQ(connected, "box|-");

    // A blank before the host belongs to it.
    show("@ box:");
    EXPECT_EQ(asked, QStringList({"box", " box"}));

    // No list at all means the host could not be reached; an empty list means it answered but has
    // no tmux sessions. The two give different lines.
    show("@down:");
    answer("down", std::nullopt);
    show("@bare:x");
    answer("bare", QStringList());
    // The loading state also has two lines here, "Neu: x" and "lädt …", so the count alone would
    // end the wait too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return labels().size() == 2 && labels()[1] != "lädt …"; }, 10000));
    EXPECT_EQ(lines()[1], Line({"kein tmux-Server auf bare", "„Neu: …“ versucht es trotzdem"}));
    // This answer came while another text was in the field or soon after, and is still there on
    // return.
    EXPECT_EQ(show("@down:"), QList<Line>({{"down nicht erreichbar", "„Neu: …“ versucht es trotzdem"}}));

    // A new presentation asks again; a hidden palette stores the answer
    // without refreshing.
    palette.dismiss(true);
    palette.present(&host, "@box:");
    EXPECT_EQ(asked.count("box"), 2);
    palette.dismiss(true);
    // Taken after the palette is hidden. The short wait below gives an unwanted refresh time to
    // show up in the count.
    const int before = refreshes;
    answer("box", QStringList({"later"}));
    QTest::qWait(20);
    EXPECT_EQ(refreshes, before);
}

class PaletteHistoryTest : public PaletteModesTest {
protected:
    // The base constructor has already filled the source, so just the history callbacks are added
    // here. A test decides through ready and pending when the reading is done.
    PaletteHistoryTest()
    {
        const auto folder = m_home.root() / "transcripts";
        QList<HistorySession> sessions;
        // Ages count back from the palette's own manual clock, so the relative times stay exact.
        const double now = std::chrono::duration<double>(m_clock.now().time_since_epoch()).count();
        double age = 3 * 3600;
        for (const char* name : {"renamed-session.jsonl", "damaged.jsonl"}) {
            const auto path = folder / name;
            test::writeFile(path, test::fixture(std::string("claude/history/") + name));
            HistorySession parsed = SessionHistoryParser::parse(
                {QString::fromStdString(path.string()), quint64(std::filesystem::file_size(path)), now - age},
                std::nullopt);
            // The first transcript is 3 hours old and the second 3 hours plus 2 days, which gives
            // "vor 3 Std." and "vor 2 Tagen".
            age += 86400 * 2;
            sessions.append(parsed);
        }
        // Moved under the temporary home before the index is built, so the line can be checked as
        // "~/project". renamed is copied afterwards and carries the same folder.
        sessions[0].cwd = home() + "/project";
        index = HistoryIndex::build(sessions);
        renamed = sessions[0];
        // No value means the history is not read yet, which is what brings up the "wird
        // eingelesen" line.
        palette.source.history = [this] { return ready ? std::optional(index) : std::nullopt; };
        // Holds the completion callback back, so a test can type or switch modes while the refresh
        // is under way.
        palette.source.refreshHistory = [this](std::function<void(bool)> done) {
            ++historyRefreshes;
            pending = std::move(done);
        };
        palette.source.onResumeHistory = [this](const HistorySession& session) { resumed = session.sessionId; };
    }

    HistoryIndex index;
    HistorySession renamed;
    bool ready = false;
    int historyRefreshes = 0;
    std::function<void(bool)> pending;
    QString resumed;
};

TEST_F(PaletteHistoryTest, ReadingInThenHits)
{
    palette.present(&host, "#");
    EXPECT_EQ(lines(), QList<Line>({{"Verlauf wird eingelesen …",
                                     "beim ersten Mal einmalig alle Transcripts, danach nur neue"}}));
    show("#Pars");
    EXPECT_EQ(historyRefreshes, 1) << "once per presentation";
    // Set before the callback runs, because the palette asks for the history again as soon as it
    // hears that reading is done.
    ready = true;
    ASSERT_TRUE(pending);
    pending(true);
    ASSERT_EQ(labels(), QStringList({"Parser-Umbau"})) << "replaced by itself";
    EXPECT_TRUE(palette.items()[0].sub.contains("Parser")) << "a snippet";
    EXPECT_EQ(palette.items()[0].group, "project · vor 3 Std.");

    show("#");
    // With nothing after the "#" both transcripts are listed; "Pars" matched just one.
    EXPECT_EQ(palette.items().size(), 2);
    EXPECT_EQ(lines()[0].sub, "~/project") << "no snippet: the folder";
    EXPECT_EQ(palette.items()[1].group, "demo · vor 2 Tagen");
    EXPECT_FALSE(palette.items()[0].status);
    palette.items()[1].run();
    // The palette's second line and the index's second session are the same entry, so both keep
    // the same order.
    EXPECT_EQ(resumed, index.sessions().value(1).sessionId);
}

TEST_F(PaletteHistoryTest, NoRefreshAfterSwitchingToCommands)
{
    palette.present(&host, "#");
    show(">");
    // Counted after the switch to commands. Finishing the history refresh must not redraw a list
    // that no longer shows history.
    const int before = refreshes;
    ready = true;
    pending(true);
    EXPECT_EQ(refreshes, before);
    EXPECT_EQ(labels().first(), "Git: Status");
}

TEST_F(PaletteHistoryTest, LiveSessionShowsItsDotAndKey)
{
    // The live session has a key and a title of its own and is tied to the transcript by the
    // transcript's session id. The line keeps the transcript's title and takes the dot and the key
    // from the live session.
    Session live = session("s9", "offen", "/p", "waiting");
    palette.source.liveBySessionId.insert(renamed.sessionId, live);
    ready = true;
    palette.present(&host, "#");
    const PaletteItem& item = palette.items()[0];
    EXPECT_EQ(item.label, "Parser-Umbau");
    EXPECT_EQ(item.status, SessionStatus::waiting);
    EXPECT_EQ(item.sessionKey, "s9");
    // The other transcript has no live session and adds no key.
    EXPECT_EQ(highlight, QSet<QString>({"s9"}));
}

}  // namespace
