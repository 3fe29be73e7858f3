// The quick start's candidates and their ranking by the names in an idea.
#include "model/ClosedSession.h"
#include "model/Session.h"
#include "newsession/QuickStartModel.h"

#include "NewSessionKit.h"
#include "support/QtPrint.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace quenmar;
using Source = QuickStartCandidate::Source;

namespace {

// Without aliases the candidate answers to the last part of its path, so named("/r/shop") is found
// by "shop".
QuickStartCandidate named(const QString& path, QStringList aliases = {}, Source source = Source::repo)
{
    QuickStartCandidate candidate;
    candidate.path = path;
    candidate.name = path.section(u'/', -1);
    candidate.aliases = aliases.isEmpty() ? QStringList{candidate.name} : aliases;
    candidate.source = source;
    return candidate;
}

// Strength 2 is a name given in full, 1 a name that only shares a beginning with a word of the
// idea, 0 no usable hit.
struct StrengthCase {
    const char* idea;
    QStringList aliases;
    int strength;
};

TEST(QuickStartStrength, NamesInTheIdea)
{
    // Full names match across spaces, hyphens, case and accents: "shop app" hits "shop-app". A
    // shared beginning needs enough letters: "dashb" counts for "dashboard" and "dash" does not,
    // "shop" counts in "shopify" and "kit" in "kitchen" does not. Words as general as "app",
    // "docs" and "server" give 0 even when they stand in the idea.
    const QList<StrengthCase> cases{
        {"add a dark mode to the shop app", {"shop-app"}, 2},
        {"Im Café-Planer fehlt die Karte", {"CafePlaner"}, 2},
        {"Shop App: new cart", {"Shop App"}, 2},
        {"fix abc now", {"abc"}, 2},
        {"dashb needs a chart", {"dashboard"}, 1},
        {"shopify checkout", {"shop"}, 1},
        {"dash needs a chart", {"dashboard"}, 0},
        {"kitchen timer", {"kit"}, 0},
        {"abc", {"abcdef"}, 0},
        {"the app docs server", {"app"}, 0},
        {"the app docs server", {"docs"}, 0},
        {"the app docs server", {"api", "server"}, 0},
        {"", {"shop"}, 0},
        {"—!?", {"shop"}, 0},
    };
    for (const StrengthCase& c : cases) {
        const QuickStartCandidate candidate = named(u"/p/x"_qs, c.aliases);
        EXPECT_EQ(QuickStartCandidate::strength(QuickStartModel::ideaWords(QString::fromUtf8(c.idea)), candidate),
                  c.strength)
            << c.idea << " / " << c.aliases.join(u',').toStdString();
    }
}

TEST(QuickStartStrength, WordsAndRuns)
{
    // Punctuation separates words, accents fall away and case is folded, so "ÄRGER" becomes
    // "arger", not "aerger". A single digit is still a word.
    EXPECT_EQ(QuickStartModel::ideaWords(u"Café-Planer: ÄRGER über 2 Dinge!"_qs),
              QStringList({u"cafe"_qs, u"planer"_qs, u"arger"_qs, u"uber"_qs, u"2"_qs, u"dinge"_qs}));
    // Runs are joined without a separator, which lets two words of an idea equal one compound
    // name. Four words with a limit of 3 give 4 + 3 + 2 = 9 runs; "abcd" would be too long.
    EXPECT_EQ(QuickStartModel::ngrams({u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}, 3),
              QSet<QString>({u"a"_qs, u"ab"_qs, u"abc"_qs, u"b"_qs, u"bc"_qs, u"bcd"_qs, u"c"_qs, u"cd"_qs, u"d"_qs}));
    EXPECT_FALSE(QuickStartCandidate::isMatchableName(u"ab"_qs));
    EXPECT_TRUE(QuickStartCandidate::isMatchableName(u"äöü"_qs)) << "three characters, however many bytes";
    // An unknown raw value gives no source instead of a wrong one.
    EXPECT_FALSE(QuickStartCandidate::sourceFromRaw(4));
    EXPECT_EQ(QuickStartCandidate::sourceFromRaw(3), Source::repo);
}

TEST(QuickStartRanking, StrengthThenSourceThenScoreThenUseThenPath)
{
    QuickStartCandidate shopRepo = named(u"/r/shop"_qs);
    QuickStartCandidate shopGroup = named(u"/g/shop"_qs, {}, Source::group);
    QuickStartCandidate shopper = named(u"/r/shopper"_qs);  // strength 1 through "shopp"
    QuickStartCandidate busy = named(u"/r/busy"_qs);
    busy.score = 5;
    QuickStartCandidate recentGroup = named(u"/g/recent"_qs, {}, Source::group);
    recentGroup.lastUsed = 100;
    QuickStartCandidate alpha = named(u"/r/Alpha"_qs);
    QuickStartCandidate beta = named(u"/r/beta"_qs);

    // The candidates go in as the exact reverse of the expected order, so no place can be right
    // merely because the input order was kept. "shop" names two of them in full, while "shopp"
    // reaches shopper only by its beginning.
    const QuickStartMatch two =
        QuickStartModel::match(u"shopp the shop"_qs, {beta, alpha, recentGroup, busy, shopper, shopRepo, shopGroup});
    QStringList order;
    for (const QuickStartCandidate& c : two.ranked)
        order.append(c.path);
    // Source counts only among name hits; the rest fall to score, last use
    // and path, whatever their source.
    EXPECT_EQ(order, QStringList({u"/g/shop"_qs, u"/r/shop"_qs, u"/r/shopper"_qs, u"/r/busy"_qs, u"/g/recent"_qs,
                                  u"/r/Alpha"_qs, u"/r/beta"_qs}));
    EXPECT_EQ(two.topStrength, 2);
    EXPECT_FALSE(two.confident) << "two candidates are named in full";

    // Here "shop" names only shopRepo in full; one such candidate is what makes a match confident.
    const QuickStartMatch one = QuickStartModel::match(u"the shop"_qs, {shopper, shopRepo, beta});
    EXPECT_EQ(one.ranked.first().path, u"/r/shop");
    EXPECT_TRUE(one.confident);
    EXPECT_EQ(QuickStartModel::match(u"shopp"_qs, {beta, shopper}).topStrength, 1);
    // An idea without any word still ranks the candidates, so the list stays usable, but with
    // strength 0 and no confidence.
    EXPECT_EQ(QuickStartModel::match(u"..."_qs, {busy}), (QuickStartMatch{{busy}, 0, false}));
    EXPECT_EQ(QuickStartModel::match(u"shop"_qs, {}), QuickStartMatch{});
}

class QuickStartCandidates : public test::NewSessionKit {
protected:
    // Takes seconds but stores milliseconds, so 10 becomes 10000. The custom name stays unset
    // unless one is given.
    static Session session(const QString& id, const QString& cwd, double startedAtSeconds, const QString& name = {})
    {
        Session s;
        s.id = id;
        s.cwd = cwd;
        s.startedAt = startedAtSeconds * 1000;
        if (!name.isEmpty())
            s.customName = name;
        return s;
    }
    // The folder check is passed in as a function; here it asks the real disk, so folders have to
    // be made before build() is called.
    QList<QuickStartCandidate> build(const QList<Group>& groups, const QList<Session>& sessions,
                                     const QList<ClosedSession>& closed = {})
    {
        return QuickStartModel::buildCandidates(groups, sessions, closed, index(),
                                                [](const QString& path) { return QFileInfo(path).isDir(); });
    }
};

TEST_F(QuickStartCandidates, FoldersFromEverySourceWithTheirScores)
{
    const QString site = make(u"site"_qs);
    const QString shop = make(u"code/shop"_qs);
    const QString used = make(u"used"_qs);
    const QString old = make(u"old"_qs);
    const QString repo = make(u"git/repo"_qs);
    // The last repository is never created on disk and must not become a candidate.
    writeRepos({site, repo, home() + u"/git/gone"_qs});
    // An entry is a path, a count and an age in seconds, so the shop was last used at now - 10.
    writeUses({{used, 3, 1800}, {old, 3, 14 * 86400}, {shop, 1, 10}});

    // The trailing slash checks that the group and the repository at the same folder become one
    // candidate. The third group has a host, which makes it remote.
    const QList<Group> groups{group(u"g1"_qs, u"Web"_qs, site + u"/"_qs),
                              group(u"g2"_qs, u"Lost"_qs, home() + u"/missing"_qs),
                              group(u"g3"_qs, u"Far"_qs, u"/srv/far"_qs, u"box"_qs)};
    // It shares the shop's path but has a host, so it must not add to the local folder's sessions.
    Session remote = session(u"r1"_qs, shop, 5);
    remote.host = u"box"_qs;
    ClosedSession closedOne;
    closedOne.session = session(u"c4"_qs, shop, 40, u"Fourth"_qs);
    const QList<QuickStartCandidate> list = build(
        groups,
        {session(u"s1"_qs, shop, 10, u"Cart"_qs), session(u"shell-1"_qs, shop, 90), session(u"s2"_qs, shop, 20, u"Login"_qs),
         session(u"s3"_qs, shop, 30, u"Cart"_qs), session(u"s5"_qs, shop, 35, u"Search"_qs), remote,
         session(u"s6"_qs, {}, 50)},
        {closedOne});

    QStringList paths;
    for (const QuickStartCandidate& c : list)
        paths.append(c.path);
    // The six are site, missing, shop, used, old and git/repo. The session without a folder adds
    // none.
    EXPECT_EQ(paths.size(), 6) << paths.join(u", ").toStdString();
    EXPECT_EQ(paths.mid(0, 3), QStringList({site, home() + u"/missing"_qs, shop})) << "groups first, a missing one kept";
    EXPECT_TRUE(paths.contains(used) && paths.contains(old) && paths.contains(repo));
    EXPECT_FALSE(paths.contains(u"/srv/far"_qs)) << "remote groups are left out";

    const QuickStartCandidate& web = list[0];
    EXPECT_EQ(web.name, u"Web");
    EXPECT_EQ(web.source, Source::group) << "also a repository";
    // The folder's own name comes first, then the group's, so an idea can use either.
    EXPECT_EQ(web.aliases, QStringList({u"site"_qs, u"Web"_qs}));
    EXPECT_EQ(web.score, 0.5);

    const QuickStartCandidate& shopped = list[2];
    EXPECT_EQ(shopped.source, Source::session);
    EXPECT_EQ(shopped.sessions, 6) << "the terminal and the closed session count, the remote one not";
    EXPECT_EQ(shopped.lastUsed, now - 10) << "its recorded use is later than every start";
    // The second "Cart" is dropped as a duplicate, and the closed session's "Fourth" does not
    // appear.
    EXPECT_EQ(shopped.titles, QStringList({u"Cart"_qs, u"Login"_qs, u"Search"_qs}));
    // One recent use gives 4, and the six sessions add 0.6.
    EXPECT_DOUBLE_EQ(shopped.score, 4 + 0.6);

    // Only the first three places are fixed above, so the others are looked up by path.
    for (const QuickStartCandidate& c : list) {
        // Three uses half an hour ago count 4 apiece, giving 12; three uses two weeks ago count
        // 0.5 apiece, giving 1.5.
        if (c.path == used)
            EXPECT_EQ(c.score, 12);
        if (c.path == old)
            EXPECT_EQ(c.score, 1.5);
        if (c.path == repo)
            EXPECT_EQ(c.source, Source::repo);
    }
}

// Group, folder and repository all say "shop": they must merge into one candidate, and the name
// must not be listed twice.
TEST_F(QuickStartCandidates, AGroupThatIsItsFoldersNameKeepsOneAlias)
{
    const QString shop = make(u"shop"_qs);
    writeRepos({shop});
    const QList<QuickStartCandidate> list = build({group(u"g"_qs, u"shop"_qs, shop)}, {});
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].aliases, QStringList({u"shop"_qs}));
}

}  // namespace
