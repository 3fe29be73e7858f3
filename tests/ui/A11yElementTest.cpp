/*
 * Turns the clickable regions of a drawn widget into accessible elements and checks that they keep
 * their identity across layouts, announce value changes, follow scale and position, and go away
 * with their view. Accessibility events pass through a handler installed by the fixture into one
 * shared list, which tests clear just before the step they measure. DrawnView hands its previous
 * elements back to each sync, so reuse can be proved by comparing pointers. The tests at the end
 * need no fixture: they check hit testing on plain regions and the German and English words spoken
 * for session states.
 */
#include "ui/A11yElement.h"
#include "ui/DrawnViewAccessible.h"
#include "ui/Localization.h"
#include "ui/SpokenState.h"

#include "ThemeTestBase.h"

#include "support/QtPrint.h"

#include <QAccessible>
#include <QPushButton>
#include <QWidget>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <gtest/gtest.h>

#include <memory>

using quenmar::A11yCustomAction;
using quenmar::A11yElement;
using quenmar::HitRegion;
using quenmar::SessionStatus;

namespace {

struct SeenEvent {
    QAccessible::Event type;
    QAccessible::Id id;
    QVariant value;
};

// The update handler is a plain function pointer and cannot carry a fixture object, so the events
// live in a function-local static. The list therefore outlives a single test, and the fixture
// empties it each time.
QList<SeenEvent>& seenEvents()
{
    static QList<SeenEvent> events;
    return events;
}

void recordEvent(QAccessibleEvent* event)
{
    QVariant value;
    // The cast is valid for ValueChanged alone; for other event types the stored value stays an
    // invalid QVariant.
    if (event->type() == QAccessible::ValueChanged)
        value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
    seenEvents().append({event->type(), event->uniqueId(), value});
}

// Returns a filtered copy in order of arrival, so clearing seenEvents() later does not touch a
// result already taken.
QList<SeenEvent> valueEvents()
{
    QList<SeenEvent> found;
    for (const SeenEvent& event : seenEvents())
        if (event.type == QAccessible::ValueChanged)
            found.append(event);
    return found;
}

// A drawn view as the real ones are: regions laid out, elements synced from
// them, both answered from the same list.
class DrawnView : public QWidget {
public:
    QList<A11yElement*> accessibleElements() const { return elements; }
    void layOut(const QList<HitRegion>& newRegions)
    {
        regions = newRegions;
        // The old list goes in and the result replaces it. Passing an empty list instead would
        // lose the elements that the next layout is meant to find again.
        elements = A11yElement::sync(this, elements, regions);
    }
    QList<HitRegion> regions;
    QList<A11yElement*> elements;
};

// Qt tells its update handler nothing unless its accessibility layer is on,
// which the offscreen platform never switches on by itself.
class A11yElementTest : public quenmar::test::ThemeTestBase {
protected:
    A11yElementTest()
    {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        // Activation and the handler come before the clear, so events raised while setting up do
        // not count in a test. The former handler is kept because the hook is process-wide and has
        // to be put back.
        m_oldHandler = QAccessible::installUpdateHandler(recordEvent);
        seenEvents().clear();
        quenmar::installDrawnViewAccessible<DrawnView>();
    }
    ~A11yElementTest() override
    {
        QAccessible::installUpdateHandler(m_oldHandler);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
    }
    // The default action does nothing but is still a callable, so a region made without one counts
    // as pressable, which the Button role check relies on. Leaving out the value means none at
    // all, not an empty text.
    static HitRegion region(QRectF rect, const QString& label, std::optional<QString> value = std::nullopt,
                            std::function<void()> action = [] {})
    {
        return {rect, label, std::move(value), std::move(action)};
    }

    QAccessible::UpdateHandler m_oldHandler = nullptr;
};

TEST_F(A11yElementTest, SyncingTwiceKeepsTheElementsAndSaysNothing)
{
    DrawnView view;
    const QList<HitRegion> regions{region({0, 0, 10, 10}, "Zoom"), region({10, 0, 10, 10}, "Schließen", "offen")};
    view.layOut(regions);
    const QList<A11yElement*> first = view.elements;
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0]->text(QAccessible::Name), "Zoom");
    EXPECT_EQ(first[1]->text(QAccessible::Value), "offen");
    EXPECT_EQ(first[0]->role(), QAccessible::Button);
    // The first value is announced once.
    EXPECT_EQ(valueEvents().size(), 1);

    seenEvents().clear();
    view.layOut(regions);
    // The lists hold pointers, so equality means the same objects in the same order, not just
    // equal labels. The next check covers events of every type, not only value changes.
    EXPECT_EQ(view.elements, first);
    EXPECT_TRUE(seenEvents().isEmpty());
    EXPECT_EQ(QAccessible::accessibleInterface(first[0]->id()), first[0]);
}

TEST_F(A11yElementTest, AChangedOrRemovedValueIsAnnouncedOnce)
{
    DrawnView view;
    view.layOut({region({0, 0, 10, 10}, "Session 1", "wartet")});
    A11yElement* element = view.elements.at(0);
    // The first layout has already announced "wartet"; without this clear, the count after the
    // change would be 2 instead of 1.
    seenEvents().clear();

    view.layOut({region({0, 0, 10, 10}, "Session 1", "arbeitet")});
    ASSERT_EQ(view.elements.at(0), element);
    ASSERT_EQ(valueEvents().size(), 1);
    EXPECT_EQ(valueEvents()[0].id, element->id());
    EXPECT_EQ(valueEvents()[0].value, "arbeitet");

    seenEvents().clear();
    // Taking a value away counts as a change to the empty string and is announced once. Repeating
    // the layout without a value must then stay silent.
    view.layOut({region({0, 0, 10, 10}, "Session 1")});
    ASSERT_EQ(valueEvents().size(), 1);
    EXPECT_EQ(valueEvents()[0].value, QString());
    EXPECT_EQ(element->text(QAccessible::Value), QString());

    seenEvents().clear();
    view.layOut({region({0, 0, 10, 10}, "Session 1")});
    EXPECT_TRUE(valueEvents().isEmpty());
}

TEST_F(A11yElementTest, DroppedElementsLeaveAndDuplicateLabelsShareOne)
{
    DrawnView view;
    view.layOut({region({0, 0, 10, 10}, "A"), region({0, 10, 10, 10}, "B")});
    A11yElement* a = view.elements[0];
    // The ids are saved while both elements exist, because the pointer to "B" must not be used
    // after the next layout drops it.
    const QAccessible::Id aId = a->id();
    const QAccessible::Id bId = view.elements[1]->id();

    // Both regions named "A" find the one element the last list had.
    view.layOut({region({0, 0, 10, 10}, "A", "1"), region({0, 20, 10, 10}, "A", "2")});
    ASSERT_EQ(view.elements.size(), 2);
    EXPECT_EQ(view.elements[0], a);
    EXPECT_EQ(view.elements[1], a);
    // The later region wins: the shared element is configured with "1" first and "2" second, and
    // ends up with the second rectangle as well.
    EXPECT_EQ(a->text(QAccessible::Value), "2");
    EXPECT_EQ(a->viewRect(), QRectF(0, 20, 10, 10));
    EXPECT_EQ(QAccessible::accessibleInterface(bId), nullptr);

    // The view lists the shared element once.
    QAccessibleInterface* viewInterface = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(viewInterface, nullptr);
    EXPECT_EQ(viewInterface->childCount(), 1);

    // The element stands in the old list twice, yet it has to be removed just once.
    view.layOut({});
    EXPECT_TRUE(view.elements.isEmpty());
    EXPECT_EQ(QAccessible::accessibleInterface(aId), nullptr);
}

TEST_F(A11yElementTest, FramesFollowTheScaleAndTheView)
{
    use(u"mocha"_qs, 1.5);
    auto view = std::make_unique<DrawnView>();
    view->resize(200, 100);
    view->move(40, 30);
    view->show();
    view->layOut({region({10, 4, 20, 8}, "Umbenennen")});
    A11yElement* element = view->elements.at(0);
    // Regions are given unscaled. At 1.5, x 10 becomes 15, y 4 becomes 6, and the size 20 by 8
    // becomes 30 by 12. viewRect() is relative to the view, while rect() is in screen coordinates.
    EXPECT_EQ(element->viewRect(), QRectF(15, 6, 30, 12));
    EXPECT_EQ(element->rect(), QRect(view->mapToGlobal(QPoint(15, 6)), QSize(30, 12)));
    EXPECT_EQ(element->parent()->object(), view.get());
    EXPECT_FALSE(element->state().invisible);

    // Once the view is gone, the element has an empty frame until the event
    // loop takes it away.
    const QAccessible::Id id = element->id();
    view.reset();
    EXPECT_EQ(element->rect(), QRect());
    EXPECT_EQ(element->parent(), nullptr);
    EXPECT_TRUE(element->state().invisible);
    EXPECT_EQ(QAccessible::accessibleInterface(id), element);
    QCoreApplication::processEvents();
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
}

TEST_F(A11yElementTest, PressIsOfferedOnlyWithAClosure)
{
    QWidget view;
    int pressed = 0, renamed = 0;
    // With no candidates, reuse() makes a new element. "row" is its identity and separate from the
    // spoken label "Session 1", as the last check shows by finding it under "row" again.
    A11yElement* element = A11yElement::reuse("row", {});
    element->configure(&view, "Session 1", std::nullopt, {0, 0, 10, 10}, {}, {});
    auto* actions = element->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().isEmpty());
    // Pressing without a closure has to do nothing; calling an empty std::function would throw.
    actions->doAction(QAccessibleActionInterface::pressAction());

    // The action interface fetched earlier is used again after this call, so reconfiguring must
    // change the offered actions in place. Press comes first, the custom actions follow.
    element->configure(&view, "Session 1", std::nullopt, {0, 0, 10, 10},
                       {A11yCustomAction{"Umbenennen", [&] { ++renamed; }}}, [&] { ++pressed; });
    EXPECT_EQ(actions->actionNames(), QStringList({QAccessibleActionInterface::pressAction(), "Umbenennen"}));
    actions->doAction(QAccessibleActionInterface::pressAction());
    actions->doAction("Umbenennen");
    // An unknown action name is ignored, so both counters stay at 1.
    actions->doAction("Schließen");
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(renamed, 1);
    EXPECT_EQ(A11yElement::reuse("row", {element}), element);
}

TEST_F(A11yElementTest, TheViewListsItsWidgetsThenItsElements)
{
    DrawnView view;
    view.resize(100, 40);
    auto* button = new QPushButton("Neu", &view);
    button->setGeometry(60, 0, 40, 20);
    view.show();
    view.layOut({region({0, 0, 20, 20}, "A"), region({20, 0, 20, 20}, "B")});

    QAccessibleInterface* viewInterface = QAccessible::queryAccessibleInterface(&view);
    // One button plus two elements gives three children: the widget takes index 0, the elements 1
    // and 2.
    ASSERT_EQ(viewInterface->childCount(), 3);
    EXPECT_EQ(viewInterface->child(0)->object(), button);
    EXPECT_EQ(viewInterface->child(1), view.elements[0]);
    EXPECT_EQ(viewInterface->child(2), view.elements[1]);
    EXPECT_EQ(viewInterface->indexOfChild(view.elements[1]), 2);
    // Point (25, 5) lies in B, which spans x 20 to 40, and outside the button starting at 60.
    // childAt() expects screen coordinates, hence the mapping.
    const QPoint inB = view.mapToGlobal(QPoint(25, 5));
    EXPECT_EQ(viewInterface->childAt(inB.x(), inB.y()), view.elements[1]);
}

TEST(HitRegion, FindsTheFirstRegionWithLeftAndTopEdgesInside)
{
    const QList<HitRegion> regions{{{0, 0, 10, 10}, "first", {}, [] {}},
                                   {{5, 5, 10, 10}, "second", {}, [] {}},
                                   {{20, 0, 5, 5}, "third", {}, [] {}}};
    struct Case {
        QPointF point;
        const char* label;  // none: nothing there
    };
    // Left and top edges belong to a region, right and bottom ones do not. (7, 7) lies in two
    // regions and the earlier one wins; (10, 7) is on the right edge of "first" and so falls to
    // "second"; (15, 10) is on the right edge of "second" and hits nothing.
    for (const Case& c : {Case{{0, 0}, "first"}, Case{{7, 7}, "first"}, Case{{10, 7}, "second"},
                          Case{{9.99, 9.99}, "first"}, Case{{15, 10}, nullptr}, Case{{14.9, 14.9}, "second"},
                          Case{{20, 0}, "third"}, Case{{25, 2}, nullptr}, Case{{22, 5}, nullptr},
                          Case{{-0.1, 0}, nullptr}}) {
        const HitRegion* found = HitRegion::at(regions, c.point);
        if (c.label) {
            ASSERT_NE(found, nullptr) << c.point.x() << "," << c.point.y();
            EXPECT_EQ(found->label, c.label) << c.point.x() << "," << c.point.y();
        } else {
            EXPECT_EQ(found, nullptr) << c.point.x() << "," << c.point.y();
        }
    }
    EXPECT_EQ(HitRegion::at({}, {0, 0}), nullptr);
}

TEST(SpokenState, TileStates)
{
    struct Case {
        bool attached, ended, runningShell;
        SessionStatus status;
        const char* words;
    };
    // Attachment decides first: a detached tile is "beendet" or "nicht gestartet", whatever its
    // status. An attached tile speaks its status even when ended is set, and a running shell
    // changes the words only while the status is idle.
    for (const Case& c : {Case{true, false, true, SessionStatus::idle, "Kommando läuft noch"},
                          Case{true, false, false, SessionStatus::idle, "fertig"},
                          Case{true, false, true, SessionStatus::running, "arbeitet"},
                          Case{true, true, false, SessionStatus::waiting, "wartet"},
                          Case{true, false, false, SessionStatus::error, "Fehler"},
                          Case{false, true, true, SessionStatus::idle, "beendet"},
                          Case{false, true, false, SessionStatus::running, "beendet"},
                          Case{false, false, true, SessionStatus::idle, "nicht gestartet"},
                          Case{false, false, false, SessionStatus::error, "nicht gestartet"}})
        EXPECT_EQ(quenmar::spokenTileState(c.attached, c.ended, c.runningShell, c.status), c.words)
            << c.attached << c.ended << c.runningShell << quenmar::sessionStatusText(c.status).toStdString();
}

TEST(SpokenState, SpeaksTheInterfaceLanguage)
{
    quenmar::Localization::apply(quenmar::Localization::Language::en);
    EXPECT_EQ(quenmar::spokenStatus(SessionStatus::running), "working");
    EXPECT_EQ(quenmar::spokenTileState(true, false, true, SessionStatus::idle), "command still running");
    EXPECT_EQ(quenmar::spokenTileState(false, false, false, SessionStatus::idle), "not started");
    // The language is global state, so German is applied again for tests that expect German words.
    // The checks above are EXPECTs, which let the test carry on to this line after a failure.
    quenmar::Localization::apply(quenmar::Localization::Language::de);
    EXPECT_EQ(quenmar::spokenStatus(SessionStatus::running), "arbeitet");
}

}  // namespace
