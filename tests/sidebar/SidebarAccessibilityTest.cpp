/*
 * Checks what a screen reader gets from the session tree: names, values, states, levels, actions,
 * and the events sent when these change. The tests fill a view and read it back through Qt's
 * accessibility interfaces or the view's own row elements. Rows catch up with the data when they
 * are asked for, through childCount() or accessibleElements(), or when the view repaints, so one
 * of these must come between a change and the check for its event. With the fixture's data the row
 * positions are 0 Alpha, 1 eins, 2 Beta, 3 zwei, 4 drei and 5 Leer.
 */
#include "SidebarFixture.h"

#include "support/AccessibilityEvents.h"
#include "support/QtPrint.h"
#include "ui/Localization.h"

#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <gtest/gtest.h>

using namespace quenmar;
using namespace quenmar::test;

namespace {

// Qt takes a plain function as its update handler, which cannot reach a fixture, so the ids are
// gathered in a static list. It outlives the single test and has to be cleared in SetUp.
QList<QAccessible::Id>& valueChanges()
{
    static QList<QAccessible::Id> ids;
    return ids;
}

void recordEvent(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::ValueChanged)
        valueChanges().append(event->uniqueId());
}

// Qt tells its update handler nothing unless its accessibility layer is on,
// which the offscreen platform never switches on by itself.
class SidebarAccessibility : public SidebarFixture {
protected:
    void SetUp() override
    {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        // The previous handler is kept because the handler is global to the process; TearDown puts
        // it back.
        oldHandler = QAccessible::installUpdateHandler(recordEvent);
        valueChanges().clear();
        // Alpha lists ghost, but no session has that id. It gets no row and is not counted, so
        // Alpha reads as having 1 session.
        groups = {makeGroup(u"ga"_qs, u"Alpha"_qs, {u"a1"_qs, u"ghost"_qs}),
                  makeGroup(u"gb"_qs, u"Beta"_qs, {u"b1"_qs, u"b2"_qs}), makeGroup(u"gc"_qs, u"Leer"_qs, {})};
        sessions = {makeSession(u"a1"_qs, u"eins"_qs, 0), makeSession(u"b1"_qs, u"zwei"_qs, 0, u"running"_qs),
                    makeSession(u"b2"_qs, u"drei"_qs, 0)};
        view.sidebarUpdate(groups, sessions);
    }
    void TearDown() override { QAccessible::installUpdateHandler(oldHandler); }

    QAccessibleInterface* tree() { return QAccessible::queryAccessibleInterface(&view); }
    // The outline is flat for Qt: sessions are siblings of their group's row, not children of it,
    // so one loop over the direct children reaches the whole tree.
    QStringList texts(QAccessible::Text which)
    {
        QStringList list;
        QAccessibleInterface* outline = tree();
        for (int i = 0; i < outline->childCount(); ++i)
            list.append(outline->child(i)->text(which));
        return list;
    }

    QAccessible::UpdateHandler oldHandler = nullptr;
    QList<Group> groups;
    QList<Session> sessions;
};

TEST_F(SidebarAccessibility, RowsReadAsAnOutlineWithLabelsAndValues)
{
    // As at launch: German carries the forms of its counted texts.
    Localization::apply(Settings::Language::de);
    view.unread = {u"a1"_qs};
    view.selected = {u"a1"_qs, u"b2"_qs};
    QAccessibleInterface* outline = tree();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->role(), QAccessible::Tree);
    EXPECT_EQ(outline->text(QAccessible::Name), u"Sessions"_qs);
    EXPECT_EQ(texts(QAccessible::Name),
              (QStringList{u"Gruppe Alpha, 1 Session"_qs, u"Session eins"_qs, u"Gruppe Beta, 2 Sessions"_qs,
                           u"Session zwei"_qs, u"Session drei"_qs, u"Gruppe Leer, 0 Sessions"_qs}));
    // The parts come in a fixed order: status, new, selected, group. Zwei has the raw status
    // running but reads as not started, since no attach manager is set on the view.
    EXPECT_EQ(texts(QAccessible::Value),
              (QStringList{u""_qs, u"nicht gestartet, neu, ausgewählt, in Gruppe Alpha"_qs, u""_qs,
                           u"nicht gestartet, in Gruppe Beta"_qs, u"nicht gestartet, ausgewählt, in Gruppe Beta"_qs,
                           u""_qs}));
    EXPECT_EQ(texts(QAccessible::Description), texts(QAccessible::Value));
    EXPECT_EQ(outline->child(1)->role(), QAccessible::TreeItem);
    EXPECT_TRUE(outline->child(1)->state().selected);
    EXPECT_TRUE(outline->child(0)->state().expanded);

    QStringList selectedKeys;
    for (A11yElement* element : view.accessibleSelectedRows())
        selectedKeys.append(element->key());
    EXPECT_EQ(selectedKeys, (QStringList{u"s:a1"_qs, u"s:b2"_qs}));

    // A selected session in a collapsed group has no row to select.
    view.toggleCollapsed(u"gb"_qs);
    // Six rows less zwei and drei leave four. Of the two selected sessions only a1 still has a
    // row, yet Beta's name goes on counting its hidden sessions.
    EXPECT_EQ(outline->childCount(), 4);
    EXPECT_EQ(view.accessibleSelectedRows().size(), 1);
    EXPECT_TRUE(outline->child(2)->state().collapsed);
    EXPECT_EQ(outline->child(2)->text(QAccessible::Name), u"Gruppe Beta, 2 Sessions"_qs);
}

TEST_F(SidebarAccessibility, LevelsFollowGrouping)
{
    tree()->childCount();
    QList<int> levels;
    for (A11yElement* element : view.accessibleElements())
        levels.append(element->outlineRow()->level);
    EXPECT_EQ(levels, (QList<int>{0, 1, 0, 1, 1, 0}));
    // Setting the flag alone is not enough here; the update that follows lays the rows out again.
    // Without groups three session rows remain, at level 0.
    view.grouped = false;
    view.sidebarUpdate(groups, sessions);
    levels.clear();
    for (A11yElement* element : view.accessibleElements())
        levels.append(element->outlineRow()->level);
    EXPECT_EQ(levels, (QList<int>{0, 0, 0}));
}

TEST_F(SidebarAccessibility, AStatusChangeAnnouncesOnceAndElementsAreKept)
{
    TempHome folder;
    Terminals terminals(folder.root());
    view.attach = terminals.manager.get();
    // Attaching is what lets the raw status count: the same session that read as not started now
    // reads as working.
    terminals.attach(sessions[1]);
    tree()->childCount();
    A11yElement* zwei = view.accessibleElements()[3];
    EXPECT_EQ(zwei->text(QAccessible::Value), u"arbeitet, in Gruppe Beta"_qs);
    // Attaching has changed zwei's value, which may already have been announced. Clearing here
    // makes the next check speak for an unchanged tree alone.
    valueChanges().clear();
    tree()->childCount();
    EXPECT_TRUE(valueChanges().isEmpty());

    sessions[1].rawStatus = u"waiting"_qs;
    view.sidebarUpdate(groups, sessions);
    tree()->childCount();
    // The second request finds nothing new and must add no event. The element is also the same
    // object as before, so a reader holding it keeps a valid row.
    tree()->childCount();
    EXPECT_EQ(view.accessibleElements()[3], zwei);
    EXPECT_EQ(valueChanges(), QList<QAccessible::Id>{zwei->id()});
    EXPECT_EQ(zwei->text(QAccessible::Value), u"wartet, in Gruppe Beta"_qs);
}

TEST_F(SidebarAccessibility, PressSetsTheAnchorBeforeSelectingAndActionsComeInOrder)
{
    std::optional<QString> anchorAtSelect;
    QStringList selects;
    view.onSelect = [&](const QStringList& ids, SidebarView::SelectMode mode) {
        // Copies the anchor at the moment of the call; looking at it afterwards could not show
        // that it was set before the selection.
        anchorAtSelect = view.anchor;
        selects.append(ids.join(u',') + (mode == SidebarView::SelectMode::replace ? u" replace"_qs : u" other"_qs));
    };
    QStringList news;
    view.onNewSession = [&](const QString& id) { news.append(id); };
    view.onNewTerminal = [&](const QString& id) { news.append(u"terminal "_qs + id); };
    QAccessibleInterface* outline = tree();
    QAccessibleActionInterface* session = outline->child(3)->actionInterface();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), u"Umbenennen"_qs, u"Schließen"_qs}));
    session->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(anchorAtSelect, u"b1"_qs);

    QAccessibleActionInterface* group = outline->child(2)->actionInterface();
    EXPECT_EQ(group->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), u"Einklappen"_qs, u"Neue Session"_qs,
                           u"Favorit"_qs, u"Bearbeiten"_qs, u"Schließen"_qs}));
    // Pressing a group selects its sessions in one replacing call, hence the joined b1,b2 rather
    // than two entries.
    group->doAction(QAccessibleActionInterface::pressAction());
    group->doAction(u"Neue Session"_qs);
    EXPECT_EQ(selects, (QStringList{u"b1 replace"_qs, u"b1,b2 replace"_qs}));
    EXPECT_EQ(news, QStringList{u"gb"_qs});
    // Actions are addressed by their visible, translated names. Folding renames this one, so a
    // caller has to read the names again before it can unfold the group.
    group->doAction(u"Einklappen"_qs);
    EXPECT_TRUE(view.collapsed.contains(u"gb"_qs));
    EXPECT_EQ(tree()->child(2)->actionInterface()->actionNames()[1], u"Ausklappen"_qs);
}

TEST_F(SidebarAccessibility, AnEmptyTreeHasNoRows)
{
    // The six rows from SetUp must go away again, which also covers removal and not just a tree
    // that started empty.
    view.sidebarUpdate({}, {});
    EXPECT_EQ(tree()->childCount(), 0);
    EXPECT_TRUE(view.accessibleSelectedRows().isEmpty());
}

TEST_F(SidebarAccessibility, AHeldRowHearsOfItsNewStatusAfterTheRepaint)
{
    TempHome folder;
    Terminals terminals(folder.root());
    view.attach = terminals.manager.get();
    terminals.attach(sessions[1]);
    showView();
    AccessibilityEvents events;
    A11yElement* zwei = view.accessibleElements()[3];
    EXPECT_EQ(zwei->text(QAccessible::Description), u"arbeitet, in Gruppe Beta"_qs);
    events.clear();

    // Nobody asks for the rows again: the repaint brings the change.
    sessions[1].rawStatus = u"waiting"_qs;
    view.sidebarUpdate(groups, sessions);
    // The wait must not ask for the rows, as that would bring them up to date by itself and hide a
    // repaint that fails to. The view was shown for the same reason: a hidden one does not paint.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.of(QAccessible::DescriptionChanged, zwei).isEmpty(); }, 5000));
    EXPECT_EQ(zwei->text(QAccessible::Description), u"wartet, in Gruppe Beta"_qs);
    EXPECT_EQ(events.of(QAccessible::DescriptionChanged).size(), 1);
}

TEST_F(SidebarAccessibility, TheCursorRowIsTheReadersFocusWhileTheTreeHasTheKeyboard)
{
    showView();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // The window has to be active and the tree focused first, because moving the cursor row sends
    // focus events only while the tree has the keyboard.
    view.setFocus();
    ASSERT_TRUE(view.hasFocus());
    AccessibilityEvents events;
    view.setFocused(u"b1"_qs);
    A11yElement* zwei = view.accessibleElements()[3];
    ASSERT_EQ(zwei->key(), u"s:b1"_qs);
    ASSERT_EQ(events.of(QAccessible::Focus).size(), 1);
    EXPECT_EQ(events.of(QAccessible::Focus, zwei).size(), 1);
    EXPECT_EQ(events.of(QAccessible::ActiveDescendantChanged).size(), 1);
    EXPECT_TRUE(zwei->state().focused);
    EXPECT_EQ(tree()->focusChild(), zwei);

    events.clear();
    view.setFocused(u"b2"_qs);
    EXPECT_EQ(events.of(QAccessible::Focus, view.accessibleElements()[4]).size(), 1);
    EXPECT_FALSE(zwei->state().focused);

    // Elsewhere with the keyboard, the tree does not pull the reader back.
    view.clearFocus();
    events.clear();
    view.setFocused(u"a1"_qs);
    EXPECT_TRUE(events.of(QAccessible::Focus).isEmpty());

    // Coming back, the reader lands on the cursor row, after the tree.
    view.setFocus();
    // Two focus events are expected, one for the tree and then one for the cursor row. The last
    // one decides where the reader ends up, so that is the one resolved to a name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.of(QAccessible::Focus).size() >= 2; }, 5000));
    EXPECT_EQ(QAccessible::accessibleInterface(events.of(QAccessible::Focus).last().id)->text(QAccessible::Name),
              u"Session eins"_qs);
}

TEST_F(SidebarAccessibility, FoldingTellsTheHeldGroupRowItsStateAndActions)
{
    AccessibilityEvents events;
    A11yElement* beta = view.accessibleElements()[2];
    events.clear();
    view.toggleCollapsed(u"gb"_qs);
    // This request makes the held row compare itself with the data; the events are looked up after
    // it.
    view.accessibleElements();
    const auto changed = events.of(QAccessible::StateChanged, beta);
    ASSERT_EQ(changed.size(), 1);
    // These flags say which states flipped, not their new values, so folding sets both expanded
    // and collapsed. The action event belongs to the renamed fold action, while the group's name
    // stays the same.
    EXPECT_TRUE(changed[0].changed.expanded);
    EXPECT_TRUE(changed[0].changed.collapsed);
    EXPECT_FALSE(changed[0].changed.selected);
    EXPECT_EQ(events.of(QAccessible::ActionChanged, beta).size(), 1);
    EXPECT_TRUE(events.of(QAccessible::NameChanged, beta).isEmpty());
}

}  // namespace
