// The agent choice: the preferred agent first, the filter over the names,
// the selection, Return and clicks, and what the view draws.
#include "newsession/AgentPickModel.h"
#include "newsession/AgentPickView.h"
#include "ui/ElidedLabel.h"
#include "ui/PathField.h"

#include "ui/UiFixture.h"
#include "support/QtPrint.h"

#include <QDir>
#include <QLabel>
#include <QTest>

using namespace quenmar;
using namespace quenmar::test;
using Option = AgentPickModel::Option;

namespace {

const Option claude{AgentKind::claude, u"opus · default"_qs};
const Option pi{AgentKind::pi, u"qwen3:4b"_qs};

class AgentPick : public UiTest {
protected:
    // Returns a raw pointer that the caller must take over. The callbacks capture the fixture, so
    // the model must not call them after the test ends.
    AgentPickModel* make(const QString& folder, AgentKind preferred)
    {
        // The options go in as Claude, Pi whatever is preferred, so a different order in the list
        // can only come from orderAgentOptions.
        auto* model = new AgentPickModel(folder, AgentPickModel::orderAgentOptions({claude, pi}, preferred));
        model->onPick = [this](AgentKind kind) { picked.append(kind); };
        model->beep = [this] { ++beeps; };
        return model;
    }
    QStringList labels(const AgentPickModel& model) const
    {
        QStringList list;
        for (const Option& option : model.list())
            list.append(AgentPickModel::label(option.kind));
        return list;
    }

    QList<AgentKind> picked;
    int beeps = 0;
};

TEST_F(AgentPick, ThePreferredAgentComesFirstAndSelected)
{
    std::unique_ptr<AgentPickModel> model(make(u"/x"_qs, AgentKind::claude));
    EXPECT_EQ(labels(*model), QStringList({u"Claude"_qs, u"Pi"_qs}));
    model.reset(make(u"/x"_qs, AgentKind::pi));
    EXPECT_EQ(labels(*model), QStringList({u"Pi"_qs, u"Claude"_qs}));
    EXPECT_EQ(model->selected(), 0);
    // Row 0 is Pi here, so confirm must report the agent of the reordered list, not of the order
    // passed in.
    model->confirm();
    EXPECT_EQ(picked, QList<AgentKind>({AgentKind::pi}));
}

TEST_F(AgentPick, TheFilterNarrowsByNameAndSelectsTheFirstRowAgain)
{
    std::unique_ptr<AgentPickModel> model(make(u"/x"_qs, AgentKind::claude));
    struct Case {
        QString query;
        QStringList labels;
    };
    // The detail ("qwen3", "opus") is not searched.
    const QList<Case> cases{{u"p"_qs, {u"Pi"_qs}},       {u"cl"_qs, {u"Claude"_qs}}, {u"x"_qs, {}},
                            {u"qwen"_qs, {}},            {u" "_qs, {u"Claude"_qs, u"Pi"_qs}},
                            {u"I"_qs, {u"Pi"_qs}}};
    // The cases share one model, so each starts from the list the case before left. Moving down
    // first matters where that list has two rows, before "p" and before "I": the selection is 1
    // there, and setQuery has to bring it back to 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        model->move(1);
        model->setQuery(c.query);
        EXPECT_EQ(labels(*model), c.labels);
        EXPECT_EQ(model->selected(), 0);
    }
    // Return with no row beeps and picks nothing.
    model->setQuery(u"x"_qs);
    model->confirm();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(picked.isEmpty());
}

TEST_F(AgentPick, MovesStopAtTheEndsAndAClickPicks)
{
    std::unique_ptr<AgentPickModel> model(make(u"/x"_qs, AgentKind::claude));
    model->move(-1);
    EXPECT_EQ(model->selected(), 0);
    model->move(1);
    model->move(1);
    EXPECT_EQ(model->selected(), 1);
    // There are only rows 0 and 1, so row 5 is ignored and onPick does not run.
    model->pick(5);
    EXPECT_TRUE(picked.isEmpty());
    // The selection stood at 1; a pick moves it to the picked row as well as reporting the agent.
    model->pick(0);
    EXPECT_EQ(model->selected(), 0);
    EXPECT_EQ(picked, QList<AgentKind>({AgentKind::claude}));
}

TEST_F(AgentPick, TheViewDrawsTheFolderRowsAndTheEmptyLine)
{
    const QString folder = QDir::homePath() + u"/code/app"_qs;
    AgentPickView view(make(folder, AgentKind::pi));
    view.resize(440, 300);
    view.show();
    // Lets pending show and layout events run before the drawn lines are read.
    QTest::qWait(10);
    EXPECT_EQ(view.folderLabel()->text(), u"~/code/app");
    ASSERT_EQ(view.lines().size(), 2);
    EXPECT_EQ(view.lines()[0].label, u"Pi");
    EXPECT_EQ(view.lines()[0].detail, u"qwen3:4b");
    EXPECT_EQ(view.lines()[1].rect.height(), qRound(AgentPickView::rowHeight * currentUIScale()));

    // The keys go to the text field, which keeps the focus role while the list moves. Down goes
    // from Pi to Claude, and Return picks that row.
    QTest::keyClick(view.field(), Qt::Key_Down);
    QTest::keyClick(view.field(), Qt::Key_Return);
    EXPECT_EQ(picked, QList<AgentKind>({AgentKind::claude}));

    // Neither name contains an "x", so the rows give way to one message line. Its row of -1 marks
    // it as belonging to no entry of the model.
    QTest::keyClicks(view.field(), u"x"_qs);
    ASSERT_EQ(view.lines().size(), 1);
    EXPECT_EQ(view.lines()[0].label, u"Nichts gefunden.");
    EXPECT_EQ(view.lines()[0].row, -1);

    // A long folder keeps its end.
    AgentPickView narrow(make(u"/very/long/path/of/many/folders/that/does/not/fit/at/all/into/the/line/project"_qs,
                              AgentKind::claude));
    narrow.resize(200, 300);
    narrow.show();
    QTest::qWait(10);
    // At 200 pixels the path must stay on one line and lose its front, because the last folder is
    // what tells paths apart. The tooltip still gives the label's full text().
    ASSERT_EQ(narrow.folderLabel()->shownLines().size(), 1);
    EXPECT_TRUE(narrow.folderLabel()->shownLines()[0].startsWith(u"…"_qs));
    EXPECT_TRUE(narrow.folderLabel()->shownLines()[0].endsWith(u"/project"_qs));
    EXPECT_EQ(narrow.folderLabel()->effectiveToolTip(), narrow.folderLabel()->text());
}

}  // namespace
