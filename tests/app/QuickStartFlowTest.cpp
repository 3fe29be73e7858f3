// The quick start in the application: how its overlay takes the place of
// others, the candidates the delegate gathers and refreshes after a scan,
// and the road from an idea to a session with it as first prompt.
#include "SessionKit.h"

#include "newsession/NewSessionView.h"
#include "palette/PaletteWindow.h"
#include "newsession/QuickStartView.h"
#include "ui/PathField.h"

#include "support/QtPrint.h"

#include <QApplication>
#include <QKeyEvent>

using namespace quenmar;
using namespace quenmar::test;

namespace {

// Runs the quick start through the real delegate and judges it by what the overlay holds. A test
// opens it by an action or a hotkey, sets the idea, and then asks for the view by type or fires
// the overlay's primary action. Such steps can close or replace the overlay, so the view is looked
// up anew after them. The path ends in the session registry, the group store and the recorded
// starts, where the idea must arrive as the end of the text.
class QuickStartFlow : public SessionKit {
protected:
    template <class View>
    View* shown()
    {
        OverlayPanel* panel = delegate().sheets().overlay();
        // Null stands for no overlay, an overlay without a scroll and a view of another type
        // alike, since qobject_cast gives null on a mismatch. A failed lookup alone does not prove
        // that the overlay is gone.
        return panel && panel->scroll() ? qobject_cast<View*>(panel->scroll()->content()) : nullptr;
    }
    void returnKey()
    {
        // Copied before the call: the action may close the overlay, and the function stored in it
        // could then be destroyed while it runs.
        const auto action = delegate().sheets().overlay()->onPrimary;
        action();
    }
};

TEST_F(QuickStartFlow, TheOverlayWaitsForAnOpenPanelAndReplacesASheet)
{
    started();
    delegate().sheets().toggle(SheetPresenter::Panel::about);
    ASSERT_TRUE(delegate().sheets().openPanel());
    actions().showQuickStart();
    EXPECT_FALSE(shown<QuickStartView>());
    delegate().sheets().dismiss();
    ASSERT_TRUE(shown<QuickStartView>()) << "shown once the panel closed";
    EXPECT_EQ(shown<QuickStartView>()->model().idea(), u"");

    delegate().sheets().dismiss();
    actions().showNewSession(std::nullopt);
    ASSERT_TRUE(shown<NewSessionView>());
    actions().showQuickStart();
    EXPECT_FALSE(shown<NewSessionView>());
    ASSERT_TRUE(shown<QuickStartView>());

    delegate().sheets().dismiss();
    delegate().showPalette(QString());
    ASSERT_TRUE(delegate().palette().isVisible());
    actions().showQuickStart();
    EXPECT_FALSE(delegate().palette().isVisible()) << "the palette closes first";
    ASSERT_TRUE(shown<QuickStartView>());

    // The idea is filled first, so that the empty one below shows a reset and not a value that was
    // never set.
    shown<QuickStartView>()->model().setIdea(u"x"_qs);
    actions().showQuickStart();
    ASSERT_TRUE(shown<QuickStartView>());
    EXPECT_EQ(shown<QuickStartView>()->model().idea(), u"") << "a fresh quick start";
    const auto cancel = delegate().sheets().overlay()->onCancel;
    cancel();
    EXPECT_FALSE(shown<QuickStartView>()) << "Esc in the idea phase closes it";
}

TEST_F(QuickStartFlow, AnIdeaNamingAGroupStartsThereWithTheIdeaAsPrompt)
{
    writeGroups({Group{u"g"_qs, "Tidewell", "#a6e3a1", qs(project), {}, false, std::nullopt}});
    // A repository beside the group's folder, which the scan finds.
    const std::filesystem::path other = project.parent_path() / "harbour";
    std::filesystem::create_directories(other / ".git");
    started();
    delegate().keys().performHotkey(HotkeyAction::quickStart);
    ASSERT_TRUE(shown<QuickStartView>()) << "the key opens it";
    // The reference points into the open view, so its last use comes before the Return that closes
    // the overlay.
    QuickStartModel& model = shown<QuickStartView>()->model();
    const auto hasOther = [&] {
        return std::any_of(model.candidates().cbegin(), model.candidates().cend(),
                           [&](const QuickStartCandidate& c) { return c.path == qs(other); });
    };
    EXPECT_FALSE(hasOther()) << "not known before the scan";
    ASSERT_TRUE(waitWithEvents([&] {
        return std::any_of(model.candidates().cbegin(), model.candidates().cend(),
                           [&](const QuickStartCandidate& c) { return c.path == qs(other); });
    })) << "the scan's repository joins the open overlay";
    // The dereference relies on the wait above having found the candidate.
    EXPECT_EQ(QuickStartView::sourceLabel(*std::find_if(model.candidates().cbegin(), model.candidates().cend(),
                                                        [&](const QuickStartCandidate& c) { return c.path == qs(other); })),
              u"Git");

    shown<QuickStartView>()->ideaField()->setText(u"Tidewell needs a dark mode"_qs);
    EXPECT_EQ(QuickStartView::statusText(model), u"erkannt: Tidewell · ~/work/project");
    returnKey();
    ASSERT_EQ(model.phase(), QuickStartModel::Phase::pick) << "no local model: the names decide";
    EXPECT_EQ(model.list().first().path, qs(project));
    // The first Return led from the idea to the pick list; this one takes the entry on top, the
    // group's folder, and starts the session there.
    returnKey();
    EXPECT_FALSE(shown<QuickStartView>());
    const QList<Session>& sessions = started().sessionRegistry()->sessions();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.first().cwd, qs(project));
    ASSERT_TRUE(running(sessions.first().id));
    EXPECT_EQ(started().store().groupWithId(u"g"_qs)->sessionIds, QStringList({sessions.first().id}));
    ASSERT_TRUE(waitWithEvents([&] { return !starts().isEmpty(); }));
    EXPECT_TRUE(starts().first().endsWith(u"Tidewell needs a dark mode"_qs)) << starts().first().toStdString();
}

}  // namespace
