// Choosing a past conversation in the palette: it is shown where it runs,
// refused with the reason, or resumed in a new tile; and the palette's
// history fields. Real sessions of a recording stand-in for claude, with
// the recorded transcript of the history fixtures in the profile's Claude
// folder.
#include "app/HistoryResume.h"
#include "history/SessionHistoryParser.h"

#include "SessionKit.h"
#include "support/BackgroundProcess.h"
#include "support/LogCapture.h"
#include "support/QtPrint.h"

#include <chrono>
#include <functional>

namespace fs = std::filesystem;
using namespace quenmar;
using namespace quenmar::test;

namespace {

constexpr const char* conversation = "3f1c2b4a-5d6e-4f70-8a9b-0c1d2e3f4a5b";

class Resume : public SessionKit {
protected:
    fs::path transcript() const { return home.home() / ".claude/projects/-p" / (std::string(conversation) + ".jsonl"); }
    // The conversation as the index holds it, with its folder set to `cwd`.
    HistorySession entry(const QString& cwd) const
    {
        writeFile(transcript(), readFile(fs::path(QUENMAR_FIXTURE_DIR) / "claude/history/renamed-session.jsonl"));
        HistorySession session =
            SessionHistoryParser::parse({qs(transcript()), qint64(fs::file_size(transcript())), 0}, std::nullopt);
        session.cwd = cwd;
        return session;
    }
    // A running claude outside the application that holds the conversation.
    std::unique_ptr<BackgroundProcess> holdElsewhere() const
    {
        auto process = std::make_unique<BackgroundProcess>(std::vector<std::string>{"/bin/sleep", "60"});
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        const std::string pid = std::to_string(process->pid());
        writeFile(home.home() / ".claude/sessions" / (pid + ".json"),
                  R"({"pid":)" + pid + R"(,"sessionId":")" + conversation + R"(","cwd":"/p","startedAt":)" +
                      std::to_string(now) + "}");
        return process;
    }
    std::optional<QString> refusal()
    {
        ConfirmView* view = question();
        if (!view)
            return std::nullopt;
        EXPECT_EQ(view->question().title, u"Session lässt sich nicht fortsetzen"_qs);
        return view->question().info;
    }
};

TEST_F(Resume, RefusalsNameTheirReasonAndStartNothing)
{
    const QString home = qs(this->home.home());
    fs::create_directories(this->home.home() / "work/gone");
    writeFile(this->home.home() / "work/file", "");
    struct Case {
        const char* name;
        QString cwd;
        bool transcriptGone = false;
        bool heldElsewhere = false;
        std::function<QString(pid_t)> text;
    };
    const QList<Case> cases{
        {"folder gone, below home", home + "/work/removed", false, false,
         [](pid_t) { return u"Den Ordner ~/work/removed gibt es nicht mehr."_qs; }},
        {"folder and transcript gone", home + "/work/removed", true, false,
         [](pid_t) { return u"Den Ordner ~/work/removed gibt es nicht mehr."_qs; }},
        {"a sibling of home is no home", home + "2/p", false, false,
         [home](pid_t) { return "Den Ordner " + home + "2/p gibt es nicht mehr."; }},
        {"a plain file is no folder", home + "/work/file", false, false,
         [](pid_t) { return u"Den Ordner ~/work/file gibt es nicht mehr."_qs; }},
        {"no known folder", "", false, false, [](pid_t) { return u"Den Ordner  gibt es nicht mehr."_qs; }},
        {"transcript gone", qs(project), true, false,
         [](pid_t) { return u"Das Transcript von „Parser-Umbau“ ist nicht mehr da."_qs; }},
        {"held by a claude outside", qs(project), false, true,
         [](pid_t pid) {
             return u"„Parser-Umbau“ läuft noch außerhalb dieses Quenmar (pid %1). Erst dort beenden."_qs.arg(pid);
         }},
    };
    started();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HistorySession chosen = entry(c.cwd);
        if (c.transcriptGone)
            fs::remove(transcript());
        const auto holder = c.heldElsewhere ? holdElsewhere() : nullptr;
        LogCapture log;

        started().historyResume().resumeFromHistory(chosen);

        EXPECT_EQ(refusal(), c.text(holder ? holder->pid() : 0));
        EXPECT_EQ(log.count(c.text(holder ? holder->pid() : 0)), 1) << "the refusal is logged";
        EXPECT_TRUE(started().sessionRegistry()->sessions().isEmpty());
        delegate().sheets().dismiss();
        fs::remove_all(this->home.home() / ".claude/sessions");
    }
    EXPECT_EQ(starts(), QStringList());
}

TEST_F(Resume, AConversationOpenInATileIsShownEvenWithItsFolderGone)
{
    const HistorySession chosen = entry(qs(project));
    const HistorySession moved = entry(qs(home.home() / "work/removed"));
    // Held once as the conversation of a session, once as a session's key.
    const QString holder = actions().startSession(std::nullopt, qs(project), true, std::nullopt, std::nullopt,
                                                  std::nullopt, chosen.sessionId);
    const QString keyed = actions().startSession(std::nullopt, qs(project), true, std::nullopt, u"b1c2"_qs);
    const QString other = actions().startSession(std::nullopt, qs(project), true);
    HistorySession byKey = chosen;
    byKey.sessionId = keyed;
    for (const auto& [choice, expected] : {std::pair{chosen, holder}, std::pair{moved, holder}, std::pair{byKey, keyed}}) {
        workspace().focus(other, false);
        ASSERT_EQ(workspace().focused, other);
        started().historyResume().resumeFromHistory(choice);
        EXPECT_EQ(workspace().focused, expected);
        EXPECT_FALSE(question());
        EXPECT_EQ(started().sessionRegistry()->sessions().size(), 3);
    }
}

TEST_F(Resume, AFreeConversationResumesInANewFocusedTileOfItsFoldersGroup)
{
    Group group = delegate().store().makeGroup(qs(project));
    delegate().store().add(group);
    const QString other = actions().startSession(std::nullopt, qs(project), true);
    const HistorySession chosen = entry(qs(project));

    started().historyResume().resumeFromHistory(chosen);

    EXPECT_FALSE(question());
    const QList<Session> sessions = started().sessionRegistry()->sessions();
    ASSERT_EQ(sessions.size(), 2);
    const Session& resumed = sessions.last();
    EXPECT_NE(resumed.id, chosen.sessionId);
    EXPECT_EQ(resumed.sessionId, chosen.sessionId);
    EXPECT_EQ(resumed.cwd, qs(project));
    EXPECT_EQ(delegate().store().groupContaining(resumed.id)->id, group.id);
    EXPECT_EQ(delegate().store().groupContaining(other)->id, group.id);
    EXPECT_EQ(workspace().focused, resumed.id);
    ASSERT_TRUE(running(resumed.id));
    const QStringList start = starts().filter(resumed.id + "|" + qs(project) + "|");
    ASSERT_EQ(start.size(), 1) << starts().join(u'\n').toStdString();
    EXPECT_TRUE(start.first().contains("--resume " + chosen.sessionId)) << start.first().toStdString();
}

TEST_F(Resume, TheSourceKnowsTheFirstSessionOfEachConversation)
{
    const QString first = actions().startSession(std::nullopt, qs(project), false, std::nullopt, std::nullopt,
                                                 std::nullopt, u"c-1"_qs);
    actions().startSession(std::nullopt, qs(project), false, std::nullopt, std::nullopt, std::nullopt, u"c-1"_qs);
    const QString plain = actions().startSession(std::nullopt, qs(project), false);

    PaletteSource source;
    started().historyResume().fillHistorySource(source);

    EXPECT_EQ(source.liveBySessionId.keys().size(), 2);
    EXPECT_EQ(source.liveBySessionId.value(u"c-1"_qs).id, first);
    EXPECT_EQ(source.liveBySessionId.value(plain).id, plain);
}

TEST_F(Resume, BeforeTheRegistryNothingIsLiveAndChoosingDoesNothing)
{
    PaletteSource source;
    delegate().historyResume().fillHistorySource(source);
    EXPECT_TRUE(source.liveBySessionId.isEmpty());
    bool answered = false;
    source.refreshHistory([&](bool changed) { answered = !changed; });
    EXPECT_TRUE(answered);

    LogCapture log;
    source.onResumeHistory(entry(qs(project)));
    EXPECT_EQ(log.count("resumeFromHistory vor dem Start der Registry, ignoriert"), 1);
    EXPECT_FALSE(question());
}

}  // namespace
