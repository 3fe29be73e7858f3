/*
 * Checks what a session derives from its fields: a status from a free-form word, a title, a kind,
 * an age text and its JSON form. Status words and ages run as parameter tables, each row one test.
 * The other tests mostly start from the session built by claude() and change it field by field, so
 * their expectations depend on the fields set earlier in the same test.
 */
#include "model/Session.h"
#include "support/LogCapture.h"

#include <QJsonDocument>

#include "support/QtPrint.h"

#include <gtest/gtest.h>

using quenmar::Session;
using quenmar::SessionStatus;

namespace {

struct WordCase {
    std::optional<QString> word;
    SessionStatus expected;
    bool logged;
};

// GoogleTest finds this through the namespace of its argument, so it must stay beside the type.
// The quotes set a present word apart from an absent one.
void PrintTo(const WordCase& c, std::ostream* out)
{
    *out << (c.word ? '"' + c.word->toStdString() + '"' : std::string("absent"));
}

class StatusWords : public ::testing::TestWithParam<WordCase> {};

TEST_P(StatusWords, MapOntoFourStatuses)
{
    const auto& c = GetParam();
    // Has to exist before the first mapping, which is the call that may log.
    quenmar::test::LogCapture log;
    EXPECT_EQ(quenmar::mapStatusWord(c.word), c.expected);
    EXPECT_EQ(quenmar::mapStatusWord(c.word), c.expected);  // the second time is never logged
    const auto lines = log.count("Unbekannter Session-Wert");
    EXPECT_EQ(lines, c.logged ? 1 : 0);
    if (c.word && c.logged) {
        // Unknown words are remembered in lower case, whatever the spelling they arrived in.
        EXPECT_TRUE(quenmar::unknownStatusWords().contains(c.word->toLower()));
    }
}

// Some words match by a part of them: "inactive" and "rerun" count as running, "no-failure" as an
// error. Others must match whole: " waiting" with its leading space and "idle-timeout" are
// unknown, so they fall back to idle and are logged. As a word is logged only the first time, a
// logged row must be the first use of its word.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusWords,
    ::testing::Values(WordCase{std::nullopt, SessionStatus::idle, false},
                      WordCase{QString(""), SessionStatus::idle, true},
                      WordCase{QString("Working"), SessionStatus::running, false},
                      WordCase{QString("BUSY"), SessionStatus::running, false},
                      WordCase{QString("starting"), SessionStatus::running, false},
                      WordCase{QString("Blocked"), SessionStatus::waiting, false},
                      WordCase{QString("waiting"), SessionStatus::waiting, false},
                      WordCase{QString(" waiting"), SessionStatus::idle, true},
                      WordCase{QString("done"), SessionStatus::idle, false},
                      WordCase{QString("stopped"), SessionStatus::idle, false},
                      WordCase{QString("inactive"), SessionStatus::running, false},
                      WordCase{QString("rerun"), SessionStatus::running, false},
                      WordCase{QString("no-failure"), SessionStatus::error, false},
                      WordCase{QString("Error: boom"), SessionStatus::error, false},
                      WordCase{QString("idle-timeout"), SessionStatus::idle, true}));

// Unlike the mapping of status words, this direction is exact: case counts, and "busy" is refused
// although the mapping takes it as running.
TEST(SessionStatusText, AcceptsOnlyTheFourNames)
{
    for (auto status : quenmar::allSessionStatuses)
        EXPECT_EQ(quenmar::sessionStatusFromText(quenmar::sessionStatusText(status)), status);
    EXPECT_FALSE(quenmar::sessionStatusFromText("Running"));
    EXPECT_FALSE(quenmar::sessionStatusFromText("busy"));
}

Session claude(const QString& cwd = "/Users/me/shop", const QString& id = "9f1c2a00-0000-4000-8000-000000000000")
{
    Session s;
    s.id = id;
    s.cwd = cwd;
    s.sessionId = id;
    return s;
}

// Nothing is cleared between the steps, so each newly set field has to outrank those before it;
// moving a step changes what the later ones prove.
TEST(SessionTitle, DefaultTitleTakesTheFirstRuleThatApplies)
{
    Session s = claude();
    // The fallback joins the last folder of the path and the first four characters of the id.
    EXPECT_EQ(s.defaultTitle(), "shop \u00B7 9f1c");
    s.firstPrompt = "fix the bug";
    EXPECT_EQ(s.defaultTitle(), "fix the bug");
    s.name = "Bug hunt";
    EXPECT_EQ(s.defaultTitle(), "Bug hunt");
    s.localTitle = "";
    EXPECT_EQ(s.defaultTitle(), "");  // present but empty is returned as it is
    // With a shell id the folder name alone is the title, although the prompt, name and local
    // title are still set.
    s.id = "shell-1234";
    EXPECT_EQ(s.defaultTitle(), "shop");
    s.host = "build-box";
    EXPECT_EQ(s.defaultTitle(), "build-box");
    s.tmuxSession = "main";
    EXPECT_EQ(s.defaultTitle(), "main");
    s.customName = "";
    EXPECT_EQ(s.title(), "");
}

// A trailing slash does not produce an empty folder name, and an id shorter than four characters
// is used whole.
TEST(SessionTitle, ShortKeyAndTrailingSlash)
{
    EXPECT_EQ(claude("/Users/me/shop/", "ab").defaultTitle(), "shop \u00B7 ab");
}

// The id's prefix decides only while no host is set; with one, the session is remote whatever its
// id says.
TEST(SessionKind, FollowsHostThenPrefix)
{
    Session s = claude();
    EXPECT_EQ(s.kind(), Session::Kind::claude);
    s.id = "pi-1";
    EXPECT_EQ(s.kind(), Session::Kind::pi);
    s.id = "shell-1";
    EXPECT_EQ(s.kind(), Session::Kind::shell);
    s.id = "ssh-1";
    EXPECT_EQ(s.kind(), Session::Kind::claude);  // only `host` makes a remote tile
    s.host = "box";
    EXPECT_EQ(s.kind(), Session::Kind::remote);
}

struct AgeCase {
    // Negative means a start in the future.
    double secondsAgo;
    const char* expected;
};

void PrintTo(const AgeCase& c, std::ostream* out)
{
    *out << c.secondsAgo << "s";
}

class RelativeAge : public ::testing::TestWithParam<AgeCase> {};

TEST_P(RelativeAge, RoundsHalvesAwayFromZero)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL);
    Session s = claude();
    // Start times are milliseconds since the epoch held as a double, which lets the table use half
    // seconds and extreme values.
    s.startedAt = now.toMSecsSinceEpoch() - GetParam().secondsAgo * 1000.0;
    EXPECT_EQ(s.relativeAge(now), QString(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Table, RelativeAge,
                         ::testing::Values(AgeCase{0, "0m"}, AgeCase{29.5, "0m"}, AgeCase{30, "1m"},
                                           AgeCase{59 * 60 + 29, "59m"}, AgeCase{59 * 60 + 30, "1h"},
                                           AgeCase{89 * 60, "1h"}, AgeCase{90 * 60, "2h"},
                                           AgeCase{1439 * 60, "24h"}, AgeCase{1440 * 60, "1d"},
                                           AgeCase{2159 * 60, "1d"}, AgeCase{2160 * 60, "2d"},
                                           AgeCase{-3600, "0m"}, AgeCase{-1e300, "0m"}));

// These ages lie outside what an integer can hold, or are no number at all, so converting them
// unchecked would be undefined. The huge age must still end in days; for NaN only some text is
// required.
TEST(RelativeAgeLimits, AbsurdStartTimesStillGiveText)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL);
    Session s = claude();
    s.startedAt = -1e300;
    EXPECT_TRUE(s.relativeAge(now).endsWith('d'));
    s.startedAt = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(s.relativeAge(now).isEmpty());
}

// Malformed text gives an empty object, not an error, so a typo in a test's JSON looks like
// missing keys.
QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

TEST(SessionJson, OptionalKeysMayBeMissingOrNull)
{
    auto missing = Session::fromJson(parse(R"({"id":"a","cwd":"/x","startedAt":1.5,"sessionId":"a","name":""})"));
    // A null optional key equals an absent one, and the unknown key "extra" is ignored.
    auto null = Session::fromJson(
        parse(R"({"id":"a","cwd":"/x","startedAt":1.5,"sessionId":"a","name":"","customName":null,"extra":3})"));
    ASSERT_TRUE(missing && null);
    EXPECT_EQ(*missing, *null);
    EXPECT_EQ(missing->startedAt, 1.5);
}

TEST(SessionJson, RequiredKeysAndTypesAreEnforced)
{
    // In turn: name is missing, startedAt is a string, id is null, and host is a number. The last
    // shows that an optional key may be absent or null but not of another type.
    for (const char* json : {R"({"id":"a","cwd":"/x","startedAt":1,"sessionId":"a"})",
                             R"({"id":"a","cwd":"/x","startedAt":"1","sessionId":"a","name":""})",
                             R"({"id":null,"cwd":"/x","startedAt":1,"sessionId":"a","name":""})",
                             R"({"id":"a","cwd":"/x","startedAt":1,"sessionId":"a","name":"","host":7})"})
        EXPECT_FALSE(Session::fromJson(parse(json))) << json;
    EXPECT_FALSE(Session::fromJson(QJsonValue(3)));
}

TEST(SessionJson, WritesOnlyStoredFieldsAndRoundTrips)
{
    Session s = claude();
    s.startedAt = 1'700'000'000'123.0;
    s.rawStatus = "busy";
    s.pid = 42;
    s.hasRunningShell = true;
    s.firstPrompt = "hello";
    // The status word, process id, shell flag and prompt are left out, as are optional fields that
    // were never set. QJsonObject returns its keys sorted, hence this order.
    EXPECT_EQ(s.toJson().keys(), QStringList({"cwd", "id", "name", "sessionId", "startedAt"}));

    s.customName = "mine";
    s.localTitle = "t";
    s.host = "h";
    s.tmuxSession = "m";
    s.model = "ollama|qwen";
    auto back = Session::fromJson(s.toJson());
    ASSERT_TRUE(back);
    // Compares the JSON and not the sessions, because s still carries run-time fields that the
    // restored one lacks and equality counts them.
    EXPECT_EQ(back->toJson(), s.toJson());
    EXPECT_FALSE(back->pid);
    EXPECT_FALSE(back->rawStatus);
    EXPECT_FALSE(back->hasRunningShell);
}

TEST(SessionEquality, RunTimeFieldsCount)
{
    Session a = claude(), b = claude();
    EXPECT_EQ(a, b);
    b.hasRunningShell = true;
    EXPECT_NE(a, b);
    // Resets the shell flag, so that the process id alone makes the next difference.
    b = a;
    b.pid = 7;
    EXPECT_NE(a, b);
}

}  // namespace
