/*
 * Drives a GroupStore over a real groups.json in a temporary data folder. Tests put JSON or groups
 * in, change the store and then compare its memory with the file, either as raw text or through a
 * second store on the same path. The store loads in its constructor, so file content and log
 * captures have to be in place before it is built. Memory and disk may part: after a failed write,
 * or with a file of a newer schema, changes live on in memory alone. Several tests also pin where
 * a session key ends up and when a group left empty is pruned.
 */
#include "model/GroupStore.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/SmallDisk.h"
#include "support/TempHome.h"

#include <QDir>
#include <QSet>
#include <QUuid>

#include "support/QtPrint.h"

#include <gtest/gtest.h>

using quenmar::Group;
using quenmar::GroupStore;
using quenmar::Session;
namespace fs = std::filesystem;

namespace {

class GroupStoreTest : public ::testing::Test {
protected:
    // Gives just the path; neither the file nor its folder has to exist yet.
    fs::path file() const { return home.dataFolder() / "groups.json"; }
    QString path() const { return QString::fromStdString(file().string()); }
    // A missing file reads as empty text, so a comparison before and after works even when nothing
    // has been saved.
    std::string onDisk() const { return fs::exists(file()) ? quenmar::test::readFile(file()) : ""; }

    // Goes around the store, so it has to run before the store under test is built.
    void writeGroups(const std::string& json) { quenmar::test::writeFile(file(), json); }

    // The id doubles as the name, and the colour is the first of the palette unless a test changes
    // it. The last field, the host, stays empty, which makes the group local.
    static Group local(const QString& id, const QString& cwd, QStringList keys = {}, bool favorite = false)
    {
        return Group{id, id, "#fab387", cwd, keys, favorite, std::nullopt};
    }

    // Keeps the order of the groups, so comparisons check position as well as presence.
    static QStringList ids(const QList<Group>& groups)
    {
        QStringList out;
        for (const Group& g : groups)
            out << g.id;
        return out;
    }

    // Sets id and sessionId to the same key, the one that groups keep in their sessionIds. A host
    // makes the session remote.
    static Session session(const QString& key, const QString& cwd, std::optional<QString> host = {})
    {
        Session s;
        s.id = key;
        s.sessionId = key;
        s.cwd = cwd;
        s.host = host;
        return s;
    }

    quenmar::test::TempHome home;
};

TEST_F(GroupStoreTest, MissingKeysReadAsDefaults)
{
    writeGroups(R"([{"id":"g","name":"n","color":"#fab387","cwd":"/w"}])");
    GroupStore store(path());
    ASSERT_EQ(store.groups().size(), 1);
    const Group& g = store.groups()[0];
    EXPECT_TRUE(g.sessionIds.isEmpty());
    EXPECT_FALSE(g.favorite);
    EXPECT_TRUE(g.isLocal());
    // Absent optional keys are no damage, so nothing is reported.
    EXPECT_FALSE(store.lastError());
}

TEST_F(GroupStoreTest, DoubledKeysAreCleanedOnLoadAndSavedAtOnce)
{
    writeGroups(R"([
      {"id":"g1","name":"a","color":"#fab387","cwd":"/a","sessionIds":["k1","k2","k1"]},
      {"id":"g2","name":"b","color":"#cba6f7","cwd":"/b","sessionIds":["k3"]},
      {"id":"g3","name":"c","color":"#f5c2e7","cwd":"/c","sessionIds":["k2","k4"]}])");
    quenmar::test::LogCapture log;
    GroupStore store(path());
    // The first place of a key wins in file order: the second k1 in g1 goes, and k2 stays in g1
    // and is taken out of g3, which keeps k4.
    EXPECT_EQ(store.groups()[0].sessionIds, QStringList({"k1", "k2"}));
    EXPECT_EQ(store.groups()[2].sessionIds, QStringList({"k4"}));
    EXPECT_EQ(log.count("doppelte sessionIds"), 1);
    GroupStore reloaded(path());
    EXPECT_EQ(reloaded.groups(), store.groups());
}

TEST_F(GroupStoreTest, CanonicallyEquivalentKeysCountAsOne)
{
    writeGroups(R"([
      {"id":"g1","name":"a","color":"#fab387","cwd":"/a","sessionIds":["caf\u00e9"]},
      {"id":"g2","name":"b","color":"#cba6f7","cwd":"/b","sessionIds":["cafe\u0301"]}])");
    GroupStore store(path());
    EXPECT_TRUE(store.groups()[1].sessionIds.isEmpty());
    // Looking up the decomposed spelling finds the group that holds the composed one, so lookup
    // compares by the same rule as the cleaning on load.
    EXPECT_EQ(store.groupContaining(QString::fromUtf8("cafe\u0301"))->id, "g1");
    EXPECT_EQ(store.localGroupForFolder(QString::fromUtf8("/a")).value().id, "g1");
}

TEST_F(GroupStoreTest, NextColourTakesTheFirstFreePaletteSlot)
{
    GroupStore store(path());
    EXPECT_EQ(store.nextColor(), "#fab387");
    for (int i = 0; i < 14; ++i) {
        // makeGroup picks a colour but does not store the group. Without the add the slot would
        // stay free and the next round would get the same colour.
        Group g = store.makeGroup(QString("/p%1").arg(i));
        EXPECT_EQ(g.color, GroupStore::palette[i]);
        store.add(g);
    }
    EXPECT_EQ(store.nextColor(), "#fab387");  // 14 % 14
    // With every slot taken, the number of groups modulo the palette size decides.
    store.add(store.makeGroup("/p14"));
    EXPECT_EQ(store.nextColor(), "#cba6f7");  // 15 % 14

    // Recolouring frees slot 3, and a free slot goes before the count, which would now give slot
    // 1.
    Group changed = store.groups()[3];
    changed.color = "#123456";
    store.update(changed);
    EXPECT_EQ(store.nextColor(), GroupStore::palette[3]);
}

TEST_F(GroupStoreTest, MakeGroupNamesAfterTheFolder)
{
    GroupStore store(path());
    EXPECT_EQ(store.makeGroup("/Users/a/proj/").name, "proj");
    // An explicitly empty name is kept; just a name that was not passed is replaced by the
    // folder's.
    EXPECT_EQ(store.makeGroup("/Users/a/proj", QString("")).name, "");
    EXPECT_EQ(store.makeGroup("/").name, "/");
    EXPECT_EQ(quenmar::groupNameForFolder(""), "");
    Group g = store.makeGroup("/x");
    EXPECT_TRUE(QUuid::fromString(g.id).isNull() == false);
    EXPECT_EQ(g.id, g.id.toLower());
    EXPECT_TRUE(g.isLocal());

    Group remote = store.makeRemoteGroup("box");
    EXPECT_EQ(remote.name, "box");
    EXPECT_EQ(remote.host, "box");
    // A remote group takes the local home folder as its cwd, since no folder was given.
    EXPECT_EQ(remote.cwd, QDir::homePath());
    EXPECT_EQ(QDir::homePath().toStdString(), home.home().string());
}

// Every spelling of one folder finds its group, one stored before folders
// were written alike included; a new group takes the folder in its one
// form. A symbolic link is a folder of its own.
TEST_F(GroupStoreTest, OneFolderIsOneGroupHoweverItIsWritten)
{
    fs::create_directories(home.root() / "w" / "proj");
    fs::create_symlink(home.root() / "w" / "proj", home.root() / "link");
    const QString proj = QString::fromStdString((home.root() / "w" / "proj").string());
    const QString link = QString::fromStdString((home.root() / "link").string());
    GroupStore store(path());
    // add stores the folder as given, slash included, which makes this the group with an old
    // spelling.
    store.add(local("old", "/stored/as/written/"));
    const Group made = store.makeGroup(proj + "/");
    EXPECT_EQ(made.cwd, proj);
    EXPECT_EQ(made.name, "proj");
    store.add(made);
    // An empty group means that no group may be found. The comparison works on the path's text,
    // not on the disk: "/stored/as/written" is not created here and is still found, while link is
    // not matched to the folder it points to.
    const struct {
        QString folder;
        std::optional<QString> group;
    } cases[] = {
        {proj, made.id},
        {proj + "/", made.id},
        {proj + "/.", made.id},
        {proj + "//", made.id},
        {QString(proj).replace("/w/", "//w/./"), made.id},
        {proj + "/../proj/", made.id},
        {"/stored/as/written", QString("old")},
        {"/stored/as/written/", QString("old")},
        {link, std::nullopt},
        {proj + "/sub", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<Group> found = store.localGroupForFolder(c.folder);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.group) << c.folder.toStdString();
    }

    // Sessions found in no group join the group of their folder alike.
    EXPECT_TRUE(store.adoptUngrouped({session("a", proj + "/"), session("b", "/stored/as/written"),
                                      session("c", "/new//place/"), session("d", "/new/place/.")}));
    // Four sessions add just one group: a and b join the stored ones, while "/new//place/" and
    // "/new/place/." are the same new folder, so c and d share it.
    ASSERT_EQ(store.groups().size(), 3);
    EXPECT_EQ(store.groups()[0].sessionIds, QStringList({"b"}));
    EXPECT_EQ(store.groups()[0].cwd, "/stored/as/written/") << "a stored group stays as it is";
    EXPECT_EQ(store.groups()[1].sessionIds, QStringList({"a"}));
    EXPECT_EQ(store.groups()[2].cwd, "/new/place");
    EXPECT_EQ(store.groups()[2].sessionIds, QStringList({"c", "d"}));
}

TEST_F(GroupStoreTest, MoveSessions)
{
    GroupStore store(path());
    store.add(local("src", "/s", {"a", "b"}));
    store.add(local("dst", "/d", {"c"}));
    const std::string before = onDisk();
    // The key is already in dst, so there is nothing to move; an unknown target is refused as
    // well. Both return false and leave the file untouched.
    EXPECT_FALSE(store.moveSessions({"c", "c"}, "dst"));
    EXPECT_FALSE(store.moveSessions({"a"}, "nowhere"));
    EXPECT_EQ(onDisk(), before);

    // The doubled "a" is moved once and appended, and "c" keeps its place, giving c, a. The source
    // still holds b and therefore stays.
    EXPECT_TRUE(store.moveSessions({"a", "a", "c"}, "dst"));
    EXPECT_EQ(store.groupWithId("dst")->sessionIds, QStringList({"c", "a"}));
    EXPECT_TRUE(store.moveSessions({"b"}, "dst"));
    EXPECT_EQ(ids(store.groups()), QStringList({"dst"}));  // the emptied source is pruned
    EXPECT_EQ(GroupStore(path()).groups(), store.groups());
}

TEST_F(GroupStoreTest, ReorderSessionWithinItsGroup)
{
    struct Case {
        const char* key;
        const char* target;
        QStringList expected;
    };
    // The moved key takes the index its target had before the removal. So a dropped on c lands
    // behind it, at index 2, and d dropped on b lands in front, at index 1. A key dropped on
    // itself, on an unknown key or on one of another group changes nothing.
    for (const Case& c : {Case{"a", "c", {"b", "c", "a", "d"}}, Case{"d", "b", {"a", "d", "b", "c"}},
                          Case{"a", "a", {"a", "b", "c", "d"}}, Case{"a", "x", {"a", "b", "c", "d"}},
                          Case{"a", "other", {"a", "b", "c", "d"}}}) {
        // Each case gets its own home, so its store does not load the groups of the case before.
        quenmar::test::TempHome caseHome;
        GroupStore store(QString::fromStdString((caseHome.dataFolder() / "groups.json").string()));
        store.add(local("g", "/g", {"a", "b", "c", "d"}));
        store.add(local("h", "/h", {"other"}));
        store.reorderSession(c.key, c.target);
        EXPECT_EQ(store.groups()[0].sessionIds, c.expected) << c.key << " onto " << c.target;
    }
}

TEST_F(GroupStoreTest, MoveGroupUsesThePositionBeforeRemoval)
{
    GroupStore store(path());
    for (const char* id : {"g1", "g2", "g3", "g4"})
        store.add(local(id, QString("/") + id, {QString("k") + id}));
    // g3 is at index 2. Once g1 is taken out, inserting at 2 puts it behind g3. Moving g4 up to
    // g3, then at index 1, puts it in front instead.
    store.moveGroup("g1", "g3");
    EXPECT_EQ(ids(store.groups()), QStringList({"g2", "g3", "g1", "g4"}));
    store.moveGroup("g4", "g3");
    EXPECT_EQ(ids(store.groups()), QStringList({"g2", "g4", "g3", "g1"}));
    store.moveGroup("g4", "missing");
    EXPECT_EQ(ids(store.groups()), QStringList({"g2", "g4", "g3", "g1"}));
}

TEST_F(GroupStoreTest, AssignRemoveAndFavourite)
{
    GroupStore store(path());
    store.assignSession("k", "any");  // no groups at all: nothing
    // An assignment without groups must not even create the file.
    EXPECT_FALSE(fs::exists(file()));
    store.add(local("g1", "/a", {"k"}));
    store.add(local("g2", "/b"));
    // g1 loses its sole key here but is not pruned, unlike in moveSessions: it can still be made a
    // favourite below.
    store.assignSession("k", "g2");
    EXPECT_EQ(store.groupContaining("k")->id, "g2");
    const std::string before = onDisk();
    // Memory and file differ from here until the next change that is saved.
    store.assignSession("k", "missing");  // taken out everywhere, not written
    EXPECT_FALSE(store.groupContaining("k"));
    EXPECT_EQ(onDisk(), before);
    store.toggleFavorite("g1");
    EXPECT_TRUE(store.groupWithId("g1")->favorite);
    store.removeGroup("g2");
    EXPECT_EQ(ids(GroupStore(path()).groups()), QStringList({"g1"}));
}

TEST_F(GroupStoreTest, AdoptUngroupedPlacesEverySession)
{
    GroupStore store(path());
    store.add(local("shop", "/w/shop", {"s1"}));
    store.add(local("empty-fav", "/w/fav", {}, true));
    // s1 is already placed and s2 joins the group of its folder. n1 opens a group for "/w/new"
    // that n2 then shares. r1 has the same folder as shop but runs on a host, so it gets a remote
    // group instead.
    const bool changed = store.adoptUngrouped({session("s1", "/w/shop"), session("n1", "/w/new"),
                                               session("s2", "/w/shop"), session("n2", "/w/new"),
                                               session("r1", "/w/shop", QString("box"))});
    EXPECT_TRUE(changed);
    ASSERT_EQ(store.groups().size(), 4);
    EXPECT_EQ(store.groups()[0].sessionIds, QStringList({"s1", "s2"}));
    EXPECT_EQ(store.groups()[1].id, "empty-fav");  // an empty favourite survives pruning
    const Group& fresh = store.groups()[2];
    EXPECT_EQ(fresh.name, "new");
    EXPECT_EQ(fresh.sessionIds, QStringList({"n1", "n2"}));
    // Both groups added above use the first colour, so slot 1 is the first free one. The remote
    // group made after this takes slot 2.
    EXPECT_EQ(fresh.color, GroupStore::palette[1]);
    const Group& remote = store.groups()[3];
    EXPECT_EQ(remote.host, "box");
    EXPECT_EQ(remote.name, "box");
    EXPECT_EQ(remote.cwd, QDir::homePath());
    EXPECT_EQ(remote.color, GroupStore::palette[2]);
}

TEST_F(GroupStoreTest, AdoptUngroupedWritesOnlyOnChange)
{
    GroupStore store(path());
    store.add(local("g", "/g", {"a"}));
    const std::string before = onDisk();
    EXPECT_FALSE(store.adoptUngrouped({session("a", "/g")}));
    EXPECT_FALSE(store.adoptUngrouped({}));
    EXPECT_EQ(onDisk(), before);

    // An empty group that is no favourite, and so due for pruning.
    store.add(local("stale", "/stale"));
    EXPECT_FALSE(store.adoptUngrouped({}));  // an empty list prunes nothing
    EXPECT_EQ(store.groups().size(), 2);
    // The session is already in its group, so pruning "stale" is the change that makes this return
    // true and write.
    EXPECT_TRUE(store.adoptUngrouped({session("a", "/g")}));
    EXPECT_EQ(ids(store.groups()), QStringList({"g"}));
    EXPECT_EQ(ids(GroupStore(path()).groups()), QStringList({"g"}));
}

TEST_F(GroupStoreTest, NewerSchemaIsNeverOverwritten)
{
    const std::string newer = quenmar::test::fixture("jsonfile/envelope-v3.json");
    writeGroups(newer);
    quenmar::test::LogCapture log;
    GroupStore store(path());
    EXPECT_TRUE(store.readOnly());
    ASSERT_EQ(store.groups().size(), 2);
    store.add(local("g9", "/g9", {"x"}));
    store.moveSessions({"x"}, "g1");
    store.removeGroup("g2");
    store.adoptUngrouped({session("y", "/elsewhere")});
    // The count comes back to two: g9 is added and later pruned because x has left it, g2 is
    // removed, and "/elsewhere" gets a group of its own.
    EXPECT_EQ(store.groups().size(), 2);  // memory changes
    EXPECT_EQ(onDisk(), newer);
    // Each of the four changes tries to save and is refused with a log line.
    EXPECT_GE(log.count("groups.json hat eine neuere Schema-Version, wird nicht überschrieben"), 4);
    // A newer schema is reported in the log alone, not as an error of the store.
    EXPECT_FALSE(store.lastError());
}

TEST_F(GroupStoreTest, UnreadableFileIsNeverReplaced)
{
    // A link to itself cannot be opened, even by root.
    fs::create_directories(file().parent_path());
    // The relative target is resolved in the link's own folder, so it leads back to the link and
    // opening it fails.
    fs::create_symlink(file().filename(), file());
    GroupStore store(path());
    EXPECT_TRUE(store.readOnly());
    ASSERT_TRUE(store.lastError());
    EXPECT_TRUE(store.lastError()->contains("groups.json kann nicht gelesen werden"));
    store.add(local("g", "/g"));
    // A save that replaced the file would have left a regular one here, so the intact link proves
    // that none took place.
    EXPECT_EQ(fs::read_symlink(file()), file().filename());
}

TEST_F(GroupStoreTest, DamagedFileReportsThroughLastErrorAndSalvages)
{
    writeGroups(quenmar::test::fixture("jsonfile/one-bad-element.json"));
    GroupStore store(path());
    EXPECT_EQ(ids(store.groups()), QStringList({"g1", "g3"}));
    // The good entries are kept in order, and the message gives the number of bad ones and the
    // total.
    EXPECT_EQ(store.lastError(),
              QString("groups.json: 1 von 3 Einträgen kaputt, Rest übernommen, Original gesichert"));
}

TEST_F(GroupStoreTest, FailedWriteKeepsMemoryAndSetsLastError)
{
    // A regular file stands where the store's folder would have to be, so groups.json cannot be
    // created below it.
    quenmar::test::writeFile(home.dataFolder() / "blocker", "x");
    GroupStore store(QString::fromStdString((home.dataFolder() / "blocker" / "groups.json").string()));
    store.add(local("g", "/g"));
    EXPECT_EQ(store.groups().size(), 1);
    ASSERT_TRUE(store.lastError());
    EXPECT_TRUE(store.lastError()->startsWith("Speichern von groups.json fehlgeschlagen: "));
}

// A disk that fills up or turns read-only: the groups stay as they are in
// memory, the store says why it could not write, and writes them once it can.
TEST_F(GroupStoreTest, AFailedWriteStaysDueUntilItSucceeds)
{
    std::string whyNot;
    const auto disk = quenmar::test::SmallDisk::mount(home.dataFolder(), whyNot);
    // Where no such disk can be mounted the test is skipped with the reason, not failed.
    if (!disk)
        GTEST_SKIP() << whyNot;
    // Built after the mount, so that its file lies on the small disk.
    GroupStore store(path());
    store.add(local("g1", "/g1", {"a"}));
    const std::string before = onDisk();
    EXPECT_FALSE(store.saveState().due());

    disk->setReadOnly(true);
    store.add(local("g2", "/g2", {"b"}));
    // A second change while the first is still unsaved. Each attempt counts as a failure: one for
    // the add, one for this update and a third for the retry below.
    store.update(Group{"g2", "Zwei", "#89b4fa", "/g2", {"b"}, false, std::nullopt});
    EXPECT_EQ(ids(store.groups()), QStringList({"g1", "g2"}));
    EXPECT_EQ(store.saveState().failures(), 2u);
    ASSERT_TRUE(store.saveState().due());
    EXPECT_EQ(store.saveState().error()->message(),
              "Speichern von groups.json fehlgeschlagen: Datenträger ist schreibgeschützt");
    store.retrySave();
    EXPECT_EQ(store.saveState().failures(), 3u);
    EXPECT_EQ(onDisk(), before);

    disk->setReadOnly(false);
    store.retrySave();
    EXPECT_FALSE(store.saveState().due());
    // One successful retry brings both changes to disk, the added group and its new name and
    // colour, because the current state is written and not the one that failed first.
    const GroupStore reread(path());
    ASSERT_EQ(ids(reread.groups()), QStringList({"g1", "g2"}));
    EXPECT_EQ(reread.groups()[1].name, "Zwei");
    EXPECT_EQ(reread.groups()[1].color, "#89b4fa");
}

// A list far longer than anyone keeps by hand is placed in one pass over the
// sessions: half of them already in a group, the other half new, in a
// hundred folders and on three hosts.
TEST_F(GroupStoreTest, AdoptUngroupedTakesALongListInOnePass)
{
    constexpr int count = 120000;
    QList<Session> sessions;
    QStringList grouped;
    sessions.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("s%1").arg(i);
        // Even numbers, 60000 of them, are already in "old". Those ending in 1, 12000, go to hosts
        // by remainder of 3. The other 48000 spread over 40 folders, 1200 each.
        if (i % 2 == 0) {
            grouped.append(key);
            sessions.append(session(key, "/w/old"));
        } else if (i % 10 == 1) {
            sessions.append(session(key, "/w/x", QStringLiteral("host%1").arg(i % 3)));
        } else {
            sessions.append(session(key, QStringLiteral("/w/f%1").arg(i % 100)));
        }
    }
    GroupStore store(path());
    store.add(local("old", "/w/old", grouped));
    // Empty at the start, but its folder matches sessions of the list, so it is filled before
    // pruning could take it.
    store.add(local("f3", "/w/f3"));
    ASSERT_TRUE(store.adoptUngrouped(sessions));

    // The old group, the existing one of folder f3, 39 more folders (odd
    // numbers not ending in 1, less f3) and the three hosts, in the order
    // their first session came.
    ASSERT_EQ(store.groups().size(), 2 + 39 + 3);
    EXPECT_EQ(store.groups()[0].sessionIds.size(), count / 2);
    EXPECT_EQ(store.groups()[1].id, "f3");
    EXPECT_EQ(store.groups()[1].sessionIds.size(), count / 100);
    EXPECT_EQ(store.groups()[1].sessionIds.front(), "s3");
    qsizetype placed = 0;
    QSet<QString> colours;
    for (const Group& group : store.groups()) {
        placed += group.sessionIds.size();
        colours.insert(group.color);
    }
    EXPECT_EQ(placed, count);
    // With 44 groups and 14 colours, each colour has to be in use and repeats are expected.
    EXPECT_EQ(colours.size(), qsizetype(GroupStore::palette.size()));
    // s1 leaves remainder 1 and opens host1. s11 goes to host2 and s21 to host0, so s31 is the
    // next one for host1.
    EXPECT_EQ(store.groups()[2].host, "host1");
    EXPECT_EQ(store.groups()[2].sessionIds.mid(0, 2), QStringList({"s1", "s31"}));
    EXPECT_EQ(store.groups()[3].cwd, "/w/f5");
    EXPECT_EQ(store.groups()[3].sessionIds.front(), "s5");
    // After host1 come the folders of s5, s7 and s9, at positions 3 to 5, and then s11 opens
    // host2.
    EXPECT_EQ(store.groups()[6].host, "host2");
    // A second pass over the same list finds each session placed and no group to prune, so it
    // reports no change.
    EXPECT_FALSE(store.adoptUngrouped(sessions));
    EXPECT_EQ(GroupStore(path()).groups(), store.groups());
}

}  // namespace
