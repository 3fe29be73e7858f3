// What a screen reader finds in the workspace: a group whose drawn stack
// rows are buttons that open, rename and close their sessions.
#include "WorkspaceFixture.h"

#include "support/AccessibilityEvents.h"
#include "support/QtPrint.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>

using namespace quenmar;

namespace {

// Runs on real shells because a label depends on whether its session has a terminal. The idle
// status reads as "fertig", and the custom name sets the first session apart from the other two,
// whose title is "project".
class WorkspaceAccessibilityTest : public test::WorkspaceTest {
protected:
    WorkspaceAccessibilityTest()
    {
        startShells();
        useSessions({u"shell-1"_qs, u"shell-2"_qs, u"shell-3"_qs});
        sessions[0].customName = u"Bauplan"_qs;
        for (Session& s : sessions)
            s.rawStatus = u"idle"_qs;
    }

    // Focusing shell-2 opens its tile and leaves shell-1 and shell-3 as mere rows, so a test can
    // press a row whose tile is still closed.
    WorkspaceView& stackWorkspace()
    {
        WorkspaceView& ws = makeWorkspace();
        ws.setMode(LayoutMode::stack);
        ws.select({u"shell-1"_qs, u"shell-2"_qs, u"shell-3"_qs}, false, false);
        ws.focus(u"shell-2"_qs, false);
        return ws;
    }
    // The drawn elements among the workspace's accessible children, in order.
    static QList<QAccessibleInterface*> rows(WorkspaceView& ws)
    {
        // The interface lists child widgets as well as drawn elements. The cast to A11yElement
        // tells them apart, so callers may cast the returned entries back without checking.
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&ws);
        QList<QAccessibleInterface*> found;
        bool drawnStarted = false;
        for (int i = 0; i < group->childCount(); ++i) {
            QAccessibleInterface* child = group->child(i);
            const bool drawn = dynamic_cast<A11yElement*>(child) != nullptr;
            // Once a drawn element has been seen, a widget child after it fails the check: with
            // widget, row, row it passes, with row, widget it does not.
            EXPECT_FALSE(drawnStarted && !drawn) << "the rows follow the inherited children";
            drawnStarted = drawnStarted || drawn;
            if (drawn)
                found << child;
        }
        return found;
    }
    static QStringList labels(WorkspaceView& ws)
    {
        QStringList texts;
        for (QAccessibleInterface* row : rows(ws))
            texts << row->text(QAccessible::Name);
        return texts;
    }
};

TEST_F(WorkspaceAccessibilityTest, AGroupWithOneButtonPerStackRow)
{
    WorkspaceView& ws = stackWorkspace();
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&ws);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), u"Arbeitsfläche"_qs);

    const QList<QAccessibleInterface*> found = rows(ws);
    ASSERT_EQ(found.size(), 3) << "the open session keeps its row";
    for (qsizetype i = 0; i < found.size(); ++i) {
        auto* element = static_cast<A11yElement*>(found[i]);
        // Elements come in the order of stackRows, so the same index gives the key and the
        // rectangle to compare with.
        EXPECT_EQ(element->key(), ws.stackRows[i].second);
        EXPECT_EQ(element->viewRect(), ws.stackRows[i].first);
        EXPECT_EQ(element->role(), QAccessible::Button);
        EXPECT_EQ(element->parent()->object(), &ws);
    }
    // The lists hold pointers, so equality means identical objects, not just equal labels. A
    // screen reader may keep such an object between queries.
    EXPECT_EQ(rows(ws), found) << "the same objects on a repeated query";
    EXPECT_EQ(ws.a11y.size(), 3);
}

TEST_F(WorkspaceAccessibilityTest, RowsOnlyWhileTheStackDrawsThem)
{
    WorkspaceView& ws = stackWorkspace();
    ASSERT_EQ(rows(ws).size(), 3);
    ws.toggleZoom();
    EXPECT_TRUE(rows(ws).isEmpty()) << "zoomed";
    ws.toggleZoom();
    ws.setPreview(u"shell-1"_qs);
    EXPECT_TRUE(rows(ws).isEmpty()) << "previewing";
    ws.setPreview(std::nullopt);
    ws.setMode(LayoutMode::grid);
    EXPECT_TRUE(rows(ws).isEmpty()) << "grid";
    // The elements are dropped, not just left out of the child list.
    EXPECT_TRUE(ws.a11y.isEmpty());
}

TEST_F(WorkspaceAccessibilityTest, LabelsReadTitleStateAndGroup)
{
    WorkspaceView& ws = stackWorkspace();
    ASSERT_NE(manager->terminal(u"shell-1"_qs), nullptr);
    // shell-3 keeps its idle status in the model, yet its label changes: the missing terminal
    // outweighs the status.
    manager->stop(u"shell-3"_qs);
    ASSERT_TRUE(manager->ended().contains(u"shell-3"_qs));
    EXPECT_EQ(labels(ws), (QStringList{u"Bauplan, fertig, projekt"_qs, u"project, fertig, projekt"_qs,
                                       u"project, nicht gestartet, projekt"_qs}))
        << "a row without a terminal reads as not started, also after it ended";

    // Passes the same sessions without any groups, so the last part of the label has nothing to
    // name.
    ws.updateModel({}, sessions);
    EXPECT_EQ(labels(ws).first(), u"Bauplan, fertig"_qs) << "no group, no group part";
}

TEST_F(WorkspaceAccessibilityTest, ActionsRenameCloseAndPress)
{
    WorkspaceView& ws = stackWorkspace();
    QList<std::pair<QString, bool>> closed;
    QStringList renamed;
    ws.onCloseSession = [&](const QString& key, bool option) { closed.append({key, option}); };
    ws.onRenameSession = [&](const QString& key) { renamed << key; };
    // The interface is fetched once and used for all three actions, so the row's element has to
    // outlast the first two.
    QAccessibleActionInterface* first = rows(ws).first()->actionInterface();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), u"Umbenennen"_qs, u"Schließen"_qs}));

    first->doAction(u"Schließen"_qs);
    first->doAction(u"Umbenennen"_qs);
    // Closing through the accessible action passes false for the option flag.
    EXPECT_EQ(closed, (QList<std::pair<QString, bool>>{{u"shell-1"_qs, false}}));
    EXPECT_EQ(renamed, QStringList{u"shell-1"_qs});

    // Makes sure that the tile is closed beforehand; otherwise its presence after the press would
    // prove nothing.
    ASSERT_FALSE(ws.tileFrames.contains(u"shell-1"_qs));
    first->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(ws.focused, u"shell-1"_qs);
    EXPECT_TRUE(ws.tileFrames.contains(u"shell-1"_qs)) << "pressing opens the row's tile";
}

TEST_F(WorkspaceAccessibilityTest, ZoomingRenamesTheHeldButton)
{
    // Replaces the three sessions from the constructor with two, so both get a tile.
    useSessions({u"shell-1"_qs, u"shell-2"_qs});
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"shell-1"_qs, u"shell-2"_qs}, false, false);
    ws.applyFocus();
    test::AccessibilityEvents events;
    CellView& cell = *ws.cells.value(u"shell-1"_qs);
    // The zoom button is the second element of the tile; the name check on the next line catches a
    // changed order.
    A11yElement* zoom = cell.accessibleElements().at(1);
    ASSERT_EQ(zoom->text(QAccessible::Name), u"Zoomen"_qs);
    // Discards what the setup announced, so the count at the end covers the press and the query
    // after it.
    events.clear();

    zoom->doAction(QAccessibleActionInterface::pressAction());
    // What the repaint after the zoom does while a reader listens.
    cell.accessibleElements();
    // The pointer from before the press is read again: the element is renamed in place and
    // announces this once, rather than being replaced by a new one.
    EXPECT_EQ(zoom->text(QAccessible::Name), u"Zoom aufheben"_qs);
    EXPECT_EQ(events.of(QAccessible::NameChanged, zoom).size(), 1);
}

TEST_F(WorkspaceAccessibilityTest, TheWelcomeButtonsAreElementsThatPress)
{
    sessions.clear();
    WorkspaceView& ws = makeWorkspace();
    // No sessions, a finished poll and no error together give the welcome state, the one with
    // language buttons.
    ws.polled = true;
    ws.otherInteractiveCount = 0;
    std::optional<Settings::Language> picked;
    ws.onPickLanguage = [&](Settings::Language language) { picked = language; };
    int starts = 0;
    ws.onEmptyClick = [&] { ++starts; };
    // Painting is what fills in the buttons of the empty states, so the workspace is drawn once
    // before its children are queried.
    ws.grab();

    const QList<QAccessibleInterface*> buttons = rows(ws);
    ASSERT_EQ(buttons.size(), 3);
    QStringList names;
    for (QAccessibleInterface* button : buttons) {
        names << button->text(QAccessible::Name);
        EXPECT_EQ(button->role(), QAccessible::Button);
        EXPECT_EQ(button->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    }
    EXPECT_EQ(names.mid(0, 2), (QStringList{u"Deutsch"_qs, u"English"_qs}));
    // Only the start is compared, because more text follows the trailing space.
    EXPECT_TRUE(names[2].startsWith(u"Neue Session starten "_qs)) << names[2].toStdString();
    buttons[1]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(picked, Settings::Language::en);
    buttons[2]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(buttons[0]->rect().isValid());
}

}  // namespace
