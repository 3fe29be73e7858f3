// The listing, session and group commands against the real registry, group
// store and attach manager.
#include "ControlRig.h"
#include "model/SSHConfig.h"

#include "support/BackgroundProcess.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/PeakMemory.h"
#include "support/QtPrint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>

using quenmar::ControlResponse;
using quenmar::test::ControlRig;
using quenmar::test::Ran;

namespace {

// The keys differ from their first character on, so the eight characters a listing shows, or a
// shorter prefix given to -t, identify one session.
const QString keyA = u"aaaaaaaa-0000-4000-8000-00000000000a"_qs;
const QString keyB = u"bbbbbbbb-0000-4000-8000-00000000000b"_qs;
const QString keyC = u"cccccccc-0000-4000-8000-00000000000c"_qs;
const QString keyD = u"dddddddd-0000-4000-8000-00000000000d"_qs;
const QString keyE = u"eeeeeeee-0000-4000-8000-00000000000e"_qs;

// Uses EXPECT because ASSERT cannot leave a function that returns a value. A failed command is
// reported with its error text, and the caller's comparison still runs on whatever was printed.
std::string out(const ControlResponse& response)
{
    EXPECT_EQ(response.status, 0) << response.standardError;
    return response.standardOutput;
}

// A waiting and shown, B working and focused, C ended by itself (its folder
// is gone), D never started, E in no group. A is in two groups; "Leer" is
// empty and "Zwei" lists an id no session has.
class Listing : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.addSession(keyA, u"Alpha"_qs);
        rig.addSession(keyB, u"Beta"_qs);
        rig.addSession(keyC, u"Gamma"_qs, u"/nirgends/gamma"_qs);
        rig.addSession(keyD, u"Delta"_qs);
        rig.addSession(keyE, u"Epsilon"_qs);
        rig.addGroup(u"11111111-eins"_qs, u"Eins"_qs, {keyA, keyB, keyC}, true);
        // The listing must pass over the unknown id in the middle and keep the others in the
        // group's own order, D before A.
        rig.addGroup(u"22222222-zwei"_qs, u"Zwei"_qs, {keyD, u"ffffffff-gone"_qs, keyA});
        rig.addGroup(u"33333333-leer"_qs, u"Leer"_qs, {});
        rig.start(keyA);
        rig.start(keyB);
        // Goes straight to the attach manager, as C's folder does not exist and no running shell
        // can be expected from it. The listings below show the session as "ended", unlike D, which
        // is "stopped".
        rig.attach->startAgentSession(*rig.find(keyC));
        rig.registry->applyReportedStatus(keyA, u"waiting"_qs);
        // "working" is the word a session reports; both listings show it as "running".
        rig.registry->applyReportedStatus(keyB, u"working"_qs);
        // B is selected and focused at once. Its text row carries only the star of the focus,
        // while A, selected alone, gets the plus.
        rig.host->selectedKeys = {keyA, keyB};
        rig.host->focusedKey = keyB;
        rig.host->layoutMode = quenmar::LayoutMode::spiral;
    }

    ControlRig rig;
};

TEST_F(Listing, TextMarksFocusAndTilesAndPadsTheStatus)
{
    const std::string project = rig.project().string();
    // The status is padded to ten columns: "waiting" is followed by three spaces, "ended" by five.
    // A group row holds the first eight characters of the id, the name, a star for a favourite,
    // and the folder. E is in no group and gets no row.
    EXPECT_EQ(out(rig.ask({u"ls"_qs})), "11111111  Eins ★  " + project + "\n"
                                        "  + aaaaaaaa  waiting   Alpha\n"
                                        "  * bbbbbbbb  running   Beta\n"
                                        "    cccccccc  ended     Gamma\n"
                                        "22222222  Zwei  " + project + "\n"
                                        "    dddddddd  stopped   Delta\n"
                                        "  + aaaaaaaa  waiting   Alpha\n"
                                        "33333333  Leer  " + project + "\n");
}

TEST_F(Listing, JsonIsPrettySortedAndLeavesOutWhatIsAbsent)
{
    const QString project = rig.text(rig.project());
    const std::string text = out(rig.ask({u"ls"_qs, u"--json"_qs}));
    const QJsonObject listed = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    // Status and running are separate facts: A is "waiting" and running at once, while C and D
    // have ended or stopped and are neither running nor shown.
    const auto session = [&](const QString& key, const QString& title, const char* status, bool running, bool shown,
                             bool focused, const QString& cwd) {
        return QJsonObject{{"key", key},       {"sessionId", key}, {"title", title},     {"cwd", cwd},
                           {"status", status}, {"running", running}, {"shown", shown}, {"focused", focused}};
    };
    // A is in two groups, so the same object is expected in both places.
    const QJsonObject alpha = session(keyA, u"Alpha"_qs, "waiting", true, true, false, project);
    const QJsonObject expected{
        {"layout", "spiral"},
        {"focused", keyB},
        {"groups",
         QJsonArray{QJsonObject{{"id", "11111111-eins"}, {"name", "Eins"}, {"color", "#89b4fa"}, {"cwd", project},
                                {"favorite", true},
                                {"sessions", QJsonArray{alpha,
                                                        session(keyB, u"Beta"_qs, "running", true, true, true, project),
                                                        session(keyC, u"Gamma"_qs, "ended", false, false, false,
                                                                u"/nirgends/gamma"_qs)}}},
                    QJsonObject{{"id", "22222222-zwei"}, {"name", "Zwei"}, {"color", "#89b4fa"}, {"cwd", project},
                                {"favorite", false},
                                {"sessions", QJsonArray{session(keyD, u"Delta"_qs, "stopped", false, false, false,
                                                                project),
                                                        alpha}}},
                    QJsonObject{{"id", "33333333-leer"}, {"name", "Leer"}, {"color", "#89b4fa"}, {"cwd", project},
                                {"favorite", false}, {"sessions", QJsonArray{}}}}}};
    // Comparing objects ignores spacing and the order of keys, so the text itself is checked
    // afterwards. Output that does not parse becomes an empty object and fails here.
    EXPECT_EQ(listed, expected);
    // One member a line, keys in order, slashes as they are.
    EXPECT_NE(text.find("\n    \"focused\": \"" + keyB.toStdString() + "\",\n    \"groups\": ["), std::string::npos)
        << text;
    // JSON also permits a slash written as \/, which parses to the same value; only the raw text
    // shows that it was left alone.
    EXPECT_NE(text.find("\"cwd\": \"/nirgends/gamma\""), std::string::npos);
    EXPECT_EQ(text.find("branch"), std::string::npos);
    // Together with the next check this asks for exactly one newline at the end.
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text[text.size() - 2], '\n');

    rig.host->focusedKey.reset();
    // The searched text ends in the quote that opens a string. It therefore matches only the
    // top-level key of the focused session, not the true or false each session carries under the
    // same name.
    EXPECT_EQ(out(rig.ask({u"ls"_qs, u"--json"_qs})).find("\"focused\": \""), std::string::npos);
}

// A title is anybody's text: it must neither act on the caller's terminal
// nor start a listing row of its own.
TEST_F(Listing, ControlCharactersInNamesAreShownNotSent)
{
    // The literal is split after \x07, \x9b and \xae because a hex escape takes every hex digit
    // that follows, and "A", "2" and "f" are such digits. Besides the escape character and the
    // newline it holds U+009B, which some terminals take as the start of a control sequence, and
    // U+202E, which reverses the direction of text.
    const QString hostile =
        QString::fromUtf8("\x1b]52;c;QUJD\x07" "Alpha\n  * ffffffff  running   Falsch\xc2\x9b" "2J\xe2\x80\xae" "fdp.exe");
    ASSERT_EQ(rig.ask({u"rename"_qs, u"-t"_qs, keyA, hostile}).status, 0);
    const std::string text = out(rig.ask({u"ls"_qs}));
    // Each control character comes out as a visible escape, so the faked row stays inside A's own
    // row as plain text.
    EXPECT_NE(text.find("  + aaaaaaaa  waiting   \\e]52;c;QUJD\\aAlpha\\n  * ffffffff  running   Falsch\\x9b2J\\u202efdp.exe\n"),
              std::string::npos)
        << text;
    // Three group rows and five session rows, as many as with harmless titles. A is listed twice,
    // so a newline let through would have made ten.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);

    const std::string json = out(rig.ask({u"ls"_qs, u"--json"_qs}));
    EXPECT_EQ(json.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(json.find("\xe2\x80\xae"), std::string::npos);
    const QJsonObject listed = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    // JSON escapes the same characters but loses nothing: parsing gives the exact title back,
    // which the text listing does not promise.
    EXPECT_EQ(listed["groups"][0]["sessions"][0]["title"].toString(), hostile);
}

TEST(SshHosts, ConfiguredHostsFollowIncludesOnce)
{
    ControlRig rig;
    // A home without an ssh configuration is no failure: the answer is empty with status 0.
    EXPECT_EQ(rig.ask({u"ssh-hosts"_qs}), (ControlResponse{0, "", ""}));
    const auto ssh = rig.home.home() / ".ssh";
    // Wildcard and negated patterns are dropped, keywords match in any case, and an equals sign
    // may replace the space. Names are compared with case, so Foo and foo both stay, but the
    // second Foo goes. A # after a host does not start a comment: it and the word behind it count
    // as hosts.
    quenmar::test::writeFile(ssh / "config", "Host web-1 web-2 *.internal !bastion\n"
                                             "Include config.d/*\n"
                                             "host Foo\n"
                                             "  Host foo Foo\n"
                                             "Host a # comment\n"
                                             "Match user x\n"
                                             "\tHost=matched\n"
                                             "Include ~/extra/hosts /nirgends/*.conf\n");
    // Written before 10-b on purpose: the expected order has b1 ahead of c1, so the matches of a
    // pattern are read by name, not by age.
    quenmar::test::writeFile(ssh / "config.d/20-c", "Host c1\n");
    // "Include config" leads back to the file being read and must neither loop nor repeat hosts.
    // "Include inner" is found in ~/.ssh, not beside this file in config.d.
    quenmar::test::writeFile(ssh / "config.d/10-b", "Host = b1\nInclude config\nInclude inner\n");
    // b1 is already known from 10-b, so only inner1 is new.
    quenmar::test::writeFile(ssh / "inner", "HOST inner1 b1\n");
    quenmar::test::writeFile(rig.home.home() / "extra/hosts", "Host extra1\n");
    rig.settings->setValue(u"remote.recent"_qs, QStringList{u"r1"_qs, u"web-1"_qs});

    // Included hosts stand where the Include line is: b1, inner1 and c1 come after web-2 and
    // before Foo. The recent hosts are missing here and appear only in the JSON.
    EXPECT_EQ(out(rig.ask({u"ssh-hosts"_qs})), "web-1\nweb-2\nb1\ninner1\nc1\nFoo\nfoo\na\n#\ncomment\nmatched\nextra1\n");
    // web-1 is in both lists; being configured does not take a host out of the recent ones.
    EXPECT_EQ(out(rig.ask({u"ssh-hosts"_qs, u"--json"_qs})),
              R"({"hosts":["web-1","web-2","b1","inner1","c1","Foo","foo","a","#","comment","matched","extra1"],)"
              R"("recent":["r1","web-1"]})" "\n");
}

// A chain of includes ends at ssh's own depth, a folder of them at a number
// of files; what lies beyond is left unread.
TEST(SshHosts, IncludesEndAtTheirBounds)
{
    ControlRig rig;
    const auto ssh = rig.home.home() / ".ssh";
    std::string deep = "Host h0\nInclude chain/1\n";
    quenmar::test::writeFile(ssh / "deep", deep);
    std::string expected = "h0\n";
    // Twenty links are written, but only includeDepth of them are expected. h0 comes from the
    // starting file, which does not count as a level.
    for (int level = 1; level <= 20; ++level) {
        quenmar::test::writeFile(ssh / "chain" / std::to_string(level),
                                 "Host h" + std::to_string(level) + "\nInclude chain/" + std::to_string(level + 1) + "\n");
        if (level <= quenmar::SSHConfigLimits::includeDepth)
            expected += "h" + std::to_string(level) + "\n";
    }
    rig.dispatcher->sshConfigPath = rig.text(ssh / "deep");
    EXPECT_EQ(out(rig.ask({u"ssh-hosts"_qs})), expected);

    quenmar::test::writeFile(ssh / "wide", "Include many/*\n");
    expected.clear();
    for (int i = 0; i < 300; ++i) {
        // Room for "m", three digits and the terminating null. The zero padding makes the order by
        // name equal the order by number, so the files that are read are the first ones; unpadded,
        // m10 would come before m2.
        char name[8];
        std::snprintf(name, sizeof name, "m%03d", i);
        quenmar::test::writeFile(ssh / "many" / name, std::string("Host ") + name + "\n");
        // One less than the bound, because the file "wide" itself counts as the first file read.
        if (i < quenmar::SSHConfigLimits::files - 1)
            expected += std::string(name) + "\n";
    }
    rig.dispatcher->sshConfigPath = rig.text(ssh / "wide");
    EXPECT_EQ(out(rig.ask({u"ssh-hosts"_qs})), expected);
}

// Configurations within the limits of each file that once took half a
// minute, gigabytes or no end at all. Each is cut where the whole reading
// reaches its bound, quickly and small, and the log says which bound cut it.
struct LargeConfig {
    const char* name;
    // Writes the configuration below ~/.ssh.
    std::function<void(const std::filesystem::path& ssh)> make;
    // Exact number of hosts in the answer, so a cut that comes too early fails as well as one that
    // comes too late.
    int hosts;
    // Part of the log message that names the bound. It keeps a row from passing because some other
    // limit happened to stop the reading.
    const char* cutBy;
    std::chrono::milliseconds within;
};
void PrintTo(const LargeConfig& c, std::ostream* out) { *out << c.name; }

class LargeSshConfig : public ::testing::TestWithParam<LargeConfig> {};

TEST_P(LargeSshConfig, IsCutAtTheBoundOfTheWholeQuicklyAndSmall)
{
    ControlRig rig;
    const auto ssh = rig.home.home() / ".ssh";
    // The files are made before the log capture, the memory measurement and the clock start, so
    // that only the request itself is counted.
    GetParam().make(ssh);
    quenmar::test::LogCapture log;
    const quenmar::test::PeakMemory memory;
    const auto began = std::chrono::steady_clock::now();
    const ControlResponse answer = rig.ask({u"ssh-hosts"_qs});
    const auto took = std::chrono::steady_clock::now() - began;
    // Printed on success too. The rise is in bytes, and shifting it by 20 gives MiB.
    std::cout << GetParam().name << ": " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
              << " ms, " << (memory.rise() >> 20) << " MiB\n";
    const std::string hosts = out(answer);
    EXPECT_EQ(std::count(hosts.begin(), hosts.end(), '\n'), GetParam().hosts);
    EXPECT_LT(took, GetParam().within);
    // 100 << 20 is 104,857,600 bytes, that is 100 MiB.
    EXPECT_LT(memory.rise(), 100 << 20);
    // Exactly one message: the bound is reported for the reading as a whole and not again for
    // every file or pattern after it. The lambda that joins the log lines runs only if the check
    // fails.
    EXPECT_EQ(log.count(QString::fromUtf8(GetParam().cutBy)), 1) << qPrintable([&] {
        QStringList lines;
        for (const auto& line : log.lines())
            lines.append(line.message);
        return lines.join(u'\n');
    }());
}

INSTANTIATE_TEST_SUITE_P(
    Configs, LargeSshConfig,
    ::testing::Values(
        LargeConfig{"OneMebibyteOfHosts",
                    [](const std::filesystem::path& ssh) {
                        quenmar::test::writeFile(ssh / "config", "Include w/*\n");
                        // All hosts sit in a single included file, so neither the depth nor the
                        // number of files can end the reading before the host bound does.
                        quenmar::test::writeFile(ssh / "w/hosts", quenmar::test::sshHostLines(185'600));
                    },
                    quenmar::SSHConfigLimits::hosts, "gekürzt: mehr als 10000 Hosts", std::chrono::seconds(1)},
        // Each a host and then a hole: read as it stands, it would be 256 MiB.
        LargeConfig{"ManyMebibyteIncludes",
                    [](const std::filesystem::path& ssh) {
                        quenmar::test::writeFile(ssh / "config", "Include many/*\n");
                        for (int i = 0; i < 256; ++i) {
                            const auto file = ssh / "many" / ("m" + std::to_string(1000 + i));
                            quenmar::test::writeFile(file, "Host h" + std::to_string(i) + "\n");
                            // Extends the file with zero bytes that take up hardly any disk space
                            // on most file systems. Four files make 4,000,000 bytes, below the
                            // 4,194,304 of 4 MiB, and a fifth would go beyond, hence the four
                            // hosts expected.
                            std::filesystem::resize_file(file, 1'000'000);
                        }
                    },
                    4, "gekürzt: mehr als 4 MiB in allen Dateien zusammen", std::chrono::seconds(2)},
        LargeConfig{"DeepGlob",
                    [](const std::filesystem::path& ssh) {
                        // The pattern has eight wildcard levels where four are allowed. Only that
                        // Include is skipped; the hosts before and after it make the two expected.
                        quenmar::test::writeFile(ssh / "config", "Host vorher\nInclude /*/*/*/*/*/*/*/*\nHost nachher\n");
                    },
                    2, "übergangen: mehr als 4 Ebenen mit Platzhaltern", std::chrono::seconds(2)},
        LargeConfig{"WideGlob",
                    [](const std::filesystem::path& ssh) {
                        // The pattern stops short, the reading goes on after it.
                        quenmar::test::writeFile(ssh / "config", "Include wide/*/x*\nHost nachher\n");
                        // A hundred folders with a hundred files each are 10,100 entries to look
                        // through, just over the bound of 10,000. The files are named by number,
                        // so x* matches none of them and the single host comes from the line after
                        // the Include.
                        for (int folder = 0; folder < 100; ++folder)
                            for (int file = 0; file < 100; ++file)
                                quenmar::test::writeFile(ssh / "wide" / std::to_string(folder) / std::to_string(file),
                                                         "");
                    },
                    1, "gekürzt: die Include-Muster durchsuchen mehr als 10000 Ordnereinträge",
                    std::chrono::seconds(2)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

struct FolderCase {
    const char* name;
    QStringList words;           // after "new"
    bool fromSessionA = false;
    // An empty string is not the same as nullptr: it stands for the root itself, as in
    // folder_alone.
    const char* cwd = nullptr;   // below the rig's root; nullptr: the project
    // A leading slash marks a path to be compared as written; "/nirgends/zwei" does not lie below
    // the root.
    const char* folder;          // expected, below the rig's root (or as written when absolute)
    const char* groupId;         // nullptr: none passed
    bool visible = true;
};

// A runs in "proj/a" and is in group "Eins"; "Zwei" keeps a folder that is
// gone by now.
class NewFolders : public ::testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(rig.home.root() / "proj/a");
        std::filesystem::create_directories(rig.home.root() / "proj/sub");
        rig.addSession(keyA, u"Alpha"_qs, rig.text(rig.home.root() / "proj/a"));
        rig.addGroup(u"11111111-eins"_qs, u"Eins"_qs, {keyA});
        rig.addGroup(u"22222222-zwei"_qs, u"Zwei"_qs, {});
        // A new group gets a folder that exists, so a copy is changed and stored again to leave
        // "Zwei" with one that does not.
        quenmar::Group zwei = *rig.store->groupWithId(u"22222222-zwei"_qs);
        zwei.cwd = u"/nirgends/zwei"_qs;
        rig.store->update(zwei);
    }

    ControlRig rig;
};

TEST_P(NewFolders, FolderAndGroupFollowTheTable)
{
    const FolderCase& c = GetParam();
    const QString root = rig.text(rig.home.root());
    // For from_a_session this passes the project as the working directory while "proj/a" is
    // expected, so the folder of the calling session wins over the directory the request names.
    const QString cwd = c.cwd ? root + u'/' + QString::fromUtf8(c.cwd) : rig.text(rig.project());
    // Sets a selection that belongs to no session and keeps a copy, so that a start with -d can be
    // shown to leave it alone.
    const QStringList before = rig.host->selectedKeys = {u"vorher"_qs};
    const ControlResponse answer =
        rig.ask(QStringList{u"new"_qs} + c.words, c.fromSessionA ? std::optional(keyA) : std::nullopt, cwd);
    ASSERT_EQ(answer.status, 0) << answer.standardError;
    ASSERT_EQ(rig.host->starts.size(), 1u);
    const auto& start = rig.host->starts.front();
    const QString folder = QString::fromUtf8(c.folder);
    // A relative -c is resolved against the request's directory: "../proj/sub" from "project"
    // gives "proj/sub" below the root. The trailing slash of "proj/sub/" is gone by the time the
    // host sees it.
    EXPECT_EQ(start.folder, folder.startsWith(u'/') ? folder : root + u'/' + folder);
    EXPECT_EQ(start.groupId, c.groupId ? std::optional(QString::fromUtf8(c.groupId)) : std::nullopt);
    EXPECT_EQ(start.visible, c.visible);
    const QString key = QString::fromStdString(answer.standardOutput).trimmed();
    // The printed key must already be in the registry when the answer arrives, so a script can use
    // it at once in its next command.
    EXPECT_TRUE(rig.find(key)) << answer.standardOutput;
    if (!c.visible)
        EXPECT_EQ(rig.host->selectedKeys, before);
}

// The first two rows name the same group. An explicit -c replaces the group's folder; without it
// the stored folder is handed on even though it no longer exists.
INSTANTIATE_TEST_SUITE_P(
    Table, NewFolders,
    ::testing::Values(
        FolderCase{"group_and_folder", {u"-t"_qs, u"Zwei"_qs, u"-c"_qs, u"../proj/sub"_qs}, false, "project",
                   "proj/sub", "22222222-zwei"},
        FolderCase{"group_keeps_its_folder_as_stored", {u"-t"_qs, u"Zwei"_qs}, false, nullptr, "/nirgends/zwei",
                   "22222222-zwei"},
        FolderCase{"folder_alone", {u"-c"_qs, u"proj/sub/"_qs}, false, "", "proj/sub", nullptr},
        FolderCase{"from_a_session", {}, true, nullptr, "proj/a", "11111111-eins"},
        FolderCase{"from_outside", {u"-d"_qs}, false, "proj/sub", "proj/sub", nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NewSession, MissingFoldersAndPiAreRefusedBeforeAnythingStarts)
{
    ControlRig rig;
    const auto gone = rig.home.root() / "weg";
    std::filesystem::create_directories(gone);
    // Leaves a path whose parent exists, so that the last part alone is missing.
    std::filesystem::remove(gone);
    EXPECT_EQ(rig.ask({u"new"_qs}, std::nullopt, rig.text(gone)).standardError,
              "quenmar: kein Ordner: " + gone.string() + "\n");
    // The message gives the full path, resolved against the project, and not the word that was
    // typed.
    EXPECT_EQ(rig.ask({u"new"_qs, u"-c"_qs, u"nirgends"_qs}).standardError,
              "quenmar: kein Ordner: " + (rig.project() / "nirgends").string() + "\n");
    EXPECT_EQ(rig.ask({u"new-group"_qs, u"/etc/hostname"_qs}).standardError, "quenmar: kein Ordner: /etc/hostname\n");
    // The kernel's trees are folders, but no place to work in, also when a
    // link leads there.
    std::filesystem::create_directory_symlink("/proc/self", rig.home.root() / "prozess");
    // "/proc/../sys/kernel" reaches /sys without starting with it. The path is shortened to
    // "/sys/kernel" by its text alone, and the message shows that form.
    for (const std::string folder : {"/proc/self", "/sys", "/dev", "/dev/shm", "/proc/../sys/kernel"}) {
        EXPECT_EQ(rig.ask({u"new"_qs, u"-c"_qs, QString::fromStdString(folder)}).standardError,
                  "quenmar: kein Ordner: " + std::filesystem::path(folder).lexically_normal().string() + "\n");
    }
    const auto link = rig.home.root() / "prozess";
    // The target of the link decides, but the message names the link as the user gave it.
    EXPECT_EQ(rig.ask({u"new"_qs, u"-c"_qs, rig.text(link)}).standardError,
              "quenmar: kein Ordner: " + link.string() + "\n");
    EXPECT_EQ(rig.ask({u"new"_qs, u"--pi"_qs}).standardError,
              "quenmar: --pi braucht pi und ein Modell unter Einstellungen › Modelle für Funktionen › Pi-Sessions\n");
    // Checked once after all refusals: none of them may leave a start or a registered session
    // behind.
    EXPECT_TRUE(rig.host->starts.empty());
    EXPECT_TRUE(rig.registry->sessions().isEmpty());
}

// The choice of model decides whether and how `new --pi` starts Pi: on the
// local model, on Pi's default (no model of ours), or not at all.
TEST(NewSession, PiRunsOnTheChosenModel)
{
    ControlRig rig;
    const auto bin = rig.home.home() / ".local/bin";
    std::filesystem::create_directories(bin);
    quenmar::test::writeFile(bin / "pi", "#!/bin/sh\n");
    // The owner needs the execute bit, or the script could not be run as a command.
    std::filesystem::permissions(bin / "pi", std::filesystem::perms::owner_all);
    const quenmar::LocalModelRef local{quenmar::LocalProviderKind::ollama, u"qwen3:1.7b"_qs};
    struct Case {
        const char* name;
        quenmar::PiModelChoice choice;
        // Empty for Pi's default: no model is handed to the start, and Pi picks its own.
        std::optional<quenmar::LocalModelRef> started;
    };
    const Case cases[] = {
        {"local model", quenmar::PiModelChoice::localModel(local), local},
        {"Pi's default", quenmar::PiModelChoice::piDefault(), std::nullopt},
    };
    for (const Case& c : cases) {
        rig.host->piChoice = c.choice;
        // Emptied for each case, so that starts[0] belongs to the run just made.
        rig.host->starts.clear();
        const Ran ran = rig.runOutside({u"new"_qs, u"-d"_qs, u"--pi"_qs}, rig.text(rig.project()));
        ASSERT_EQ(ran.status, 0) << c.name << ": " << ran.err.toStdString();
        ASSERT_EQ(rig.host->starts.size(), 1u) << c.name;
        EXPECT_EQ(rig.host->starts[0].piModel, c.started) << c.name;
        EXPECT_TRUE(rig.host->starts[0].key.value_or(QString()).startsWith(u"pi-"_qs)) << c.name;
    }
    // The pi command is still installed here, so the choice of no model is enough on its own to
    // refuse the start.
    rig.host->piChoice = quenmar::PiModelChoice::noModel();
    rig.host->starts.clear();
    EXPECT_EQ(rig.ask({u"new"_qs, u"--pi"_qs}).standardError,
              "quenmar: --pi braucht pi und ein Modell unter Einstellungen › Modelle für Funktionen › Pi-Sessions\n");
    EXPECT_TRUE(rig.host->starts.empty());
}

TEST(NewSession, ThePromptReachesClaudeAsOneWordAfterTheOptionsAndNameOnlyRenames)
{
    ControlRig rig;
    // The prompt begins with a dash and holds shell syntax. It must be taken neither for an option
    // nor for something to run.
    const Ran ran = rig.runOutside({u"new"_qs, u"-d"_qs, u"--name"_qs, u"Mein Name"_qs, u"--"_qs, u"-x; $(touch y)"_qs},
                                   rig.text(rig.project()));
    ASSERT_EQ(ran.status, 0) << ran.err.toStdString();
    const QString key = ran.out.trimmed();
    // The client returns before the started command has necessarily recorded its arguments, so
    // they are awaited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.recordedArguments(key).isEmpty(); }, 20000));
    const QStringList arguments = rig.recordedArguments(key);
    // Must stop the test if it fails, since the next line counts back two places from the end.
    ASSERT_GE(arguments.size(), 2);
    EXPECT_EQ(arguments.mid(arguments.size() - 2), (QStringList{u"--"_qs, u"-x; $(touch y)"_qs}));
    // Had a shell expanded the prompt, touch would have created y in the session's folder, which
    // is the project.
    EXPECT_FALSE(std::filesystem::exists(rig.project() / "y"));
    EXPECT_EQ(rig.find(key)->customName, u"Mein Name"_qs);
    EXPECT_EQ(rig.find(key)->cwd, rig.text(rig.project()));
}

TEST(NewSession, ResumeChecksInQuenmarThenTranscriptThenRunningProcess)
{
    ControlRig rig;
    const QString known = u"aaaaaaaa-0000-4000-8000-00000000000a"_qs;
    const QString held = u"bbbbbbbb-0000-4000-8000-00000000000b"_qs;
    const QString free = u"cccccccc-0000-4000-8000-00000000000c"_qs;
    const QString unknown = u"dddddddd-0000-4000-8000-00000000000d"_qs;
    rig.addSession(u"k-1"_qs);
    // The session's key is "k-1", and the id arrives only with the status report. The check must
    // therefore compare reported ids too; the session added next covers the case where the key
    // itself is the id.
    rig.registry->applyReportedStatus(u"k-1"_qs, u"idle"_qs, known);
    rig.addSession(u"eeeeeeee-0000-4000-8000-00000000000e"_qs);
    const auto config = rig.home.root() / "claude-config";
    // Only held and free get a transcript; unknown stays without one.
    for (const QString& id : {held, free})
        quenmar::test::writeFile(config / "projects/-p" / (id.toStdString() + ".jsonl"), "{}\n");
    // A real process is needed, as its pid goes into the session file and must belong to something
    // alive.
    quenmar::test::BackgroundProcess claude({"/bin/sleep", "60"});
    const double now = std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string pid = std::to_string(claude.pid());
    // Both rounds write the same file, named after the pid, so unknown is what remains in it. That
    // id now has a live process but no transcript, and the answer about the transcript below shows
    // which check comes first.
    for (const QString& id : {held, unknown})
        quenmar::test::writeFile(config / "sessions" / (pid + ".json"),
                                 R"({"pid":)" + pid + R"(,"sessionId":")" + id.toStdString() + R"(","cwd":"/p","startedAt":)" +
                                     std::to_string(static_cast<long long>(now)) + "}");
    const auto resume = [&](const QString& id) { return rig.ask({u"new"_qs, u"-d"_qs, u"--resume"_qs, id}); };

    EXPECT_EQ(resume(known).standardError, "quenmar: " + known.toStdString() + " ist schon in Quenmar\n");
    EXPECT_EQ(resume(u"eeeeeeee-0000-4000-8000-00000000000e"_qs).standardError,
              "quenmar: eeeeeeee-0000-4000-8000-00000000000e ist schon in Quenmar\n");
    EXPECT_EQ(resume(unknown).standardError, "quenmar: kein Transcript für " + unknown.toStdString() + "\n");
    // Hands the same process over to held, which has a transcript and so gets as far as the check
    // for a running process.
    quenmar::test::writeFile(config / "sessions" / (pid + ".json"),
                             R"({"pid":)" + pid + R"(,"sessionId":")" + held.toStdString() + R"(","cwd":"/p","startedAt":)" +
                                 std::to_string(static_cast<long long>(now)) + "}");
    EXPECT_EQ(resume(held).standardError,
              "quenmar: " + held.toStdString() + " läuft noch (pid " + pid + "), erst dort beenden\n");
    // A transcript, no process and no session in the registry: the one id that passes all three
    // checks.
    const ControlResponse taken = resume(free);
    EXPECT_EQ(taken, (ControlResponse{0, free.toStdString() + "\n", ""}));
    ASSERT_EQ(rig.host->starts.size(), 1u);
    EXPECT_EQ(rig.host->starts.front().key, free);
}

TEST(NewGroup, MakesAFavouriteWithTheColourInLowerCaseEachTime)
{
    ControlRig rig;
    const auto first = rig.ask({u"new-group"_qs, u"."_qs, u"--color"_qs, u"ABCDEF"_qs, u"--name"_qs, u"Projekt"_qs});
    // The same folder a second time makes another group with its own id; the first is not reused.
    const auto second = rig.ask({u"new-group"_qs, rig.text(rig.project())});
    ASSERT_EQ(first.status, 0) << first.standardError;
    ASSERT_EQ(rig.store->groups().size(), 2);
    const quenmar::Group made = rig.store->groups().front();
    EXPECT_EQ(first.standardOutput, made.id.toStdString() + "\n");
    // The colour was given in capitals and without a hash; it is stored in lower case with one.
    EXPECT_EQ(made.color, u"#abcdef"_qs);
    EXPECT_EQ(made.name, u"Projekt"_qs);
    EXPECT_TRUE(made.favorite);
    EXPECT_EQ(made.cwd, rig.text(rig.project()));
    EXPECT_EQ(rig.store->groups().back().cwd, made.cwd);
    EXPECT_NE(second.standardOutput, first.standardOutput);
    EXPECT_EQ(rig.host->refreshes, 2);
}

// Three sessions: A and B running in "Eins", C stopped in "Zwei".
class SessionCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.addSession(keyA, u"Alpha"_qs);
        // B bears the name of the first group, so that one word can match both a session and a
        // group.
        rig.addSession(keyB, u"Eins"_qs);
        rig.addSession(keyC, u"Gamma"_qs);
        rig.addGroup(u"11111111-eins"_qs, u"Eins"_qs, {keyA, keyB});
        rig.addGroup(u"22222222-zwei"_qs, u"Zwei"_qs, {keyC});
        // A is the only session started here, which is enough for the tests that need a terminal.
        rig.start(keyA);
    }
    ControlResponse ask(const QStringList& words) { return rig.ask(words); }

    ControlRig rig;
};

TEST_F(SessionCommands, SelectTogglesWithAddAndRefusesAWordForBoth)
{
    EXPECT_EQ(out(ask({u"select"_qs, u"-a"_qs, u"-t"_qs, u"Gamma"_qs})), "");
    EXPECT_EQ(rig.host->selectedKeys, QStringList{keyC});
    // The same command again takes C out, so -a toggles and does not merely add.
    EXPECT_EQ(out(ask({u"select"_qs, u"-a"_qs, u"-t"_qs, u"Gamma"_qs})), "");
    EXPECT_TRUE(rig.host->selectedKeys.isEmpty());
    // Lower-case "eins" matches the title of B and the name of the group, so case is ignored and
    // neither is preferred.
    EXPECT_EQ(ask({u"select"_qs, u"-t"_qs, u"eins"_qs}).standardError,
              "quenmar: „eins“ passt auf eine Session und eine Gruppe, bitte Key oder Id angeben\n");
    EXPECT_EQ(out(ask({u"select"_qs, u"-t"_qs, u"bbbb"_qs})), "");
    EXPECT_EQ(rig.host->selectedKeys, QStringList{keyB});
    // A prefix of a group's id selects the sessions of that group, here C alone.
    EXPECT_EQ(out(ask({u"select"_qs, u"-t"_qs, u"2222"_qs})), "");
    EXPECT_EQ(rig.host->selectedKeys, QStringList{keyC});
    EXPECT_EQ(ask({u"select"_qs}).standardError, "quenmar: keine Session angegeben (-t) und keine fokussiert\n");
    // The last entry is still the select of the group: the refused one after it never reached the
    // host.
    EXPECT_EQ(rig.host->log.last(), QStringLiteral("select %1 replace keyboard").arg(keyC));
}

TEST_F(SessionCommands, ZoomTwiceReturnsAndNeedsAFocusedTile)
{
    EXPECT_EQ(ask({u"zoom"_qs}).standardError, "quenmar: keine Kachel fokussiert\n");
    // With -t the tile is selected, focused and zoomed in one step. The second zoom needs no
    // target because of that focus, and it switches back.
    EXPECT_EQ(out(ask({u"zoom"_qs, u"-t"_qs, u"Alpha"_qs})), "");
    EXPECT_EQ(rig.host->selectedKeys, QStringList{keyA});
    EXPECT_EQ(rig.host->focusedKey, keyA);
    EXPECT_TRUE(rig.host->zenFlag);
    EXPECT_EQ(out(ask({u"zoom"_qs})), "");
    EXPECT_FALSE(rig.host->zenFlag);
    EXPECT_EQ(out(ask({u"layout"_qs, u"row"_qs})), "");
    EXPECT_EQ(rig.host->layoutMode, quenmar::LayoutMode::row);
}

TEST_F(SessionCommands, StopKeepsTheScreenForCaptureAndResumeStartsOnce)
{
    // The terminal echoes the typed line, so waiting for plain text would succeed before the
    // command ran. "Bildschirm42" can only come from the shell having done the sum.
    rig.attach->terminal(keyA)->sendText(u"echo Bildschirm$((6*7))\r"_qs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.attach->terminal(keyA)->bufferText().contains(u"Bildschirm42"_qs); }, 20000));
    EXPECT_EQ(out(ask({u"stop"_qs, u"-t"_qs, u"Alpha"_qs})), "");
    EXPECT_FALSE(rig.attach->terminal(keyA));
    EXPECT_EQ(ask({u"stop"_qs, u"-t"_qs, u"Alpha"_qs}).standardError, "quenmar: „Alpha“ läuft nicht\n");
    // The terminal is gone by now, so the text has to come from what was kept when the session
    // stopped.
    const std::string captured = out(ask({u"capture"_qs, u"-t"_qs, u"Alpha"_qs}));
    EXPECT_NE(captured.find("Bildschirm42\n"), std::string::npos) << captured;
    // C was never started: the capture is empty but no failure.
    EXPECT_EQ(out(ask({u"capture"_qs, u"-t"_qs, u"Gamma"_qs})), "");

    EXPECT_EQ(out(ask({u"resume"_qs, u"-t"_qs, u"Alpha"_qs})), "");
    const auto* started = rig.attach->terminal(keyA);
    ASSERT_TRUE(started);
    EXPECT_EQ(out(ask({u"resume"_qs, u"-t"_qs, u"Alpha"_qs})), "");
    // The same terminal object as before: resuming a running session succeeds without starting a
    // second one.
    EXPECT_EQ(rig.attach->terminal(keyA), started);
}

TEST_F(SessionCommands, RenameMoveAndSetGroup)
{
    EXPECT_EQ(out(ask({u"rename"_qs, u"-t"_qs, u"Alpha"_qs, u"  Neu\n"_qs})), "");
    EXPECT_EQ(rig.find(keyA)->customName, u"Neu"_qs);
    // An empty name removes the custom name altogether and does not store an empty one. The key is
    // used because the title has just changed.
    EXPECT_EQ(out(ask({u"rename"_qs, u"-t"_qs, keyA, u""_qs})), "");
    EXPECT_EQ(rig.find(keyA)->customName, std::nullopt);

    // B is also called "Eins", but the destination of a move can only be a group, so the word is
    // not ambiguous here. C joins at the end of the list.
    EXPECT_EQ(out(ask({u"move"_qs, u"-t"_qs, u"Gamma"_qs, u"Eins"_qs})), "");
    EXPECT_EQ(rig.store->groupWithId(u"11111111-eins"_qs)->sessionIds, (QStringList{keyA, keyB, keyC}));
    // The move counts once; the two renames before it asked for no refresh.
    EXPECT_EQ(rig.host->refreshes, 1);

    EXPECT_EQ(out(ask({u"set-group"_qs, u"-t"_qs, u"1111"_qs, u"--name"_qs, u" Neu "_qs, u"--color"_qs, u"A0B1C2"_qs,
                       u"--favorite"_qs, u"on"_qs})),
              "");
    const quenmar::Group changed = *rig.store->groupWithId(u"11111111-eins"_qs);
    // Unlike the title given to rename, a group's name keeps its surrounding spaces.
    EXPECT_EQ(changed.name, u" Neu "_qs);
    EXPECT_EQ(changed.color, u"#a0b1c2"_qs);
    EXPECT_TRUE(changed.favorite);
}

TEST_F(SessionCommands, KillAndKillGroupCloseWithoutAsking)
{
    EXPECT_EQ(out(ask({u"kill"_qs, u"-t"_qs, u"Gamma"_qs})), "");
    EXPECT_EQ(out(ask({u"kill-group"_qs, u"-t"_qs, u"1111"_qs})), "");
    // The force in both entries is what skips the question to the user. The group is closed by its
    // full id although only a prefix was given.
    EXPECT_EQ(rig.host->log, (QStringList{QStringLiteral("close %1 force").arg(keyC),
                                          u"close-group 11111111-eins force"_qs}));
    // Closing the group also removed its sessions A and B; C was gone already.
    EXPECT_TRUE(rig.registry->sessions().isEmpty());
    EXPECT_FALSE(rig.attach->terminal(keyA));
}

TEST_F(SessionCommands, ARemoteStartIsHandedOnAndNamed)
{
    const ControlResponse started =
        ask({u"new"_qs, u"-d"_qs, u"--host"_qs, u"web-1"_qs, u"--tmux"_qs, u"main"_qs, u"--name"_qs, u"Fern"_qs});
    EXPECT_EQ(started.status, 0) << started.standardError;
    // Host and tmux name reach the host as given, in a remote start of its own.
    EXPECT_EQ(rig.host->log.last(), u"remote web-1 main -"_qs);
}

}  // namespace
