// The listing, session and group commands against the real registry, group
// store and attach manager.
#include "ControlRig.h"

#include "support/BackgroundProcess.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

using quenmar::ControlResponse;
using quenmar::test::ControlRig;

namespace {

const QString keyA = u"aaaaaaaa-0000-4000-8000-00000000000a"_qs;
const QString keyB = u"bbbbbbbb-0000-4000-8000-00000000000b"_qs;
const QString keyC = u"cccccccc-0000-4000-8000-00000000000c"_qs;
const QString keyD = u"dddddddd-0000-4000-8000-00000000000d"_qs;
const QString keyE = u"eeeeeeee-0000-4000-8000-00000000000e"_qs;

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
        rig.addGroup(u"22222222-zwei"_qs, u"Zwei"_qs, {keyD, u"ffffffff-gone"_qs, keyA});
        rig.addGroup(u"33333333-leer"_qs, u"Leer"_qs, {});
        rig.start(keyA);
        rig.start(keyB);
        rig.attach->startAgentSession(*rig.find(keyC));
        rig.registry->applyReportedStatus(keyA, u"waiting"_qs);
        rig.registry->applyReportedStatus(keyB, u"working"_qs);
        rig.host->selectedKeys = {keyA, keyB};
        rig.host->focusedKey = keyB;
        rig.host->layoutMode = quenmar::LayoutMode::spiral;
    }

    ControlRig rig;
};

TEST_F(Listing, TextMarksFocusAndTilesAndPadsTheStatus)
{
    const std::string project = rig.project().string();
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
    const auto session = [&](const QString& key, const QString& title, const char* status, bool running, bool shown,
                             bool focused, const QString& cwd) {
        return QJsonObject{{"key", key},       {"sessionId", key}, {"title", title},     {"cwd", cwd},
                           {"status", status}, {"running", running}, {"shown", shown}, {"focused", focused}};
    };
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
    EXPECT_EQ(listed, expected);
    // One member a line, keys in order, slashes as they are.
    EXPECT_NE(text.find("\n    \"focused\": \"" + keyB.toStdString() + "\",\n    \"groups\": ["), std::string::npos)
        << text;
    EXPECT_NE(text.find("\"cwd\": \"/nirgends/gamma\""), std::string::npos);
    EXPECT_EQ(text.find("branch"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text[text.size() - 2], '\n');

    rig.host->focusedKey.reset();
    EXPECT_EQ(out(rig.ask({u"ls"_qs, u"--json"_qs})).find("\"focused\": \""), std::string::npos);
}

TEST(SshHosts, ConfiguredHostsFollowIncludesOnce)
{
    ControlRig rig;
    EXPECT_EQ(rig.ask({u"ssh-hosts"_qs}), (ControlResponse{0, "", ""}));
    const auto ssh = rig.home.home() / ".ssh";
    quenmar::test::writeFile(ssh / "config", "Host web-1 web-2 *.internal !bastion\n"
                                             "Include config.d/*\n"
                                             "host Foo\n"
                                             "  Host foo Foo\n"
                                             "Host a # comment\n"
                                             "Match user x\n"
                                             "\tHost=matched\n"
                                             "Include ~/extra/hosts /nirgends/*.conf\n");
    quenmar::test::writeFile(ssh / "config.d/20-c", "Host c1\n");
    quenmar::test::writeFile(ssh / "config.d/10-b", "Host = b1\nInclude config\nInclude inner\n");
    quenmar::test::writeFile(ssh / "inner", "HOST inner1 b1\n");
    quenmar::test::writeFile(rig.home.home() / "extra/hosts", "Host extra1\n");
    rig.settings->setValue(u"remote.recent"_qs, QStringList{u"r1"_qs, u"web-1"_qs});

    EXPECT_EQ(out(rig.ask({u"ssh-hosts"_qs})), "web-1\nweb-2\nb1\ninner1\nc1\nFoo\nfoo\na\n#\ncomment\nmatched\nextra1\n");
    EXPECT_EQ(out(rig.ask({u"ssh-hosts"_qs, u"--json"_qs})),
              R"({"hosts":["web-1","web-2","b1","inner1","c1","Foo","foo","a","#","comment","matched","extra1"],)"
              R"("recent":["r1","web-1"]})" "\n");
}

}  // namespace
