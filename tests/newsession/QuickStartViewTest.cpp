// The quick-start overlay as drawn: its status line, its rows and their
// labels, the phase's footer, and clicks and keys reaching the model.
#include "NewSessionKit.h"
#include "support/QtPrint.h"

#include "model/LocalModelFailure.h"
#include "newsession/QuickStartView.h"
#include "ui/ElidedLabel.h"
#include "ui/ColorTheme.h"
#include "ui/DialogFoot.h"
#include "ui/PathField.h"
#include "ui/RelativeDate.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPromise>
#include <QTest>

using namespace quenmar;
using namespace quenmar::test;

namespace {

// Each test gets a temporary project tree and one view over hand-made candidates. The model's
// callbacks write into starts, closes and the beeps counter, so a test acts through widgets or the
// view's static cancel and primary, then reads what reached the outside.
class QuickStartOverlay : public NewSessionKit {
protected:
    // The name is the last path segment unless a group is given; then the group's name is shown
    // and the folder name stays as an alias. For "code/shop" with group "Laden" the name is
    // "Laden" and the aliases are "shop" and "Laden".
    QuickStartCandidate candidate(const QString& relative, QuickStartCandidate::Source source, int sessions = 0,
                                  double lastUsed = 0, const QString& group = {})
    {
        QuickStartCandidate c;
        c.path = make(relative);
        c.name = group.isEmpty() ? relative.section(u'/', -1) : group;
        c.aliases = {relative.section(u'/', -1)};
        if (!group.isEmpty())
            c.aliases.append(group);
        c.source = source;
        c.sessions = sessions;
        c.lastUsed = lastUsed;
        return c;
    }
    // Passes no model name and no ask function, so confirming an idea leads straight from the idea
    // phase to the pick phase. The returned reference holds until the next open() replaces the
    // view.
    QuickStartView& open(QList<QuickStartCandidate> candidates)
    {
        auto* model = new QuickStartModel(std::move(candidates), std::nullopt, {});
        model->beep = [this] { ++beeps; };
        model->onStart = [this](const QuickStartCandidate& c, const QString& prompt) { starts.append({c.path, prompt}); };
        model->onClose = [this] { ++closes; };
        m_view = std::make_unique<QuickStartView>(model);
        // A fixed clock keeps relative dates such as "gestern" the same on every run. It is set
        // before the view is shown, so no row is drawn with another time.
        m_view->now = [] { return QDateTime::fromSecsSinceEpoch(qint64(now)); };
        m_view->resize(640, 520);
        m_view->show();
        // Runs the event loop briefly so that showing and layout are done before a test asks for
        // visibility or row geometry.
        QTest::qWait(10);
        return *m_view;
    }

    std::unique_ptr<QuickStartView> m_view;
    // One pair of path and prompt for each start, in the order they happened.
    QList<QPair<QString, QString>> starts;
    int closes = 0;
};

TEST_F(QuickStartOverlay, TheStatusLineFollowsTheNameInTheIdea)
{
    // The group's name differs from its folder, so the status line has to give both: the name
    // found in the text and the path "~/code/shop" it stands for.
    QuickStartView& view = open({candidate(u"code/shop"_qs, QuickStartCandidate::Source::group, 0, 0, u"Laden"_qs),
                                 candidate(u"code/other"_qs, QuickStartCandidate::Source::repo)});
    EXPECT_EQ(view.statusLabel()->toolTip(), u"kein Name im Text · ohne lokales Modell zuletzt benutzte zuerst");
    QTest::keyClicks(view.ideaField(), u"Im Laden fehlt"_qs);
    EXPECT_EQ(view.model().idea(), u"Im Laden fehlt");
    EXPECT_EQ(view.statusLabel()->toolTip(), u"erkannt: Laden · ~/code/shop");
    // Replaces the whole text without key presses. The recognised name has to go again once the
    // text no longer holds it.
    view.ideaField()->setText(u"Im fehlt"_qs);
    EXPECT_TRUE(view.statusLabel()->toolTip().startsWith(u"kein Name im Text · "_qs));
    QTest::keyClick(view.ideaField(), Qt::Key_Tab);
    QTest::keyClick(view.ideaField(), Qt::Key_Down);
    EXPECT_EQ(view.model().idea(), u"Im fehlt") << "Tab and the arrows change nothing";
    EXPECT_EQ(view.model().phase(), QuickStartModel::Phase::idea);
    // Cancelling in the idea phase closes the overlay. In the pick phase it steps back to the idea
    // instead, which the rows test checks.
    QuickStartView::cancel(view.model());
    EXPECT_EQ(closes, 1);
}

TEST_F(QuickStartOverlay, RowsLabelsAndTheirClicks)
{
    // A day and a minute before the fixed time, which relativeDate gives as "gestern".
    const double yesterday = now - 86400 - 60;
    // One candidate for each kind of source in use here, so each kind of trailing label appears
    // once. The click below relies on the rows keeping this order.
    QuickStartView& view = open({candidate(u"a/three"_qs, QuickStartCandidate::Source::session, 3, yesterday),
                                 candidate(u"b/group"_qs, QuickStartCandidate::Source::group),
                                 candidate(u"c/used"_qs, QuickStartCandidate::Source::folder),
                                 candidate(u"d/repo"_qs, QuickStartCandidate::Source::repo)});
    view.model().setIdea(u"go on"_qs);
    QTest::keyClick(view.ideaField(), Qt::Key_Return);
    ASSERT_EQ(view.model().phase(), QuickStartModel::Phase::pick);
    EXPECT_TRUE(view.filterField()->isVisible());
    EXPECT_FALSE(view.ideaField()->isVisible());
    EXPECT_EQ(view.findChild<DialogFoot*>()->data().button, u"Starten");
    QStringList labels;
    // The session row has two trailing parts and the others one. Joined with a bar, the first
    // reads "3 Sessions|gestern".
    for (int row = 0; row < 4; ++row)
        labels.append(view.rowTrailing(row).join(u'|'));
    EXPECT_EQ(labels, QStringList({u"3 Sessions|"_qs + relativeDate(QDateTime::fromSecsSinceEpoch(qint64(yesterday)),
                                                                     QDateTime::fromSecsSinceEpoch(qint64(now))),
                                   u"Gruppe"_qs, u"benutzter Ordner"_qs, u"Git"_qs}));
    // The list above builds its date with the same function the row may use, so the word itself is
    // pinned here.
    EXPECT_EQ(relativeDate(QDateTime::fromSecsSinceEpoch(qint64(yesterday)), QDateTime::fromSecsSinceEpoch(qint64(now))),
              u"gestern");
    EXPECT_EQ(view.listView()->model()->rowCount(), 4);
    EXPECT_FALSE(view.emptyLabel()->isVisible());

    // Index 2 is the third row, c/used. visualRect answers in viewport coordinates, so the click
    // has to go to the viewport and not to the list itself.
    const QRect third = view.listView()->visualRect(view.listView()->model()->index(2, 0));
    QTest::mouseClick(view.listView()->viewport(), Qt::LeftButton, {}, third.center());
    // A single click starts the project, and without a local model the prompt is the idea
    // unchanged.
    EXPECT_EQ(starts, (QList<QPair<QString, QString>>{{home() + u"/c/used"_qs, u"go on"_qs}}));

    QTest::keyClicks(view.filterField(), u"zzz"_qs);
    EXPECT_EQ(view.listView()->model()->rowCount(), 0);
    EXPECT_TRUE(view.emptyLabel()->isVisible());
    EXPECT_EQ(view.emptyLabel()->text(), u"Kein Projekt gefunden.");
    const QLabel& empty = *view.emptyLabel();
    EXPECT_EQ(empty.palette().color(empty.foregroundRole()), ColorTheme::current().muted) << "drawn in muted";
    // With no row left there is nothing to start, so Return beeps.
    QTest::keyClick(view.filterField(), Qt::Key_Return);
    EXPECT_EQ(beeps, 1);
    QuickStartView::cancel(view.model());
    EXPECT_EQ(view.model().phase(), QuickStartModel::Phase::idea);
    EXPECT_EQ(view.ideaField()->text(), u"go on") << "Escape keeps the idea";
    EXPECT_EQ(closes, 0);
}

// However the model's answer ends, the pick list takes the keyboard: typing
// filters and the arrows move the selection, with the keys going wherever the
// keyboard is.
TEST_F(QuickStartOverlay, ThePickListHasTheKeyboardWhateverTheModelDid)
{
    // Each ending settles the promise while the model is thinking. The loop calls finish()
    // afterwards, since a result or an exception alone does not finish a QPromise.
    const struct {
        const char* name;
        std::function<void(QPromise<QString>&)> end;
    } endings[] = {
        {"answers", [](QPromise<QString>& p) { p.addResult(u"{\"index\":1,\"sure\":true,\"prompt\":\"go\"}"_qs); }},
        {"fails", [](QPromise<QString>& p) { p.setException(LocalModelFailure(u"HTTP 400: Failed to initialize"_qs)); }},
        {"times out", [](QPromise<QString>& p) { p.setException(LocalModelFailure(u"keine Antwort nach 20 s"_qs)); }},
        {"is skipped",
         [](QPromise<QString>& p) {
             // Return skips the wait. The answer that follows comes too late and must neither move
             // the phase nor take the keyboard away.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             p.addResult(u"{}"_qs);
         }},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        // Declared before the view, so it is still alive when the view goes. The ask function
        // below holds it by reference.
        QPromise<QString> answer;
        // Three rows leave room below the selection: the Down key must raise it by one, which
        // could not happen from the last row. Unlike open(), this passes a model name and an ask
        // function, which brings in the thinking phase.
        auto* model = new QuickStartModel({candidate(u"code/ab"_qs, QuickStartCandidate::Source::repo),
                                           candidate(u"code/cd"_qs, QuickStartCandidate::Source::repo),
                                           candidate(u"code/ce"_qs, QuickStartCandidate::Source::repo)},
                                          u"qwen3"_qs, [&](const QString&, const QString&) {
                                              // Started before the future is handed out, so the
                                              // model sees a running question and not one that has
                                              // yet to begin.
                                              answer.start();
                                              return answer.future();
                                          });
        QuickStartView view(model);
        view.resize(640, 520);
        view.show();
        // focusWidget() is null while no window of the application has the focus, and the keys
        // below are sent to whatever it returns.
        QApplication::setActiveWindow(&view);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == view.ideaField(); }));
        QTest::keyClicks(QApplication::focusWidget(), u"weiter"_qs);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(model->phase(), QuickStartModel::Phase::thinking);
        ending.end(answer);
        answer.finish();
        // The end of a future may reach the model through the event loop, so the phase is polled
        // while events run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->phase() == QuickStartModel::Phase::pick; }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == view.filterField(); }));
        // Read and not assumed, because the endings may leave different rows selected.
        const int selected = model->selected();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(model->selected(), selected + 1);
        QTest::keyClicks(QApplication::focusWidget(), u"c"_qs);
        EXPECT_EQ(model->filter(), u"c");
    }
}

TEST_F(QuickStartOverlay, AVanishedFolderShowsItsErrorLine)
{
    QuickStartView& view = open({candidate(u"x"_qs, QuickStartCandidate::Source::repo)});
    view.model().setIdea(u"go"_qs);
    // The first call confirms the idea and opens the pick list; the second, further down, tries to
    // start the selected row.
    QuickStartView::primary(view.model());
    // Removed after the list is up, so the missing folder has to be noticed at the moment of
    // starting.
    QDir(home() + u"/x"_qs).removeRecursively();
    QuickStartView::primary(view.model());
    EXPECT_EQ(view.originLabel()->text(), u"~/x existiert nicht mehr");
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(starts.isEmpty());
}

TEST_F(QuickStartOverlay, ThousandsOfRowsAreNotAllBuilt)
{
    // Built by hand and not with candidate(), which would call make() for each of the 3000 paths.
    // These folders need not exist for the list to show them.
    QList<QuickStartCandidate> many;
    for (int i = 0; i < 3000; ++i) {
        QuickStartCandidate c;
        c.path = u"/nowhere/p%1"_qs.arg(i);
        c.name = u"p%1"_qs.arg(i);
        c.aliases = {c.name};
        many.append(c);
    }
    QuickStartView& view = open(many);
    view.model().setIdea(u"go"_qs);
    QuickStartView::primary(view.model());
    EXPECT_EQ(view.listView()->model()->rowCount(), 3000);
    // The allowance covers the list's own helpers such as the viewport and scroll bars; a widget
    // per row would exceed it at once.
    EXPECT_TRUE(view.listView()->findChildren<QWidget*>().size() < 20) << "rows are painted, not widgets";
    // The selection begins at row 0, so moving by 2000 lands on index 2000, far below the visible
    // part.
    view.model().moveSelection(2000);
    QTest::qWait(10);
    const QRect row = view.listView()->visualRect(view.listView()->model()->index(2000, 0));
    EXPECT_TRUE(row.top() >= 0 && row.bottom() < view.listView()->viewport()->height())
        << "the selection scrolls into view: " << row.y() << " in " << view.listView()->viewport()->height();
    // QRect::bottom() is top + height - 1, so a row flush with the lower edge of a 400 pixel
    // viewport ends at 399. Coming from above, the list scrolls just far enough and does not
    // centre the row.
    EXPECT_EQ(row.bottom(), view.listView()->viewport()->height() - 1) << "at the edge it came from";
}

}  // namespace
