/*
 * Runs tables of words against a fixed list of sessions and groups, checking which one a command's
 * target resolves to or the exact error text. Each row is built by finds() or fails(), passed to
 * the session or group resolver, and judged by expectResult(). A given word is tried as a whole
 * key or id before prefixes and titles; without a word, the caller's session decides, then the
 * focused one. The lists are shared, unchanging data whose keys and names overlap on purpose, so
 * altering an entry can change the outcome of several rows.
 */
#include "control/TargetResolution.h"

#include "support/QtPrint.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using quenmar::Group;
using quenmar::Session;

namespace {

// The title is customName where one is given and name otherwise. The folder is the same for all,
// so it cannot tell sessions apart.
Session session(const char* key, const char* sessionId, const char* name,
                std::optional<QString> customName = std::nullopt)
{
    Session s;
    s.id = QString::fromUtf8(key);
    s.sessionId = QString::fromUtf8(sessionId);
    s.name = QString::fromUtf8(name);
    s.customName = customName;
    s.cwd = QStringLiteral("/home/u/project");
    return s;
}

// In stored order. "k-alpha" is a whole key and the start of "k-alpha-2";
// "api" is the start of one key and the title of another session; the
// second session's sessionId is the third session's key.
const QList<Session> sessions{
    session("k-alpha", "11111111-aaaa", "", QStringLiteral("Web")),
    session("k-alpha-2", "7f3e9c21-0000", "frontend"),
    session("7f3e9c21-0000", "c0ffee00-1234", "", QStringLiteral("api")),
    session("apiece-77", "22222222-bbbb", "Backend"),
};

// "web" and "Web" differ only in case, "9c9c" is both a whole id and the start of another, and the
// session "apiece-77" is in no group. The rows for groups depend on all three.
const QList<Group> groups = [] {
    const auto group = [](const char* id, const char* name, QStringList keys) {
        Group g;
        g.id = QString::fromUtf8(id);
        g.name = QString::fromUtf8(name);
        g.sessionIds = std::move(keys);
        return g;
    };
    return QList<Group>{
        group("1a2b3c4d-0001", "web", {QStringLiteral("k-alpha")}),
        group("5e6f7a8b-0002", "Web", {QStringLiteral("k-alpha-2"), QStringLiteral("7f3e9c21-0000")}),
        group("9c9c", "infra", {}),
        group("9c9c-extra", "more", {}),
    };
}();

// Whatever is not given stays absent. The result is a key (or group id), or
// the exact error text.
struct TargetCase {
    // Also becomes part of the test's name, so it must be unique within its table.
    const char* name;
    std::optional<QString> word;
    std::optional<QString> caller;
    std::optional<QString> focused;
    std::optional<QString> found;
    std::string error;
    // Swaps the shared sessions for an empty list; only the session test looks at it.
    bool noSessions = false;
};

// The expected key comes before caller and focus, so rows that give a word can leave those out. A
// word of nullopt means no target was given, which is not the same as an empty word.
TargetCase finds(const char* name, std::optional<QString> word, const char* found,
                 std::optional<QString> caller = std::nullopt, std::optional<QString> focused = std::nullopt)
{
    return {name, std::move(word), std::move(caller), std::move(focused), QString::fromUtf8(found), {}};
}

TargetCase fails(const char* name, std::optional<QString> word, std::string error,
                 std::optional<QString> caller = std::nullopt, std::optional<QString> focused = std::nullopt)
{
    return {name, std::move(word), std::move(caller), std::move(focused), std::nullopt, std::move(error)};
}

TargetCase withoutSessions(TargetCase c)
{
    c.noSessions = true;
    return c;
}

void PrintTo(const TargetCase& c, std::ostream* out)
{
    *out << c.name;
}

// Serves both resolvers, since sessions and groups each have an id. The assertions leave this
// function on failure, so the value or error of the wrong kind is not touched afterwards.
template <class T>
void expectResult(const quenmar::ControlResult<T>& result, const TargetCase& c)
{
    if (c.found) {
        ASSERT_TRUE(result.has_value()) << result.error().message;
        EXPECT_EQ(result->id, *c.found);
    } else {
        ASSERT_FALSE(result.has_value()) << "found " << result->id.toStdString();
        EXPECT_EQ(result.error().message, c.error);
    }
}

// GoogleTest does not allow spaces in test names, so "key prefix" becomes "key_prefix". The cast
// is needed because isalnum is undefined for negative char values.
std::string testName(const ::testing::TestParamInfo<TargetCase>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class SessionTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(SessionTargets, Resolve)
{
    const auto& c = GetParam();
    expectResult(quenmar::resolveSessionTarget(c.word, c.noSessions ? QList<Session>{} : sessions,
                                               c.caller, c.focused),
                 c);
}

// Whole matches are sought in stored order, so "7f3e9c21-0000" stops at the second session's
// sessionId before reaching the third one's key. Prefixes and titles count equally: "api" starts
// "apiece-77" and is the title of another session, hence ambiguous. Errors list keys cut to eight
// characters, so "k-alpha-2" shows as "k-alpha-".
INSTANTIATE_TEST_SUITE_P(
    Words, SessionTargets,
    ::testing::Values(
        finds("exact key beats prefix", u"k-alpha"_qs, "k-alpha"),
        finds("sessionId tested with the key of each session", u"7f3e9c21-0000"_qs, "k-alpha-2"),
        finds("key prefix", u"k-alpha-"_qs, "k-alpha-2"),
        finds("sessionId prefix", u"c0ff"_qs, "7f3e9c21-0000"),
        finds("title in any case", u"BACKEND"_qs, "apiece-77"),
        finds("custom name is the title", u"web"_qs, "k-alpha"),
        fails("title only as a whole", u"back"_qs, "keine Session „back“"),
        fails("prefix is case sensitive", u"K-ALPHA-"_qs, "keine Session „K-ALPHA-“"),
        fails("key prefix and title ambiguous", u"api"_qs, "„api“ ist mehrdeutig: 7f3e9c21, apiece-7"),
        fails("empty word ambiguous", u""_qs, "„“ ist mehrdeutig: k-alpha, k-alpha-, 7f3e9c21, apiece-7"),
        withoutSessions(fails("no sessions with word", u"x"_qs, "keine Session „x“")),
        withoutSessions(fails("no sessions without word", std::nullopt,
                              "keine Session angegeben (-t) und keine fokussiert", std::nullopt, u"k-alpha"_qs)),
        finds("caller wins over focus", std::nullopt, "k-alpha-2", u"k-alpha-2"_qs, u"apiece-77"_qs),
        finds("stale caller falls back to focus", std::nullopt, "apiece-77", u"gone"_qs, u"apiece-77"_qs),
        fails("stale caller and no focus", std::nullopt, "keine Session angegeben (-t) und keine fokussiert",
              u"gone"_qs),
        fails("stale focus", std::nullopt, "keine Session angegeben (-t) und keine fokussiert", std::nullopt,
              u"gone"_qs)),
    testName);

// An empty word is a prefix of every key. It is ambiguous among four sessions, but with one there
// is a single match, so it resolves.
TEST(SessionTargets, EmptyWordSelectsTheOnlySession)
{
    const auto found = quenmar::resolveSessionTarget(u""_qs, {sessions[3]}, std::nullopt, std::nullopt);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, u"apiece-77"_qs);
}

class GroupTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(GroupTargets, Resolve)
{
    // The sessions are needed too: without a word, the caller or focused key must belong to an
    // existing session before its group is looked up.
    const auto& c = GetParam();
    expectResult(quenmar::resolveGroupTarget(c.word, groups, sessions, c.caller, c.focused), c);
}

// For "web" the exact spelling earns no preference, so both groups match and are listed by name
// and short id. A caller that exists but has no group ends in its own error, while the unknown
// caller "gone" falls back to the focused session.
INSTANTIATE_TEST_SUITE_P(
    Words, GroupTargets,
    ::testing::Values(
        finds("exact id beats prefix", u"9c9c"_qs, "9c9c"),
        finds("id prefix", u"9c9c-"_qs, "9c9c-extra"),
        finds("name in any case", u"INFRA"_qs, "9c9c"),
        fails("names differing in case ambiguous", u"web"_qs,
              "„web“ ist mehrdeutig: web (1a2b3c4d), Web (5e6f7a8b)"),
        fails("unknown", u"nope"_qs, "keine Gruppe „nope“"),
        finds("group of the caller", std::nullopt, "5e6f7a8b-0002", u"7f3e9c21-0000"_qs),
        finds("group of the focused session", std::nullopt, "1a2b3c4d-0001", u"gone"_qs, u"k-alpha"_qs),
        fails("session without group", std::nullopt, "Session ohne Gruppe", u"apiece-77"_qs),
        fails("no session", std::nullopt, "keine Session angegeben (-t) und keine fokussiert")),
    testName);

}  // namespace
