// Who a request comes from, and what it may touch: the built client run in
// tiles whose shells the real attach manager started.
#include "ControlRig.h"

#include "core/HelpText.h"
#include "model/Settings.h"
#include "support/QtPrint.h"

#include <QTest>

#include <gtest/gtest.h>

using quenmar::ControlResponse;
using quenmar::Settings;
using quenmar::test::ControlRig;
using quenmar::test::Ran;

namespace {

const QString keyA = u"aaaaaaaa-0000-4000-8000-00000000000a"_qs;
const QString keyB = u"bbbbbbbb-0000-4000-8000-00000000000b"_qs;
const QString keyC = u"cccccccc-0000-4000-8000-00000000000c"_qs;

// A and B share the group "Eins"; C is alone in "Zwei".
class Callers : public ::testing::Test {
protected:
    // Registers the sessions without starting any. Each test starts those it needs a shell in, so
    // C stays stopped throughout, yet can still be renamed and given a status.
    void SetUp() override
    {
        rig.addSession(keyA, u"Alpha"_qs);
        rig.addSession(keyB, u"Beta"_qs);
        rig.addSession(keyC, u"Gamma"_qs);
        rig.addGroup(u"11111111-eins"_qs, u"Eins"_qs, {keyA, keyB});
        rig.addGroup(u"22222222-zwei"_qs, u"Zwei"_qs, {keyC});
    }
    // A session without a reported status reads as an empty string. The key must belong to a
    // registered session, since the result of find is dereferenced unchecked.
    QString statusOf(const QString& key) const { return rig.find(key)->rawStatus.value_or(QString()); }

    ControlRig rig;
};

TEST_F(Callers, AForgedSessionKeyIsIgnored)
{
    // With the setting on, A may touch C. C keeping its name therefore shows that the caller was
    // taken for A, not that a permission check stopped the rename.
    Settings::setControlOtherSessions(true);
    rig.start(keyA);
    const Ran ran = rig.runInTile(keyA, u"QUENMAR_SESSION_KEY=%1 quenmar rename Neu"_qs.arg(keyC));
    EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
    EXPECT_EQ(rig.find(keyA)->customName, u"Neu"_qs);
    EXPECT_EQ(rig.find(keyC)->customName, u"Gamma"_qs);
}

TEST_F(Callers, ASetsidGrandchildIsFoundThroughItsParents)
{
    rig.start(keyA);
    // setsid moves the client into a new process session, away from the tile's shell; -w waits for
    // it and passes on its exit status.
    const Ran ran = rig.runInTile(keyA, u"setsid -w sh -c 'quenmar status waiting'"_qs);
    EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
    EXPECT_EQ(statusOf(keyA), u"waiting"_qs);
}

TEST_F(Callers, StatusFromAForkedChildUpdatesItsOwnSession)
{
    rig.start(keyA);
    rig.start(keyB);
    // wait without operands exits with 0 whatever the child returned, so the status read back from
    // B is the real proof. A runs too, to catch a lookup that settles for any running session.
    const Ran ran = rig.runInTile(keyB, u"(sh -c 'quenmar status working' & wait)"_qs);
    EXPECT_EQ(ran.status, 0) << ran.err.toStdString();
    EXPECT_EQ(statusOf(keyB), u"working"_qs);
    EXPECT_EQ(statusOf(keyA), QString());
}

TEST_F(Callers, StatusFromOutsideEverySessionNeedsATarget)
{
    rig.start(keyA);
    const Ran outside = rig.runOutside({u"status"_qs, u"idle"_qs});
    EXPECT_EQ(outside.status, 1);
    EXPECT_EQ(outside.err, u"quenmar: status braucht -t, wenn es nicht aus einer Session kommt\n"_qs);
    const Ran named = rig.runOutside({u"status"_qs, u"idle"_qs, u"-t"_qs, u"Gamma"_qs});
    EXPECT_EQ(named.status, 0) << named.err.toStdString();
    EXPECT_EQ(statusOf(keyC), u"idle"_qs);
    // C appears once: the refused request before it left no entry.
    EXPECT_EQ(rig.host->titled, QStringList{keyC});
}

TEST_F(Callers, TheTileRunsWithinItsGroupUnlessTheSettingAllowsMore)
{
    Settings::setControlOtherSessions(false);
    rig.start(keyA);
    const Ran outsideGroup = rig.runInTile(keyA, u"quenmar rename -t Gamma Fremd"_qs);
    EXPECT_EQ(outsideGroup.status, 1);
    EXPECT_EQ(outsideGroup.err, u"quenmar: „Gamma“ gehört nicht zur Gruppe dieser Session (Einstellung „Sessions dürfen andere Sessions steuern“)\n"_qs);
    const Ran withinGroup = rig.runInTile(keyA, u"quenmar rename -t Beta Nachbar"_qs);
    EXPECT_EQ(withinGroup.status, 0) << withinGroup.err.toStdString();
    EXPECT_EQ(rig.find(keyB)->customName, u"Nachbar"_qs);
}

struct PermissionCase {
    const char* name;
    QStringList words;
    const char* refusedWith;  // with the setting off; nullptr: allowed anyway
};

// Callers already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Permissions : public Callers, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(Permissions, FromInsideSessionA)
{
    const PermissionCase& c = GetParam();
    Settings::setControlOtherSessions(false);
    // The same words are sent twice to one rig, first with the setting off, then on. An allowed
    // command must therefore still work after its own first run, which is why rename_in_group
    // names its target by key and not by the title it changes.
    const ControlResponse off = rig.ask(c.words, keyA);
    if (c.refusedWith) {
        EXPECT_EQ(off.status, 1);
        EXPECT_EQ(off.standardError, std::string("quenmar: ") + c.refusedWith + "\n");
        EXPECT_EQ(off.standardOutput, "");
    } else {
        EXPECT_EQ(off.status, 0) << off.standardError;
    }
    Settings::setControlOtherSessions(true);
    const ControlResponse on = rig.ask(c.words, keyA);
    EXPECT_EQ(on.status, 0) << on.standardError;
}

// The message quotes the session's title even where the row names it by key, as rename_outside
// does with "cccccccc".
const char* const notInGroup =
    "„Gamma“ gehört nicht zur Gruppe dieser Session (Einstellung „Sessions dürfen andere Sessions steuern“)";

// select and new reach outside the group even with the setting off. move is refused for its
// destination: Beta is in A's group, but "Zwei" is not A's.
INSTANTIATE_TEST_SUITE_P(
    Table, Permissions,
    ::testing::Values(
        PermissionCase{"rename_in_group", {u"rename"_qs, u"-t"_qs, u"bbbbbbbb"_qs, u"B"_qs}, nullptr},
        PermissionCase{"rename_outside", {u"rename"_qs, u"-t"_qs, u"cccccccc"_qs, u"C"_qs}, notInGroup},
        PermissionCase{"select_outside", {u"select"_qs, u"-t"_qs, u"Gamma"_qs}, nullptr},
        PermissionCase{"status_outside", {u"status"_qs, u"waiting"_qs, u"-t"_qs, u"Gamma"_qs}, notInGroup},
        PermissionCase{"move_into_other_group", {u"move"_qs, u"-t"_qs, u"Beta"_qs, u"Zwei"_qs},
                       "Gruppe „Zwei“ ist nicht die dieser Session (Einstellung „Sessions dürfen andere Sessions "
                       "steuern“)"},
        PermissionCase{"kill_group_other", {u"kill-group"_qs, u"-t"_qs, u"Zwei"_qs},
                       "Gruppe „Zwei“ ist nicht die dieser Session (Einstellung „Sessions dürfen andere Sessions "
                       "steuern“)"},
        PermissionCase{"new_in_any_group", {u"new"_qs, u"-d"_qs, u"-t"_qs, u"Zwei"_qs}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlAnswers, WhileStartingEveryRequestWaits)
{
    ControlRig rig;
    // With the first service null even ls gets the starting answer, whose text lacks the "quenmar:
    // " prefix that the failures further down carry.
    rig.dispatcher->setServices(nullptr, rig.attach.get());
    const ControlResponse starting = rig.ask({u"ls"_qs});
    EXPECT_EQ(starting, (ControlResponse{75, "", "Quenmar startet noch\n"}));
}

TEST(ControlAnswers, HelpIsTheClientsOwnText)
{
    ControlRig rig;
    const Ran client = rig.runOutside({u"help"_qs});
    // The built client and the dispatcher must print the same bytes, both equal to helpText plus
    // one newline.
    const ControlResponse app = rig.ask({u"help"_qs});
    EXPECT_EQ(app.status, 0);
    EXPECT_EQ(app.standardOutput, client.out.toStdString());
    EXPECT_EQ(app.standardOutput, std::string(quenmar::helpText) + "\n");
}

TEST(ControlAnswers, FailuresAndUnknownTargetsBecomeOneStatusOneReply)
{
    ControlRig rig;
    EXPECT_EQ(rig.ask({u"rename"_qs, u"-t"_qs, u"nichts"_qs, u"x"_qs}),
              (ControlResponse{1, "", "quenmar: keine Session „nichts“\n"}));
    EXPECT_EQ(rig.ask({u"frobnicate"_qs}).status, 1);
    // Without a window even ls fails, although the registry and the group store are still there.
    rig.host->window = false;
    EXPECT_EQ(rig.ask({u"ls"_qs}), (ControlResponse{1, "", "quenmar: kein Hauptfenster offen\n"}));
    EXPECT_EQ(rig.ask({u"layout"_qs, u"stack"_qs}).standardError, "quenmar: kein Hauptfenster offen\n");
}

}  // namespace
