// Session titles from the local model: what is sent, what comes back, and
// that each session is warmed and asked at most once.
#include "localmodels/SessionTitler.h"

#include "support/AwaitFuture.h"
#include "support/TempHome.h"

#include <QFile>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace quenmar;

namespace {

// The key serves as the session's id. Reported without a firstPrompt, the session can at most
// cause a prewarm; with one it can cause a question.
Session claudeSession(const QString& key, std::optional<QString> firstPrompt = std::nullopt)
{
    Session session;
    session.id = key;
    session.cwd = "/work/shop";
    session.firstPrompt = std::move(firstPrompt);
    return session;
}

// Record of what the titler did through its hooks, together with the values that steer their
// answers. The hooks hold a reference to it, so it has to outlive the titler and is declared
// before it.
struct Calls {
    int warmed = 0;
    QStringList asked;
    QList<std::pair<QString, QString>> titles;
    bool active = true;
    QString reply = R"({"title":"Login-Timeout beheben"})";
};

SessionTitler::Hooks hooksFor(Calls& calls)
{
    SessionTitler::Hooks hooks;
    hooks.isActive = [&calls] { return calls.active; };
    hooks.prewarm = [&calls] { ++calls.warmed; };
    // The future is already finished when it is returned, so no model is needed. The reply is read
    // at the time of asking, which lets a test change it between sessions.
    hooks.ask = [&calls](const QString&, const QString& user) {
        calls.asked << user;
        return QtFuture::makeReadyFuture(LocalResult<QString>(calls.reply));
    };
    hooks.onTitle = [&calls](const QString& key, const QString& title) { calls.titles.append({key, title}); };
    return hooks;
}

}  // namespace

TEST(SessionTitlerTest, CleansTitles)
{
    // The first line that has any character counts, and quotes, dots and blanks go from its ends.
    // Leading newlines are passed over, so "\n\nCSV import\nmore" gives "CSV import", while a
    // first line of two spaces cleans to nothing and the lines after it are not tried. Eighty
    // characters come back as sixty.
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {u"\u201ELogin-Timeout beheben.\u201C"_qs, "Login-Timeout beheben"},
        {" ... \"'  ", std::nullopt},
        {"\n  \nZweite Zeile.\r\nDritte", std::nullopt},
        {"\n\nCSV import\nmore", "CSV import"},
        {"\u00ABNewsletter-Versand\u00BB", "Newsletter-Versand"},
        {QString(80, u'x'), QString(60, u'x')},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SessionTitler::cleanTitle(text), expected) << text.toStdString();
    EXPECT_EQ(SessionTitler::parseTitle(R"(Sure: {"title": "CSV import"} done)"), QString("CSV import"));
    EXPECT_EQ(SessionTitler::parseTitle("no object"), std::nullopt);
    EXPECT_EQ(SessionTitler::parseTitle(R"({"title": 3})"), std::nullopt);
}

TEST(SessionTitlerTest, SystemPromptAndSchema)
{
    const QByteArray prompt = SessionTitler::systemPrompt().toUtf8();
    // The size counts UTF-8 bytes and also covers the middle of the prompt, which the checks of
    // its start and end do not reach.
    EXPECT_EQ(prompt.size(), 452);
    EXPECT_EQ(prompt.count('\n'), 4);
    EXPECT_TRUE(prompt.startsWith(R"(You name a coding session. Reply with JSON only: {"title": "<title>"})" "\n"));
    EXPECT_TRUE(prompt.endsWith(R"(Examples: "Login timeout fix", "Newsletter-Versand", "CSV import".)"));
    EXPECT_EQ(SessionTitler::titleSchema(),
              R"({"properties":{"title":{"type":"string"}},"required":["title"],"type":"object"})");
}

TEST(SessionTitlerTest, UserMessage)
{
    const QString prompt = QString(2000, u'p');
    EXPECT_EQ(SessionTitler::userMessage("/home/al/shop", prompt, std::nullopt, "/home/al"),
              "Project folder: shop\nPath: ~/shop\nPrompt: " + QString(500, u'p'));
    // "/home/al" begins "/home/alice" as text but not as a folder, so the path is not shortened.
    // An empty README string adds no section, just like none at all.
    EXPECT_EQ(SessionTitler::userMessage("/home/alice/x", "p", QString(), "/home/al"),
              "Project folder: x\nPath: /home/alice/x\nPrompt: p");
    EXPECT_EQ(SessionTitler::userMessage("/srv/x", "p", QString("# X"), "/home/al"),
              "Project folder: x\nPath: /srv/x\nPrompt: p\n\nREADME start:\n# X");
}

TEST(SessionTitlerTest, ReadmeStartReadsARegularFileOnly)
{
    test::TempHome home;
    const std::filesystem::path folder = home.root() / "project";
    std::filesystem::create_directories(folder);
    const QString path = QString::fromStdString(folder.string());
    EXPECT_EQ(SessionTitler::readmeStart(path, 400), std::nullopt);

    QFile readme(path + "/README.md");
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    // Each ä takes two bytes in UTF-8, 2000 in all, so 400 of them in the result show that the
    // limit counts characters, not bytes.
    readme.write(QString(1000, u'\u00e4').toUtf8());
    readme.close();
    const std::optional<QString> start = SessionTitler::readmeStart(path, 400);
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(*start, QString(400, u'\u00e4'));

    ASSERT_TRUE(readme.resize(0));
    EXPECT_EQ(SessionTitler::readmeStart(path, 400), std::nullopt);

    // A FIFO would block a reader that opens it plainly.
    std::filesystem::remove(folder / "README.md");
    // mkfifo fails on a name that exists, so the regular file has to go first.
    ASSERT_EQ(::mkfifo((folder / "README.md").c_str(), 0600), 0);
    EXPECT_EQ(SessionTitler::readmeStart(path, 400), std::nullopt);
}

TEST(SessionTitlerTest, WarmsOnceThenAsksOnce)
{
    Calls calls;
    SessionTitler titler(hooksFor(calls));
    for (int i = 0; i < 3; ++i)
        titler.titleSession(claudeSession("s1"));
    // Waiting accepts a prewarm that comes through the event loop as well as one made during the
    // call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.warmed == 1; }, 10'000));
    for (int i = 0; i < 3; ++i)
        titler.titleSession(claudeSession("s1", "Fix the login timeout"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.titles.isEmpty(); }, 10'000));
    // Gives a second question or prewarm time to turn up before the counts are read.
    QTest::qWait(50);
    EXPECT_EQ(calls.warmed, 1);
    EXPECT_EQ(calls.asked.size(), 1);
    EXPECT_EQ(calls.titles, (QList<std::pair<QString, QString>>{{"s1", "Login-Timeout beheben"}}));
    EXPECT_TRUE(calls.asked[0].endsWith("Prompt: Fix the login timeout"));

    // A reply without a usable title: none, and never asked again.
    calls.reply = R"({"title":"..."})";
    titler.titleSession(claudeSession("s2", "x"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.asked.size() == 2; }, 10'000));
    titler.titleSession(claudeSession("s2", "x"));
    QTest::qWait(100);
    EXPECT_EQ(calls.asked.size(), 2);
    EXPECT_EQ(calls.titles.size(), 1);
}

TEST(SessionTitlerTest, LeavesIneligibleSessionsAlone)
{
    Calls calls;
    SessionTitler titler(hooksFor(calls));
    Session remote = claudeSession("r", "p");
    remote.host = "box";
    Session named = claudeSession("n", "p");
    named.customName = "Mine";
    Session titled = claudeSession("t", "p");
    titled.localTitle = "Done";
    // The first two differ from an eligible session in their id alone. All five carry a prompt, so
    // without the checks each would be asked.
    for (const Session& session : {claudeSession("shell-1", "p"), claudeSession("pi-1", "p"), remote, named, titled})
        titler.titleSession(session);
    calls.active = false;
    titler.titleSession(claudeSession("off", "p"));
    titler.titleSession(claudeSession("off-warm"));
    // There is no event to wait for when nothing should happen, so the loop runs for a fixed time.
    QTest::qWait(100);
    EXPECT_EQ(calls.warmed, 0);
    EXPECT_TRUE(calls.asked.isEmpty());

    // Switched on later: the next report of an untitled session asks.
    calls.active = true;
    // The report turned away while inactive left no mark, so the same key is still asked.
    titler.titleSession(claudeSession("off", "p"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls.asked.size() == 1; }, 10'000));
}
