/*
 * Checks how lists of groups are loaded from and saved to JSON files, above all that no original
 * is lost when a file is damaged, too new, unreadable or not a regular file. Each test prepares a
 * path in a temporary home, calls load or save with a schema version, and compares the items, the
 * messages given to the callback and what is left on disk. Load has three ways out: it takes the
 * items, it protects the file by marking the result read-only, or it moves the file to a
 * quarantine name and leaves the path free. Save replaces the file as a whole or reports an error
 * and leaves the old content in place.
 */
#include "model/Group.h"
#include "model/JSONFile.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/SmallDisk.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "support/QtPrint.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

using quenmar::Group;
using quenmar::JSONFile;
namespace fs = std::filesystem;

namespace {

QString qpath(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

struct LoadCase {
    const char* fixture;
    QStringList ids;          // ids of the loaded groups
    // True where the file has a newer version than the 1 passed to load, so that this program does
    // not overwrite a format it does not fully know.
    bool readOnly;
    const char* message;      // expected message, "" for none
    // True means that the original path is empty afterwards and the quarantine file holds the same
    // bytes. It does not go together with readOnly in these cases: a protected file stays where it
    // is.
    bool movedAside;
};

// GoogleTest finds this overload through the argument's type and prints the fixture name for a
// failed case instead of the raw bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* out)
{
    *out << c.fixture;
}

class JSONFileLoad : public ::testing::TestWithParam<LoadCase> {
protected:
    quenmar::test::TempHome home;
};

TEST_P(JSONFileLoad, Outcome)
{
    const auto& c = GetParam();
    const fs::path file = home.dataFolder() / "groups.json";
    // Kept so that the quarantined file can be compared byte for byte, which would expose a file
    // that was parsed and written out again.
    const std::string original = quenmar::test::fixture(std::string("jsonfile/") + c.fixture);
    quenmar::test::writeFile(file, original);

    QStringList messages;
    auto loaded = JSONFile::load<Group>(qpath(file), 1, [&](const QString& m) { messages << m; });

    QStringList ids;
    for (const Group& g : loaded.items)
        ids << g.id;
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(loaded.readOnly(), c.readOnly);
    // Looks at the first character, so an empty text means that no message may arrive at all.
    // Otherwise exactly one is expected.
    if (*c.message) {
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
    } else {
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    }
    // Without a number this is the first quarantine name of the day, the right one here because
    // each case has a new home and loads once.
    const fs::path aside = JSONFile::quarantinePath(qpath(file)).toStdString();
    EXPECT_EQ(fs::exists(aside), c.movedAside);
    // The file is moved and not copied: when it is set aside, nothing remains under the old name.
    EXPECT_EQ(fs::exists(file), !c.movedAside);
    if (c.movedAside) {
        EXPECT_EQ(quenmar::test::readFile(aside), original);
    }
}

const char* broken = "groups.json ist kaputt, Original gesichert, Datei beginnt leer";

// The cases differ in what outweighs what. A newer version wins over damage: two of three entries
// fail in envelope-v2-one-bad, yet the file stays in place as read-only. Damaged entries are
// counted one by one, so g1 and g3 survive around a bad neighbour. The shape counts as well:
// items-without-version loses 0 of 1 entries and is still set aside. Where no list can be found at
// all, the shared message is used.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, JSONFileLoad,
    ::testing::Values(
        LoadCase{"bare.json", {"g1", "g2"}, false, "", false},
        LoadCase{"empty-array.json", {}, false, "", false},
        LoadCase{"envelope-v1.json", {"g1"}, false, "", false},
        LoadCase{"envelope-v3.json", {"g1", "g2"}, true, "", false},
        // A newer format is left alone even where this version cannot read it.
        LoadCase{"envelope-v2-one-bad.json", {"g1"}, true,
                 "groups.json hat eine neuere Schema-Version: 2 von 3 Einträgen hier nicht lesbar, Datei bleibt "
                 "unverändert",
                 false},
        LoadCase{"envelope-v2-no-items.json", {}, true, "", false},
        LoadCase{"one-bad-element.json", {"g1", "g3"}, false,
                 "groups.json: 1 von 3 Einträgen kaputt, Rest übernommen, Original gesichert", true},
        LoadCase{"all-bad.json", {}, false,
                 "groups.json: 4 von 4 Einträgen kaputt, Rest übernommen, Original gesichert", true},
        LoadCase{"items-without-version.json", {"g1"}, false,
                 "groups.json: 0 von 1 Einträgen kaputt, Rest übernommen, Original gesichert", true},
        LoadCase{"empty-items.json", {}, false, broken, true},
        LoadCase{"empty-object.json", {}, false, broken, true},
        LoadCase{"number.json", {}, false, broken, true},
        LoadCase{"string.json", {}, false, broken, true},
        LoadCase{"garbage.json", {}, false, broken, true}));

TEST(JSONFile, MissingFileLoadsEmptyAndCreatesNothing)
{
    quenmar::test::TempHome home;
    QStringList messages;
    auto loaded = JSONFile::load<Group>(qpath(home.dataFolder() / "groups.json"), 1,
                                        [&](const QString& m) { messages << m; });
    EXPECT_TRUE(loaded.items.isEmpty());
    EXPECT_FALSE(loaded.readOnly());
    EXPECT_TRUE(messages.isEmpty());
    // Not even the folder may appear, since loading must have no effect on the disk when there is
    // nothing to read.
    EXPECT_FALSE(fs::exists(home.dataFolder()));
}

TEST(JSONFile, UnreadableFileIsReportedAndProtected)
{
    quenmar::test::TempHome home;
    // A link to itself cannot be opened, even by root.
    const fs::path file = home.dataFolder() / "groups.json";
    fs::create_directories(home.dataFolder());
    // The target is relative and so resolves within the same folder, back to the link itself.
    // Opening it fails with a loop error, which is different from a missing file and must not be
    // taken for an empty list.
    fs::create_symlink("groups.json", file);
    QStringList messages;
    auto loaded = JSONFile::load<Group>(qpath(file), 1, [&](const QString& m) { messages << m; });
    EXPECT_TRUE(loaded.items.isEmpty());
    EXPECT_EQ(loaded.protection, JSONFile::Protection::unreadable);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "groups.json kann nicht gelesen werden, Datei bleibt unverändert");
    // The link is still there with its old target, so the file was neither moved aside nor
    // replaced.
    EXPECT_EQ(fs::read_symlink(file), "groups.json");
}

TEST(JSONFile, UnreadableForLackOfPermission)
{
    // Permission bits do not stop root from reading, so the load would succeed and the test would
    // fail for no good reason.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    quenmar::test::TempHome home;
    const fs::path file = home.dataFolder() / "groups.json";
    quenmar::test::writeFile(file, quenmar::test::fixture("jsonfile/bare.json"));
    chmod(file.c_str(), 0);
    // The message callback may be left out; the state is then known from the result alone.
    auto loaded = JSONFile::load<Group>(qpath(file), 1);
    EXPECT_EQ(loaded.protection, JSONFile::Protection::unreadable);
}

TEST(JSONFile, EverySameDayQuarantineKeepsItsOriginal)
{
    quenmar::test::TempHome home;
    const fs::path file = home.dataFolder() / "groups.json";
    const std::vector<std::string> damages{"first damage", "second damage", "third damage"};
    // Each round damages the same path again. The load moves the file away, which frees the name
    // for the next write, and has to find a new quarantine name each time.
    for (const std::string& damage : damages) {
        quenmar::test::writeFile(file, damage);
        JSONFile::load<Group>(qpath(file), 1);
    }

    // Quarantine names carry the day in UTC, so the local date would give a wrong name for part of
    // the day.
    const QString day = QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd");
    const std::vector<std::string> names{"groups.corrupt-" + day.toStdString() + ".json",
                                         "groups.corrupt-" + day.toStdString() + "-2.json",
                                         "groups.corrupt-" + day.toStdString() + "-3.json"};
    int corrupt = 0;
    // Counting the folder's entries catches surplus copies that a check of the three expected
    // names would miss.
    for (const auto& entry : fs::directory_iterator(home.dataFolder()))
        corrupt += entry.path().filename().string().starts_with("groups.corrupt-") ? 1 : 0;
    EXPECT_EQ(corrupt, 3);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(quenmar::test::readFile(home.dataFolder() / names[i]), damages[i]) << names[i];
    // The first file of a day has no number and the second ends in "-2", so number 2 belongs to
    // names[1].
    EXPECT_EQ(QFileInfo(JSONFile::quarantinePath(qpath(file), 2)).fileName().toStdString(), names[1]);
    // After a salvage a restart finds no file and starts empty.
    EXPECT_TRUE(JSONFile::load<Group>(qpath(file), 1).items.isEmpty());
}

Group group(const QString& id)
{
    // Everything is derived from the id, so two calls with the same id give equal groups and a
    // loaded list can be compared with a newly built one.
    return Group{id, "name " + id, "#fab387", "/w/" + id, {"k" + id}, false, std::nullopt};
}

// One kind of object that can never be read as a list, with the way to create it and the words
// expected in the message.
struct Unusable {
    // Also becomes the end of the test's name, where GoogleTest accepts letters, digits and
    // underscores but no spaces.
    const char* name;
    // Called with a path that does not exist yet, in a folder that does.
    std::function<void(const fs::path&)> make;
    const char* reason;
};
void PrintTo(const Unusable& c, std::ostream* out) { *out << c.name; }

class JSONFileUnusable : public ::testing::TestWithParam<Unusable> {
protected:
    quenmar::test::TempHome home;
};

// A FIFO held the start for good, /dev/zero took all memory. What can never
// be read as the list is set aside whole; the list starts empty and is
// written anew.
TEST_P(JSONFileUnusable, IsSetAsideWholeAndTheListStartsEmpty)
{
    const fs::path file = home.dataFolder() / "groups.json";
    fs::create_directories(home.dataFolder());
    GetParam().make(file);
    struct stat before {};
    // lstat looks at the link itself and not at its target, which matters for the link to
    // /dev/zero. It also stops the test if make created nothing, since the results of calls such
    // as mkfifo are not checked there.
    ASSERT_EQ(::lstat(file.c_str(), &before), 0);

    QStringList messages;
    auto loaded = JSONFile::load<Group>(qpath(file), 1, [&](const QString& m) { messages << m; });
    EXPECT_TRUE(loaded.items.isEmpty());
    EXPECT_FALSE(loaded.readOnly());
    const fs::path aside = JSONFile::quarantinePath(qpath(file)).toStdString();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QString("groups.json ist unbrauchbar (%1), Original liegt jetzt als %2 daneben, Datei "
                                   "beginnt leer")
                               .arg(GetParam().reason, QString::fromStdString(aside.filename().string())));
    struct stat after {};
    ASSERT_EQ(::lstat(aside.c_str(), &after), 0);
    // The same inode shows that the object was renamed. A copy would have to read it, which blocks
    // on a FIFO and never ends on /dev/zero.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);

    // The path is free again and the result is not read-only, so the next save must work like the
    // first one for a new list.
    ASSERT_TRUE(JSONFile::save(QList<Group>{group("a")}, qpath(file), 1));
    EXPECT_EQ(JSONFile::load<Group>(qpath(file), 1).items, QList<Group>{group("a")});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, JSONFileUnusable,
    ::testing::Values(
        Unusable{"Folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "keine gewöhnliche Datei"},
        Unusable{"Fifo", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }, "keine gewöhnliche Datei"},
        Unusable{"DevZero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "keine gewöhnliche Datei"},
        Unusable{"Huge",
                 [](const fs::path& p) {
                     quenmar::test::writeFile(p, "[");
                     // Extending the file sets its size without writing the content, so the test
                     // stays quick and needs little space where the file system supports holes.
                     // One byte over the limit is the smallest size that must be refused.
                     fs::resize_file(p, JSONFile::sizeLimit + 1);
                 },
                 "größer als 128 MiB"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JSONFile, SavesBareArrayPrettyWithSortedKeys)
{
    quenmar::test::TempHome home;
    const fs::path file = home.dataFolder() / "nested" / "groups.json";  // folder created on save
    // Schema 1 is written as a bare array, without an envelope that names the version.
    JSONFile::save(QList<Group>{group("b")}, qpath(file), 1);
    const std::string text = quenmar::test::readFile(file);
    EXPECT_EQ(text.front(), '[');
    EXPECT_NE(text.find('\n'), std::string::npos);
    // The quotes belong to the search text: they keep the key "name" from matching the value "name
    // b", and "id" from matching inside "sessionIds".
    const auto pos = [&](const char* key) { return text.find(key); };
    EXPECT_LT(pos("\"color\""), pos("\"cwd\""));
    EXPECT_LT(pos("\"cwd\""), pos("\"favorite\""));
    EXPECT_LT(pos("\"id\""), pos("\"name\""));
    EXPECT_LT(pos("\"name\""), pos("\"sessionIds\""));
    // A group without a host has no such key in the text, not even one set to null.
    EXPECT_EQ(pos("\"host\""), std::string::npos);
    EXPECT_EQ(JSONFile::load<Group>(qpath(file), 1).items, QList<Group>{group("b")});
}

TEST(JSONFile, EnvelopeFromSchemaTwoWithItemsBeforeVersion)
{
    quenmar::test::TempHome home;
    const fs::path file = home.dataFolder() / "groups.json";
    // From schema 2 on the array is wrapped in an object that carries the version, which is what
    // lets an older reader recognise a newer file.
    JSONFile::save(QList<Group>{group("a")}, qpath(file), 2);
    const std::string text = quenmar::test::readFile(file);
    EXPECT_EQ(text.front(), '{');
    EXPECT_LT(text.find("\"items\""), text.find("\"version\""));
    auto loaded = JSONFile::load<Group>(qpath(file), 2);
    EXPECT_EQ(loaded.items.size(), 1);
    EXPECT_FALSE(loaded.readOnly());
    // The same file is writable for a reader of schema 2 and read-only for one of schema 1.
    EXPECT_TRUE(JSONFile::load<Group>(qpath(file), 1).readOnly());
}

TEST(JSONFile, EnvelopeOfOwnVersionIsRewrittenAsBareArray)
{
    quenmar::test::TempHome home;
    const fs::path file = home.dataFolder() / "groups.json";
    quenmar::test::writeFile(file, quenmar::test::fixture("jsonfile/envelope-v1.json"));
    auto loaded = JSONFile::load<Group>(qpath(file), 1);
    // An envelope with version 1 is accepted on load, but the form written depends on the schema
    // number passed to save and not on the form that was read.
    JSONFile::save(loaded.items, qpath(file), 1);
    EXPECT_EQ(quenmar::test::readFile(file).front(), '[');
}

TEST(JSONFile, SaveFailureIsReportedAndKeepsThePreviousFile)
{
    quenmar::test::TempHome home;
    // The folder cannot be created: a plain file stands where it should be.
    quenmar::test::writeFile(home.dataFolder() / "blocker", "x");
    QStringList messages;
    // The path leads through a plain file, so neither the folder nor the list can be created. This
    // fails for root too, unlike a folder without write permission.
    JSONFile::save(QList<Group>{group("a")}, qpath(home.dataFolder() / "blocker" / "groups.json"), 1,
                   [&](const QString& m) { messages << m; });
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Speichern von groups.json fehlgeschlagen: ")) << messages[0].toStdString();
    // The text must go on after the fixed beginning, so that the user also learns the cause. The
    // cause itself is not compared here.
    EXPECT_GT(messages[0].size(), QString("Speichern von groups.json fehlgeschlagen: ").size());
    EXPECT_EQ(quenmar::test::readFile(home.dataFolder() / "blocker"), "x");
}

// The list files hold titles, prompts and folders: for their owner only,
// in a folder only the owner may enter.
TEST(JSONFile, WritesForItsOwnerOnly)
{
    quenmar::test::TempHome home;
    const fs::path file = home.dataFolder() / "sessions.json";
    ASSERT_TRUE(JSONFile::save(QList<Group>{group("a")}, qpath(file), 1));
    struct stat info {};
    ASSERT_EQ(::stat(home.dataFolder().c_str(), &info), 0);
    // The mask cuts off the file type and leaves the permission bits, so the comparison is exact:
    // a single bit for group or others fails the test.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A file someone made readable for all is replaced by one that is not.
    ::chmod(file.c_str(), 0644);
    ASSERT_TRUE(JSONFile::save(QList<Group>{group("b")}, qpath(file), 1));
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A full disk once emptied the list it should have replaced.
TEST(JSONFile, AFullDiskKeepsTheListWholeAndSaysWhy)
{
    quenmar::test::TempHome home;
    std::string whyNot;
    const auto disk = quenmar::test::SmallDisk::mount(home.dataFolder(), whyNot);
    // Mounting may not be possible on every machine; the test is then skipped with the reason
    // given.
    if (!disk)
        GTEST_SKIP() << whyNot;
    const fs::path file = home.dataFolder() / "groups.json";
    // The first list must be on the disk before it is filled, or there would be no previous file
    // to keep.
    ASSERT_TRUE(JSONFile::save(QList<Group>{group("a"), group("b")}, qpath(file), 1));
    const std::string before = quenmar::test::readFile(file);
    disk->fill();

    QStringList messages;
    const auto saved = JSONFile::save(QList<Group>{group("a"), group("b"), group("c")}, qpath(file), 1,
                                      [&](const QString& m) { messages << m; });
    // The error may be read just when the save has failed, so the test has to stop here if it
    // succeeded.
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message(), "Speichern von groups.json fehlgeschlagen: kein Platz mehr auf dem Datenträger");
    // The callback and the returned error carry the same text, so a caller may use either one.
    EXPECT_EQ(messages, QStringList{saved.error().message()});
    // Comparing the bytes rules out a list that was cut short or emptied, and the load after it
    // shows that two groups, not three, are still readable.
    EXPECT_EQ(quenmar::test::readFile(file), before);
    EXPECT_EQ(JSONFile::load<Group>(qpath(file), 1).items.size(), 2);
}

TEST(JSONFile, MessagesGoToTheLog)
{
    quenmar::test::TempHome home;
    quenmar::test::LogCapture log;
    // The handler is empty, so the log is the one place where the message can arrive. Reporting
    // must cope with that, as load and save may be called without a callback.
    JSONFile::reportError("eine Meldung", {});
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines()[0].category, "de.ostrel.quenmar.jsonfile");
    EXPECT_EQ(log.lines()[0].message, "eine Meldung");
    EXPECT_EQ(log.lines()[0].type, QtCriticalMsg);
}

}  // namespace
