// The quick start's decision: names alone, or the local model's answer,
// which arrives later, may fail, and may come after it was abandoned.
#include "model/LocalModelFailure.h"
#include "newsession/QuickStartModel.h"

#include "NewSessionKit.h"
#include "support/QtPrint.h"

#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace quenmar;

namespace {

// A local model whose answers the test gives, one request at a time.
struct ScriptedModel {
    QStringList systems;
    // Grows by one entry per request, so its size also tells whether and how often the model was
    // asked.
    QStringList messages;
    // Promises stay here after they are answered, and the newest is at the back. Keeping them also
    // keeps an abandoned request open, so that a test can still answer it late.
    std::vector<std::shared_ptr<QPromise<QString>>> pending;

    // The function holds a pointer to this object, which must therefore outlive the
    // QuickStartModel that calls it.
    QuickStartModel::Ask ask()
    {
        return [this](const QString& system, const QString& message) {
            systems.append(system);
            messages.append(message);
            auto promise = std::make_shared<QPromise<QString>>();
            promise->start();
            pending.push_back(promise);
            return promise->future();
        };
    }
    // Answers the newest request, so one must have been made. The event loop runs twice so that
    // work posted while the first round is handled is delivered before the test looks at the
    // result.
    void answer(const QString& text)
    {
        pending.back()->addResult(text);
        pending.back()->finish();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The failure travels as an exception inside the future, and its text is what the origin line
    // later shows after "Modell: ".
    void fail(const QString& text)
    {
        pending.back()->setException(LocalModelFailure(text));
        pending.back()->finish();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

class QuickStartModelTest : public test::NewSessionKit {
protected:
    // A group replaces the shown name but only adds an alias: candidate("code/tw", "Tidewell") is
    // shown as Tidewell and answers to both "tw" and "Tidewell".
    QuickStartCandidate candidate(const QString& relative, const QString& group = {})
    {
        QuickStartCandidate c;
        c.path = make(relative);
        c.name = group.isEmpty() ? relative.section(u'/', -1) : group;
        c.aliases = {relative.section(u'/', -1)};
        if (!group.isEmpty()) {
            c.aliases.append(group);
            c.groupId = u"g-"_qs + group;
            c.source = QuickStartCandidate::Source::group;
        }
        return c;
    }
    // Replaces the model of an earlier call, so a reference returned before is dead afterwards.
    // The counters and the recorded requests belong to the fixture and run on. Without a model
    // both the name and the ask function are empty, and names alone decide.
    QuickStartModel& open(QList<QuickStartCandidate> candidates, bool withModel = true)
    {
        quick = std::make_unique<QuickStartModel>(std::move(candidates),
                                                  withModel ? std::optional(u"qwen3"_qs) : std::nullopt,
                                                  withModel ? model.ask() : QuickStartModel::Ask{});
        quick->beep = [this] { ++beeps; };
        // Reads the member at the time of the call, not when the model is opened.
        quick->stripsReference = [this] { return strip; };
        quick->onStart = [this](const QuickStartCandidate& c, const QString& prompt) {
            starts.append({c.path, prompt});
        };
        return *quick;
    }
    // Three projects the idea does not name, and Tidewell.
    QList<QuickStartCandidate> projects()
    {
        // Nothing but the path separates these in a ranking, so an idea that names none of them
        // gives alpha, bravo, charlie, tw as 0 to 3. Many expectations below rest on this order.
        return {candidate(u"code/alpha"_qs), candidate(u"code/bravo"_qs), candidate(u"code/charlie"_qs),
                candidate(u"code/tw"_qs, u"Tidewell"_qs)};
    }
    QStringList listPaths() const
    {
        QStringList paths;
        for (const QuickStartCandidate& c : quick->list())
            paths.append(c.path);
        return paths;
    }

    // Declared before quick and so destroyed after it, because quick holds the ask function that
    // points here.
    ScriptedModel model;
    std::unique_ptr<QuickStartModel> quick;
    // While this is true, even a confident name match asks the model, for the prompt without the
    // project's name.
    bool strip = true;
    QList<QPair<QString, QString>> starts;
};

TEST_F(QuickStartModelTest, TheModelCleansTheIdeaEvenWhenTheNamesAreSure)
{
    QuickStartModel& m = open(projects());
    m.setIdea(u"In Tidewell I want a dark mode"_qs);
    // The ranking follows the text as it is set, before anything is submitted.
    EXPECT_EQ(m.live().ranked.first().name, u"Tidewell");
    m.submit();
    ASSERT_EQ(m.phase(), QuickStartModel::Phase::thinking);
    ASSERT_EQ(model.messages.size(), 1);
    // The numbers sent are places in the ranking, not in the original list: Tidewell was passed in
    // last but is named in full, so it is 0 here.
    EXPECT_TRUE(model.messages[0].endsWith(u"\n\nName search suggests: 0\n\nIdea: In Tidewell I want a dark mode"_qs));
    EXPECT_TRUE(model.messages[0].startsWith(u"Projects:\n0: Tidewell | ~/code/tw\n1: "_qs)) << model.messages[0].toStdString();
    // The JSON object is found between other words, and the space at the start of its prompt is
    // trimmed.
    model.answer(u"Sure: {\"index\": 0, \"sure\": true, \"prompt\": \" I want a dark mode\"} done"_qs);

    EXPECT_EQ(m.phase(), QuickStartModel::Phase::pick);
    EXPECT_EQ(m.list().first().name, u"Tidewell");
    // The names had already settled the project, so they get the credit although the model
    // answered.
    EXPECT_EQ(m.origin(), u"erkannt am Namen im Text");
    EXPECT_EQ(m.cleaned(), u"I want a dark mode");
    EXPECT_EQ(m.promptText(), u"I want a dark mode");
    // Switches between the cleaned prompt and the idea as typed; startSelected() then hands over
    // whichever is active.
    m.toggleCleaned();
    EXPECT_EQ(m.promptText(), u"In Tidewell I want a dark mode");
    m.toggleCleaned();
    m.startSelected();
    EXPECT_EQ(starts, (QList<QPair<QString, QString>>{{home() + u"/code/tw"_qs, u"I want a dark mode"_qs}}));
}

TEST_F(QuickStartModelTest, WithoutCleaningSureNamesAskNobody)
{
    // With nothing to clean and one project named in full, a request could add nothing, so
    // submit() goes straight to the pick phase.
    strip = false;
    QuickStartModel& m = open(projects());
    m.setIdea(u"In Tidewell I want a dark mode"_qs);
    m.submit();
    EXPECT_TRUE(model.messages.isEmpty());
    EXPECT_EQ(m.phase(), QuickStartModel::Phase::pick);
    EXPECT_EQ(m.origin(), u"erkannt am Namen im Text");
    EXPECT_FALSE(m.cleaned());
    m.toggleCleaned();
    EXPECT_EQ(beeps, 1) << "nothing to switch to";
}

TEST_F(QuickStartModelTest, OnlyTheIdeaWithTheProjectsNameTakenOutIsACleanedPrompt)
{
    const QuickStartCandidate tw = candidate(u"code/tw"_qs, u"Tidewell"_qs);
    const QString idea = u"In Tidewell I want a dark mode"_qs;
    // The prompt must equal the idea minus one unbroken run of words, and that run must contain a
    // name of the project. Here "In Tidewell" is taken out; in the next case it is "for tidewell",
    // at the end and in lower case.
    EXPECT_TRUE(QuickStartModel::isReferenceRemoved(u"I want a dark mode"_qs, idea, tw));
    EXPECT_TRUE(QuickStartModel::isReferenceRemoved(u"dark mode"_qs, u"dark mode for tidewell"_qs, tw));
    EXPECT_FALSE(QuickStartModel::isReferenceRemoved(u"I would like a dark mode"_qs, idea, tw)) << "rephrased";
    EXPECT_FALSE(QuickStartModel::isReferenceRemoved(u"Ich will einen Dark Mode"_qs, idea, tw)) << "translated";
    // The missing run does contain the name, but a single remaining word is too little for a
    // prompt.
    EXPECT_FALSE(QuickStartModel::isReferenceRemoved(u"mode"_qs, idea, tw)) << "one word";
    // "Tidewell" and "mode" are missing from different places, so no single cut explains the
    // result.
    EXPECT_FALSE(QuickStartModel::isReferenceRemoved(u"In I want a dark"_qs, idea, tw)) << "two runs taken out";
    EXPECT_FALSE(QuickStartModel::isReferenceRemoved(u"Tidewell I want a dark mode"_qs, idea, tw))
        << "the run taken out does not name it";
    // An unchanged idea is no cleaned version, so there would be nothing to switch to.
    EXPECT_FALSE(QuickStartModel::isReferenceRemoved(idea, idea, tw));

    QuickStartModel& m = open(projects());
    m.setIdea(idea);
    m.submit();
    // The same rule applied to a real reply: the project is accepted, the prompt is dropped and
    // the idea is used as typed.
    model.answer(u"{\"index\": 0, \"sure\": true, \"prompt\": \"mode\"}"_qs);
    EXPECT_FALSE(m.cleaned());
    EXPECT_EQ(m.promptText(), idea);
}

TEST_F(QuickStartModelTest, TheModelsChoiceAndItsLimits)
{
    struct Case {
        const char* idea;
        const char* reply;
        QString top;
        QString origin;
    };
    const QString a = home() + u"/code/alpha"_qs;
    const QString c = home() + u"/code/charlie"_qs;
    const QString tw = home() + u"/code/tw"_qs;
    // An index counts in the ranking that was sent: 2 is charlie for "make it faster", but for
    // "Tidewell faster" Tidewell is 0 and 1 is alpha. An unsure choice still goes on top, with a
    // request to check it. A name given in full wins over both -1 and another project. The
    // fraction 2.5 and the huge 1e30 are ignored without a note, whereas the string "2" makes the
    // whole reply unreadable.
    const QList<Case> cases{
        {"make it faster", R"({"index": 3, "sure": false, "prompt": "x"})", tw, u"qwen3 vermutet, bitte prüfen"_qs},
        {"make it faster", R"({"index": 2, "sure": true})", c, u"erkannt von qwen3"_qs},
        {"make it faster", R"({"index": -1, "sure": true})", a,
         u"qwen3 findet kein passendes Projekt · zuletzt benutzte zuerst"_qs},
        {"Tidewell faster", R"({"index": -1, "sure": true})", tw, u"erkannt am Namen im Text"_qs},
        {"Tidewell faster", R"({"index": 1, "sure": true})", tw, u"erkannt am Namen im Text"_qs},
        {"make it faster", R"({"index": 2.5, "sure": true})", a,
         u"kein Projekt im Text erkannt · zuletzt benutzte zuerst"_qs},
        {"make it faster", R"({"index": 1e30, "sure": true})", a,
         u"kein Projekt im Text erkannt · zuletzt benutzte zuerst"_qs},
        {"make it faster", R"({"index": "2", "sure": true})", a,
         u"kein Projekt im Text erkannt · zuletzt benutzte zuerst · Modell: Antwort nicht lesbar"_qs},
        {"make it faster", "I think it is charlie.", a,
         u"kein Projekt im Text erkannt · zuletzt benutzte zuerst · Modell: Antwort nicht lesbar"_qs},
    };
    for (const Case& k : cases) {
        // A new QuickStartModel per case keeps the idea and the phase of the last one out; the
        // scripted model goes on collecting messages.
        QuickStartModel& m = open(projects());
        m.setIdea(QString::fromUtf8(k.idea));
        m.submit();
        ASSERT_EQ(m.phase(), QuickStartModel::Phase::thinking) << k.reply;
        model.answer(QString::fromUtf8(k.reply));
        EXPECT_EQ(m.phase(), QuickStartModel::Phase::pick) << k.reply;
        EXPECT_EQ(m.list().first().path, k.top) << k.reply;
        EXPECT_EQ(m.origin(), k.origin) << k.reply;
        // The model's choice only moves a project to the top; the others remain to pick from.
        EXPECT_EQ(m.list().size(), 4) << k.reply;
    }
    EXPECT_FALSE(model.messages.last().contains(u"Name search suggests"_qs)) << "no name hit, no suggestion";
}

TEST_F(QuickStartModelTest, AnIndexBeyondTheFirstTwentyFiveIsIgnored)
{
    QList<QuickStartCandidate> many;
    // The numbers are padded to two digits so that the order by path is also the order by number.
    for (int i = 0; i < 40; ++i)
        many.append(candidate(u"many/p%1"_qs.arg(i, 2, 10, QChar(u'0'))));
    QuickStartModel& m = open(many);
    m.setIdea(u"something"_qs);
    m.submit();
    // One break follows the heading, 24 lie between the 25 lines, and two come before the idea, 27
    // in all.
    EXPECT_EQ(model.messages[0].count(u'\n'), 1 + 24 + 2) << "25 projects are listed";
    // 30 would be a valid place among the 40 candidates, but the model never saw it, so the reply
    // counts as no choice.
    model.answer(u"{\"index\": 30, \"sure\": true, \"prompt\": \"\"}"_qs);
    EXPECT_EQ(m.list().first().path, home() + u"/many/p00"_qs);
    EXPECT_EQ(m.origin(), u"kein Projekt im Text erkannt · zuletzt benutzte zuerst");
}

TEST_F(QuickStartModelTest, FailuresSkipsAndEditsWhileThinking)
{
    QuickStartModel& m = open(projects());
    m.setIdea(u"make it faster"_qs);
    m.submit();
    model.fail(u"keine Antwort in der Zeit"_qs);
    EXPECT_EQ(m.origin(), u"kein Projekt im Text erkannt · zuletzt benutzte zuerst · Modell: keine Antwort in der Zeit");

    // Cancelling leads from the pick phase back to the idea, from where it can be submitted again.
    m.cancel();
    EXPECT_EQ(m.phase(), QuickStartModel::Phase::idea);
    EXPECT_EQ(m.idea(), u"make it faster") << "Escape keeps the idea";
    m.submit();
    m.skipModel();
    EXPECT_EQ(m.phase(), QuickStartModel::Phase::pick);
    EXPECT_TRUE(m.origin().endsWith(u" · Modell: übersprungen"_qs)) << m.origin().toStdString();
    // This finishes the promise of the skipped request, which is still the newest.
    model.answer(u"{\"index\": 2, \"sure\": true, \"prompt\": \"\"}"_qs);
    EXPECT_EQ(m.list().first().path, home() + u"/code/alpha"_qs) << "a skipped request's answer changes nothing";

    m.cancel();
    m.submit();
    // Changing the text while the model is thinking abandons the request, because its answer would
    // belong to the old idea.
    m.setIdea(u"make it much faster"_qs);
    EXPECT_EQ(m.phase(), QuickStartModel::Phase::idea);
    EXPECT_FALSE(m.asking());
    model.answer(u"{\"index\": 2, \"sure\": true, \"prompt\": \"\"}"_qs);
    EXPECT_EQ(m.phase(), QuickStartModel::Phase::idea) << "typing drops the request";
    // Three submits made three requests; neither skipping nor typing sends one of its own.
    EXPECT_EQ(model.messages.size(), 3);
}

TEST_F(QuickStartModelTest, AnAnswerThatIsThereAtOnce)
{
    // Built by hand instead of through open(), because the scripted model can only answer after
    // ask has returned. Here the future is finished before the QuickStartModel gets it.
    quick = std::make_unique<QuickStartModel>(projects(), u"qwen3"_qs, [](const QString&, const QString&) {
        return QtFuture::makeReadyFuture(u"{\"index\": 2, \"sure\": true}"_qs);
    });
    quick->setIdea(u"make it faster"_qs);
    quick->submit();
    // The result may still arrive through the event loop, so the test waits for the phase, for
    // five seconds at most.
    EXPECT_TRUE(QTest::qWaitFor([&] { return quick->phase() == QuickStartModel::Phase::pick; }, 5000));
    EXPECT_EQ(quick->list().first().path, home() + u"/code/charlie"_qs);
    EXPECT_FALSE(quick->asking());
}

TEST_F(QuickStartModelTest, WithoutCandidatesOrModelTheNamesDecideAtOnce)
{
    // A model is configured here, but with no project to choose from it must not be asked.
    QuickStartModel& empty = open({});
    empty.submit();
    EXPECT_EQ(beeps, 1) << "an empty idea";
    empty.setIdea(u"  something  "_qs);
    empty.submit();
    EXPECT_TRUE(model.messages.isEmpty());
    EXPECT_EQ(empty.phase(), QuickStartModel::Phase::pick);
    EXPECT_EQ(empty.origin(), u"kein Projekt im Text erkannt · zuletzt benutzte zuerst");
    // The list is empty, so starting only beeps, the second time in this test.
    empty.startSelected();
    EXPECT_EQ(beeps, 2);

    QuickStartModel& plain = open(projects(), false);
    // The last letter is missing, so this is only a shared beginning, strength 1: Tidewell comes
    // first, but the user is asked to check.
    plain.setIdea(u"Tidewel faster"_qs);
    plain.submit();
    EXPECT_EQ(plain.phase(), QuickStartModel::Phase::pick);
    EXPECT_EQ(plain.origin(), u"ähnlicher Name im Text, bitte prüfen");
    EXPECT_EQ(plain.list().first().name, u"Tidewell");
}

TEST_F(QuickStartModelTest, FilterSelectionAndAVanishedFolder)
{
    QuickStartModel& m = open(projects(), false);
    m.setIdea(u"go"_qs);
    m.submit();
    m.moveSelection(-1);
    EXPECT_EQ(m.selected(), 0);
    // Movement stops at the ends of the list instead of wrapping: 10 steps down from 0 end at 3,
    // the last of four.
    m.moveSelection(10);
    EXPECT_EQ(m.selected(), 3);
    // The filter is split at white space, and all its words must match: "code" is found in the
    // path, "tide" in the shown name.
    m.setFilter(u" code tide \t"_qs);
    EXPECT_EQ(listPaths(), QStringList({home() + u"/code/tw"_qs})) << "the last word against the name";
    // A new filter puts the selection back to the top; the old 3 would lie outside the one row
    // left.
    EXPECT_EQ(m.selected(), 0);
    m.setFilter(u"zzz"_qs);
    EXPECT_TRUE(m.list().isEmpty());
    m.startSelected();
    EXPECT_EQ(beeps, 1);
    m.moveSelection(1);
    EXPECT_EQ(m.selected(), 0);
    m.setFilter(u"cha"_qs);
    // The folder goes after the candidates were built, so only a check at the moment of starting
    // can notice it.
    QDir(home() + u"/code/charlie"_qs).removeRecursively();
    m.pick(0);
    EXPECT_EQ(m.error(), u"~/code/charlie existiert nicht mehr");
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(starts.isEmpty());
    // The filter leaves one row, so 7 is out of range; unlike a failed start it does not even
    // beep.
    m.pick(7);
    EXPECT_EQ(beeps, 2) << "a row that is not there does nothing";
    // Going back to the idea also clears the filter and the error.
    m.cancel();
    EXPECT_EQ(m.filter(), u"");
    EXPECT_FALSE(m.error());
    m.setFilter(u""_qs);
}

TEST(QuickStartTexts, PromptSchemaAndLine)
{
    // The text is compared in full, so a change to the prompt's wording has to be made here too.
    EXPECT_EQ(QuickStartModel::systemPrompt(),
              QString::fromUtf8(
                  "You map a user's idea to one of their software projects. Reply with JSON only:\n"
                  "{\"index\": <number of the project from the list, or -1 if none fits>, \"sure\": <true only if the "
                  "text clearly names or describes that project>, \"prompt\": \"<the idea without the reference to the "
                  "project>\"}\n"
                  "For \"prompt\": remove only the words that point to the project (e.g. \"In Tinkerbot I have the idea "
                  "that the robot beeps\" -> \"the robot beeps\", \"Für Quenmar: Dark Mode einbauen\" -> \"Dark Mode "
                  "einbauen\"). Keep the language and everything else word for word. If unsure, return the idea "
                  "unchanged."));
    // A plain string comparison: the order of the keys and the lack of spaces count as well.
    EXPECT_EQ(QuickStartModel::replySchema(),
              R"({"properties":{"index":{"type":"integer"},"prompt":{"type":"string"},"sure":{"type":"boolean"}},)"
              R"("required":["index","sure","prompt"],"type":"object"})");

    QuickStartCandidate c;
    c.path = QDir::homePath() + u"/code/shop-app"_qs;
    c.name = u"shop-app"_qs;
    c.sessions = 12;
    // Noon keeps the expected date clear of the day's borders.
    c.lastUsed = QDateTime(QDate(2026, 11, 30), QTime(12, 0)).toSecsSinceEpoch();
    // Only the first two titles go into the line; "Third" must not appear.
    c.titles = {u"Add cart"_qs, u"Fix login"_qs, u"Third"_qs};
    EXPECT_EQ(QuickStartModel::candidateLine(3, c),
              u"3: shop-app | ~/code/shop-app | 12 sessions | last used 2026-11-30 | recent: Add cart; Fix login");
    // There is no slash after the home path, so this is a folder beside it whose path merely
    // begins with the same characters.
    c.path = QDir::homePath() + u"x/outside"_qs;
    c.sessions = 1;
    // A time of 0 means never used; that part and the empty titles are left out of the line, while
    // the session count stays.
    c.lastUsed = 0;
    c.titles.clear();
    EXPECT_EQ(QuickStartModel::candidateLine(0, c), u"0: shop-app | "_qs + c.path + u" | 1 sessions"_qs)
        << "a sibling of home keeps its full path";
}

}  // namespace
