// The sheet's keys and what it draws: moving and taking the selection,
// drops, the folder picker's key, the lines above the rows and the rows.
#include "NewSessionKit.h"

#include "model/PathNames.h"
#include "newsession/NewSessionView.h"
#include "ui/ColorTheme.h"
#include "ui/PathField.h"

#include "support/QtPrint.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace quenmar;
using namespace quenmar::test;
using Kind = NewSessionView::Line::Kind;

namespace {

// Adds the real widget to the kit. After view() the model belongs to the widget and m_model is
// null, so tests go on through sheet.model() or a reference taken before; paths() works only until
// then.
class NewSessionSheet : public NewSessionKit {
protected:
    // The sheet over the model, shown; the view takes the model.
    NewSessionView& view(std::function<void()> onOpenSettings = {})
    {
        // release() hands over ownership, so each view() call needs a fresh model() call before
        // it.
        m_view = std::make_unique<NewSessionView>(m_model.release(), std::move(onOpenSettings));
        m_view->resize(640, 560);
        m_view->show();
        QTest::qWait(10);
        return *m_view;
    }
    // Returns copies of the lines as they are now. After a change of the model a test has to ask
    // again.
    QList<NewSessionView::Line> linesOf(Kind kind) const
    {
        QList<NewSessionView::Line> found;
        for (const NewSessionView::Line& line : m_view->lines())
            if (line.kind == kind)
                found.append(line);
        return found;
    }
    // Whether the sheet shows a pixel close to `color`.
    bool paints(const QColor& color) const
    {
        const QImage image = m_view->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Adds up the differences of the three channels: 7 in each gives 21 and matches, 8
                // in each gives 24 and does not. This tolerates slight blending, but a theme color
                // near another one on the sheet would match by mistake.
                if (std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green()) +
                        std::abs(pixel.blue() - color.blue()) <
                    24)
                    return true;
            }
        return false;
    }

    std::unique_ptr<NewSessionView> m_view;
};

TEST_F(NewSessionSheet, TheSelectionMovesWithinTheListAndTabTakesIt)
{
    const QString app = make(u"code/app"_qs);
    const QString web = make(u"code/web"_qs);
    // Both uses are equally old, so the count alone puts app before web.
    writeUses({{app, 3, 60}, {web, 1, 60}});
    NewSessionModel& sheet = model();
    ASSERT_EQ(paths(), QStringList({app, web}));
    sheet.moveSelection(-1);
    EXPECT_EQ(sheet.selected(), 0);
    sheet.moveSelection(1);
    // The second step down has no row to go to and must stay at 1, not wrap to 0.
    sheet.moveSelection(1);
    EXPECT_EQ(sheet.selected(), 1);
    sheet.moveSelection(-1);
    sheet.takeSelection();
    EXPECT_EQ(sheet.query(), u"~/code/app");
    // The home-shortened path is a path query: completions now.
    EXPECT_EQ(paths(), QStringList({app}));

    // An empty list keeps 0 and Tab does nothing.
    sheet.setQuery(u"/nothing/here"_qs);
    ASSERT_TRUE(sheet.candidates().isEmpty());
    sheet.moveSelection(1);
    EXPECT_EQ(sheet.selected(), 0);
    sheet.takeSelection();
    EXPECT_EQ(sheet.query(), u"/nothing/here");
}

TEST_F(NewSessionSheet, OnlyHomeItselfAndFoldersBelowItAreShortened)
{
    // With home /…/al, a sibling /…/alice is no folder of home.
    const QString base = make(u"users"_qs);
    // The name "al" is a textual prefix of "alice", so a plain prefix test would wrongly shorten
    // the sibling's path.
    const QString al = make(u"users/al"_qs);
    const QString app = make(u"users/alice/app"_qs);
    writeRepos({app});
    NewSessionModel& sheet = model({.home = al});
    ASSERT_EQ(paths().first(), app);
    // Taking the row writes its path into the query, in full because the folder lies outside this
    // home.
    sheet.takeSelection();
    EXPECT_EQ(sheet.query(), app);
    EXPECT_EQ(abbreviateHome(al, al), u"~");
    EXPECT_EQ(abbreviateHome(al + u"/code"_qs, al), u"~/code");
    EXPECT_EQ(abbreviateHome(base + u"/alice/app"_qs, al), base + u"/alice/app"_qs);
    // With "/" as home every absolute path begins with it, and still nothing is shortened.
    EXPECT_EQ(abbreviateHome(u"/x"_qs, u"/"_qs), u"/x");
}

TEST_F(NewSessionSheet, ADropStartsInTheFirstThingThatExists)
{
    const QString folder = make(u"dropped"_qs);
    QFile file(folder + u"/main.c"_qs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    NewSessionModel& sheet = model();
    // Neither a missing local path nor a web address counts as a place to start, so the drop is
    // refused and nothing starts.
    EXPECT_FALSE(sheet.drop({QUrl::fromLocalFile(home() + u"/missing"_qs), QUrl(u"https://example.org/x"_qs)}));
    EXPECT_TRUE(started.isEmpty());
    // The missing path is skipped. The next one is a file, so its folder is used, and the home
    // folder after it is no longer looked at.
    EXPECT_TRUE(sheet.drop({QUrl::fromLocalFile(home() + u"/missing"_qs), QUrl::fromLocalFile(folder + u"/main.c"_qs),
                            QUrl::fromLocalFile(home())}));
    EXPECT_EQ(started, QList<Started>({{folder, std::nullopt}}));

    // Through the sheet: the outline while a drag hovers, the start on drop.
    NewSessionView& sheetView = view();
    // Both events only point to this object, so it has to live until the drop has been sent.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(home())});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns after the widget has handled the event, so the state can be checked
    // without waiting.
    QApplication::sendEvent(&sheetView, &enter);
    EXPECT_TRUE(sheetView.dropping());
    EXPECT_TRUE(paints(ColorTheme::current().accent));
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&sheetView, &drop);
    EXPECT_FALSE(sheetView.dropping());
    EXPECT_EQ(started.last(), (Started{home(), std::nullopt}));
}

TEST_F(NewSessionSheet, KeysInTheFieldAndClicksOnRows)
{
    const QString app = make(u"code/app"_qs);
    const QString web = make(u"code/web"_qs);
    writeUses({{app, 3, 60}, {web, 1, 60}});
    // Only web belongs to a group. A start there must carry "g", while one in app carries none.
    model({.groups = {group(u"g"_qs, u"Web"_qs, web)}});
    NewSessionView& sheet = view();
    PathField* field = sheet.field();
    type(field, Qt::Key_Down);
    EXPECT_EQ(sheet.model().selected(), 1);
    // The picker key opens at the selected row.
    type(field, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pickedFrom, QStringList({web}));
    ASSERT_TRUE(pickerAnswer);
    // The picker's answer starts its folder at once and leaves the selection alone: the Return
    // that follows still starts web, row 1.
    pickerAnswer(app);
    EXPECT_EQ(started, QList<Started>({{app, std::nullopt}}));
    type(field, Qt::Key_Return);
    EXPECT_EQ(started.last(), (Started{web, u"g"_qs}));
    // A click anywhere in a row starts it.
    const NewSessionView::Line first = linesOf(Kind::row).first();
    // The row rectangles are in the coordinates of the scrolled list, so the click goes to that
    // widget and not to the sheet. Four pixels inside the right edge is still part of the row.
    QWidget* list = sheet.scrollArea()->widget();
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(int(first.rect.right()) - 4, int(first.rect.center().y())));
    EXPECT_EQ(started.last(), (Started{app, std::nullopt}));
    // Typing reaches the query.
    QTest::keyClicks(field, u"we"_qs);
    EXPECT_EQ(sheet.model().query(), u"we");
    EXPECT_EQ(sheet.model().candidates().first().path, web);
}

TEST_F(NewSessionSheet, TheLinesAboveTheRows)
{
    // This reference stays valid after view(), because only the ownership moves, not the object.
    NewSessionModel& sheet = model();
    NewSessionView& sheetView = view();
    // A ".." part is never offered for creation, so Return finds nothing.
    sheet.setQuery(u"~/gone/../x"_qs);
    sheet.submit();
    ASSERT_EQ(linesOf(Kind::message).size(), 1);
    EXPECT_EQ(linesOf(Kind::message).first().text,
              u"~/gone/../x existiert nicht · anlegen geht nur im Home-Ordner"_qs);
    EXPECT_TRUE(paints(ColorTheme::current().errorText));
    sheet.setQuery(u"/srv/gone"_qs);
    sheet.submit();
    EXPECT_EQ(linesOf(Kind::message).first().text, u"/srv/gone existiert nicht · anlegen geht nur im Home-Ordner"_qs);
    // The added slash makes this a different query, which clears the result of the last submit.
    // What remains is the general hint, and it is not drawn in the error color.
    sheet.setQuery(u"/srv/gone/"_qs);
    EXPECT_EQ(linesOf(Kind::message).first().text,
              u"Kein Ordner gefunden. Ctrl+Shift+O wählt in der Dateiauswahl."_qs);
    EXPECT_FALSE(paints(ColorTheme::current().errorText));

    // The scanning line stands above working rows while the index scans.
    make(u"code/app/.git"_qs);
    // No completion callback is passed, so the found repository enters the list only through the
    // search() further down.
    index().startScan({home()});
    sheet.setQuery(QString());
    ASSERT_TRUE(index().scanning());
    EXPECT_EQ(linesOf(Kind::scanning).size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !index().scanning(); }, 30'000));
    sheet.search();
    EXPECT_TRUE(linesOf(Kind::scanning).isEmpty());
    ASSERT_EQ(linesOf(Kind::row).size(), 1);
    EXPECT_EQ(linesOf(Kind::row).first().trailing, u"Git");
    (void)sheetView;
}

TEST_F(NewSessionSheet, RowTitlesAndTheirRightHandText)
{
    make(u"code"_qs);
    const QString site = make(u"site"_qs);
    QFile file(home() + u"/notes.txt"_qs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    NewSessionModel& sheet = model({.groups = {group(u"g"_qs, u"Web"_qs, site)}});
    NewSessionView& sheetView = view();
    ASSERT_EQ(linesOf(Kind::row).size(), 1);
    EXPECT_EQ(linesOf(Kind::row).first().text, u"Web");
    EXPECT_EQ(linesOf(Kind::row).first().detail, u"~/site");
    // The counts have no entry for this group, which reads as 0 and does not hide the text.
    EXPECT_EQ(linesOf(Kind::row).first().trailing, u"0 Sessions");

    // The parent "code" exists and "neu" does not, so the only row offers to create it.
    sheet.setQuery(u"~/code/neu"_qs);
    NewSessionView::Line create = linesOf(Kind::row).first();
    EXPECT_EQ(create.text, u"Neuen Ordner „neu“ anlegen");
    EXPECT_EQ(create.trailing, u"neu");
    EXPECT_EQ(create.color, ColorTheme::current().accentText);
    sheet.submit();
    // The line is fetched again because the copy from before the submit still holds the old text.
    // The first submit only arms the row, which changes its title and keeps its color.
    create = linesOf(Kind::row).first();
    EXPECT_EQ(create.text, u"⏎ noch einmal: „neu“ anlegen und starten");
    EXPECT_EQ(create.color, ColorTheme::current().accentText);

    sheet.setQuery(u"~/notes.txt/x"_qs);
    // The first submit arms the row, the second tries to create the folder and fails, because
    // notes.txt is a file and cannot hold one.
    sheet.submit();
    sheet.submit();
    ASSERT_EQ(linesOf(Kind::error).size(), 1);
    EXPECT_TRUE(linesOf(Kind::error).first().text.startsWith(u"Ordner nicht angelegt: "_qs));

    // Extension entries show their own title and detail.
    EXPECT_EQ(NewSessionView::rowTitle(extension(u"1"_qs, u"Clone"_qs, u"GitHub"_qs), std::nullopt), u"Clone");
    EXPECT_EQ(NewSessionView::rowTrailing(extension(u"1"_qs, u"Clone"_qs, u"GitHub"_qs), {}), u"GitHub");
    (void)sheetView;
}

TEST_F(NewSessionSheet, TheStartLineAndItsLink)
{
    model();
    int opened = 0;
    NewSessionView& sheet = view([&] { ++opened; });
    EXPECT_TRUE(sheet.startLine()->text().startsWith(u"Startet mit: "_qs));
    ASSERT_TRUE(sheet.settingsLink());
    sheet.settingsLink()->click();
    EXPECT_EQ(opened, 1);
    // The first view took its model, so a second one is needed. Without a callback for the
    // settings there is no link at all.
    model();
    EXPECT_EQ(view().settingsLink(), nullptr);
}

TEST_F(NewSessionSheet, TheListScrollsJustEnoughToShowTheSelection)
{
    QStringList repos;
    for (int i = 0; i < 30; ++i)
        repos.append(u"/repos/r%1"_qs.arg(i, 2, 10, QChar(u'0')));
    writeRepos(repos);
    model();
    NewSessionView& sheet = view();
    QScrollBar* bar = sheet.scrollArea()->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    const int rowHeight = qRound(NewSessionView::rowHeight * currentUIScale());
    // Integer division counts whole rows only. With a viewport of 400 and rows of 44 it gives 9,
    // and 8 steps down reach row 8, whose bottom at 396 still fits without scrolling.
    const int visibleRows = sheet.scrollArea()->viewport()->height() / rowHeight;
    for (int i = 0; i < visibleRows - 1; ++i)
        type(sheet.field(), Qt::Key_Down);
    EXPECT_EQ(bar->value(), 0);
    type(sheet.field(), Qt::Key_Down);
    type(sheet.field(), Qt::Key_Down);
    // The selected row's bottom is at the viewport's bottom edge.
    const int bottom = (sheet.model().selected() + 1) * rowHeight;
    // In the same example two more steps select row 10, whose bottom is at 11 × 44 = 484, so the
    // bar stands at 84. The tolerance of 2 allows for rounding.
    EXPECT_NEAR(bar->value(), bottom - sheet.scrollArea()->viewport()->height(), 2);
    const int before = bar->value();
    type(sheet.field(), Qt::Key_Up);
    // The row above is already fully visible, so moving up must not scroll. A list that always
    // aligned the selection to the bottom would fail here.
    EXPECT_EQ(bar->value(), before);
}

}  // namespace
