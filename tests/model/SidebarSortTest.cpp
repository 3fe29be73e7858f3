/*
 * Checks how SidebarSort orders groups and the sessions in them, and the flat list that mixes the
 * sessions of all groups. The functions under test get everything as arguments, so no settings or
 * files are involved: small builders make sessions and groups, and the results are reduced to
 * lists of ids for comparison. Groups name their sessions by key, and several tests include keys
 * such as "ghost" for which the map has no session.
 */
#include "model/SidebarSort.h"

#include "support/QtPrint.h"

#include <gtest/gtest.h>

using quenmar::Group;
using quenmar::Session;
using quenmar::SidebarSort;
using Mode = SidebarSort::Mode;

namespace {

// Uses the key for both ids. A null status leaves rawStatus unset, which is not the same as an
// empty status.
Session session(const QString& key, const char* status, double startedAt, const QString& name = "")
{
    Session s;
    s.id = key;
    s.sessionId = key;
    s.cwd = "/w";
    s.name = name;
    s.startedAt = startedAt;
    if (status)
        s.rawStatus = QString(status);
    return s;
}

// Without a name the id serves as the title. The values are given by position, so they have to
// follow the order of the fields in Group.
Group group(const QString& id, QStringList keys, const QString& name = "")
{
    return Group{id, name.isEmpty() ? id : name, "#fab387", "/" + id, keys, false, std::nullopt};
}

SidebarSort::SessionMap mapOf(std::initializer_list<Session> sessions)
{
    SidebarSort::SessionMap map;
    for (const Session& s : sessions)
        map.insert(s.id, s);
    return map;
}

QStringList groupIds(const QList<Group>& groups)
{
    QStringList out;
    for (const Group& g : groups)
        out << g.id;
    return out;
}

QStringList flatKeys(const QList<SidebarSort::FlatEntry>& entries)
{
    QStringList out;
    for (const auto& [s, g] : entries)
        out << s.id;
    return out;
}

// Text that is missing or differs only in case, like "Alpha", falls back to off.
TEST(SidebarSortMode, TextRoundTripAndFallback)
{
    for (Mode mode : SidebarSort::allModes)
        EXPECT_EQ(SidebarSort::modeFromText(SidebarSort::modeText(mode)), mode);
    EXPECT_EQ(SidebarSort::modeFromText(std::nullopt), Mode::off);
    EXPECT_EQ(SidebarSort::modeFromText(QString("Alpha")), Mode::off);
}

TEST(SidebarSortGroups, OffReturnsGroupsExactlyAsStored)
{
    const QList<Group> groups{group("b", {"y", "ghost", "x"}), group("a", {})};
    const auto map = mapOf({session("x", "waiting", 1), session("y", "idle", 2)});
    EXPECT_EQ(SidebarSort::sortGroups(groups, map, Mode::off), groups);
}

// The custom title "aaa" beats the name "zzz", and "item 9" comes before "item 10" because digits
// compare as numbers. The equal titles d and e keep their stored order. The unknown key stays in
// fourth place; sorted by its own text it would precede "item 9". Case is ignored, or "alpha"
// would follow "Group 9".
TEST(SidebarSortGroups, AlphaUsesNumericAwareTitlesAndIsStable)
{
    Session renamed = session("c", nullptr, 0, "zzz");
    renamed.customName = "aaa";
    const auto map = mapOf({session("a", nullptr, 0, "item 10"), session("b", nullptr, 0, "item 9"),
                            renamed, session("d", nullptr, 0, "same"), session("e", nullptr, 0, "same")});
    const QList<Group> groups{group("g", {"a", "d", "b", "ghost", "e", "c"}, "Group 10"),
                              group("h", {}, "Group 9"), group("i", {}, "alpha")};
    auto sorted = SidebarSort::sortGroups(groups, map, Mode::alpha);
    EXPECT_EQ(groupIds(sorted), QStringList({"i", "h", "g"}));
    EXPECT_EQ(sorted[2].sessionIds, QStringList({"c", "b", "a", "ghost", "d", "e"}));
}

// Within mixed, equal states go newest first, so i2 (5) precedes i1 (4). Two groups have a waiting
// session, both started at 1, so their newest session of whatever state decides: 50 against 5.
// State outranks age, as working (1) precedes idle-only (99). Groups without a known session come
// last in stored order.
TEST(SidebarSortGroups, StatusOrdersSessionsThenGroups)
{
    const auto map = mapOf({session("w", "waiting", 1), session("e", "error", 2), session("r", "busy", 3),
                            session("i1", "idle", 4), session("i2", "idle", 5), session("late-idle", "idle", 99),
                            session("work", "working", 1), session("w2", "waiting", 1),
                            session("w2-late", "idle", 50)});
    const QList<Group> groups{group("idle-only", {"late-idle"}), group("empty1", {}),
                              group("mixed", {"i1", "r", "i2", "e", "w"}), group("working", {"work"}),
                              group("empty2", {"unknown"}), group("waiting-late", {"w2", "w2-late"})};
    auto sorted = SidebarSort::sortGroups(groups, map, Mode::status);
    EXPECT_EQ(groupIds(sorted),
              QStringList({"waiting-late", "mixed", "working", "idle-only", "empty1", "empty2"}));
    EXPECT_EQ(sorted[1].sessionIds, QStringList({"w", "e", "r", "i2", "i1"}));
}

TEST(SidebarSortGroups, FavouritesPlayNoPart)
{
    Group fav = group("z", {}, "zeta");
    fav.favorite = true;
    auto sorted = SidebarSort::sortGroups({fav, group("a", {}, "alpha")}, {}, Mode::alpha);
    EXPECT_EQ(groupIds(sorted), QStringList({"a", "z"}));
}

TEST(SidebarSortFlat, OffPutsUnplacedSessionsFirstNewestFirst)
{
    const auto map = mapOf({session("a", nullptr, 1), session("b", nullptr, 2), session("c", nullptr, 3),
                            session("d", nullptr, 4), session("loose", nullptr, 9)});
    const QList<Group> groups{group("g", {"a", "ghost", "b"}), group("h", {"c", "d"})};
    // c and d are missing from the stored order, so they lead, newest first; then b and a follow
    // it. The key "gone" and the second "b" are skipped, and "loose" does not appear because no
    // group holds it.
    EXPECT_EQ(flatKeys(SidebarSort::flatSessions(groups, map, Mode::off, {"b", "gone", "a", "b"})),
              QStringList({"d", "c", "b", "a"}));
    EXPECT_EQ(flatKeys(SidebarSort::flatSessions(groups, map, Mode::off, {})),
              QStringList({"d", "c", "b", "a"}));
    EXPECT_EQ(flatKeys(SidebarSort::flatSessions(groups, map, Mode::off, {"a", "c", "b", "d"})),
              QStringList({"a", "c", "b", "d"}));
    // Each entry carries its group along: the first session is d, which belongs to h.
    auto entries = SidebarSort::flatSessions(groups, map, Mode::off, {});
    EXPECT_EQ(entries[0].second.id, "h");
}

// Sorting runs across group borders: by state, c from group h lands between the two sessions of g.
TEST(SidebarSortFlat, SortedModesUseTheSessionComparison)
{
    const auto map = mapOf({session("a", "idle", 1, "beta"), session("b", "waiting", 2, "alpha"),
                            session("c", "busy", 3, "gamma")});
    const QList<Group> groups{group("g", {"a", "b"}), group("h", {"c"})};
    EXPECT_EQ(flatKeys(SidebarSort::flatSessions(groups, map, Mode::status, {})), QStringList({"b", "c", "a"}));
    EXPECT_EQ(flatKeys(SidebarSort::flatSessions(groups, map, Mode::alpha, {})), QStringList({"b", "a", "c"}));
}

}  // namespace
