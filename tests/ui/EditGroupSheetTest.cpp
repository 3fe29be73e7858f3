/*
 * Exercises the group editing sheet on two levels: the model alone, fed with folder texts, names
 * and drops, and the presented view, driven by synthetic keys, clicks and drag events. The fixture
 * creates a small folder tree below the home directory, so expectations can be written both as
 * absolute paths and with a tilde. Models built by the fixture's helper report into shared lists
 * and counters, which the tests read after each save. View tests go through the presenter and let
 * events settle before they rely on keyboard focus.
 */
#include "model/GroupStore.h"
#include "model/Settings.h"
#include "ui/ColorTheme.h"
#include "ui/DialogFootBar.h"
#include "ui/EditGroupModel.h"
#include "ui/EditGroupView.h"
#include "ui/PathField.h"

#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "SheetHost.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QTest>

using quenmar::EditGroupModel;
using quenmar::EditGroupView;
using quenmar::Group;
using Hint = quenmar::EditGroupModel::Hint;

namespace {

// The hints are compared word for word. The idle text stands for a folder that resolves with
// nothing to report, the second goes with the error flag set, and the third appears only for an
// existing group whose folder changes.
const QString idle = u"Tab vervollständigt · Ctrl+Shift+O Dateiauswahl · Ordner hineinziehen"_qs;
const QString notFound = u"Ordner nicht gefunden · Tab vervollständigt, Ctrl+Shift+O wählt in der Dateiauswahl"_qs;
const QString moved = u"Neue Sessions starten im neuen Ordner, laufende bleiben in ihrem."_qs;

class EditGroupTest : public quenmar::test::SheetHostTest {
protected:
    // The tree is built for ambiguity: "d" begins both "dev" and "docs", "p" begins both
    // "projects" and "play", and "que" begins two projects. Renaming or adding a folder here can
    // change which abbreviations are unique and which candidate Tab takes first.
    EditGroupTest()
    {
        for (const char* folder : {"dev/projects/quenmar", "dev/projects/queue", "dev/play", "docs"})
            make(QString::fromLatin1(folder));
    }
    QString home() const { return QDir::homePath(); }
    // Missing parents are created too, and an existing folder is no error. The returned path is
    // joined but not cleaned, so a caller that passes ".." has to clean it before comparing.
    QString make(const QString& relative)
    {
        QDir().mkpath(home() + u'/' + relative);
        return home() + u'/' + relative;
    }
    // A group with one session, marked as favourite and without a host. Tests that need a remote
    // group set the host on the result.
    static Group local(const QString& name, const QString& cwd, const QString& id = u"g1"_qs)
    {
        return Group{id, name, u"#fab387"_qs, cwd, {u"s1"_qs}, true, std::nullopt};
    }
    // A model that records its saves and beeps.
    std::unique_ptr<EditGroupModel> model(Group group, QList<Group> others = {}, bool isNew = false)
    {
        // Both callbacks capture the fixture, so the model must not outlive the test body that
        // holds it.
        auto made = std::make_unique<EditGroupModel>(std::move(group), std::move(others), isNew);
        made->onSave = [this](const Group& saved) { m_saved.append(saved); };
        made->beep = [this] { ++m_beeps; };
        return made;
    }

    // Holds the groups handed to the save callback, in order; a refused save adds nothing. Tests
    // that save repeatedly clear it in between.
    QList<Group> m_saved;
    int m_beeps = 0;
};

TEST_F(EditGroupTest, AnAbbreviationNamesTheOneFolderItLeadsToAndAnAmbiguousOneNone)
{
    auto sheet = model(local(u"home"_qs, home()), {}, true);
    EXPECT_EQ(sheet->folder(), u"~"_qs);

    // Each segment is matched as a prefix, and the whole path has to be unique, not each segment.
    // "d" and "p" alone fit several folders, but only dev/projects has a child that begins with
    // "quen".
    sheet->setFolder(u"~/d/p/quen"_qs);
    EXPECT_EQ(sheet->resolvedFolder(), home() + u"/dev/projects/quenmar"_qs);
    EXPECT_EQ(sheet->hint(), (Hint{u"→ ~/dev/projects/quenmar"_qs, false}));

    // "que" begins both "quenmar" and "queue".
    sheet->setFolder(u"~/d/p/que"_qs);
    EXPECT_EQ(sheet->resolvedFolder(), std::nullopt);
    EXPECT_EQ(sheet->hint(), (Hint{notFound, true}));
    // Saving while the folder is unresolved beeps once and does not reach the save callback.
    sheet->save();
    EXPECT_EQ(m_beeps, 1);
    EXPECT_TRUE(m_saved.isEmpty());

    // Tab takes the first candidate in name order; with nothing (more) to
    // complete it leaves the text alone, for Tab to move on.
    EXPECT_TRUE(sheet->completeFolder());
    // "quenmar" sorts before "queue" because they first differ at the fourth letter, "n" against
    // "u".
    EXPECT_EQ(sheet->folder(), u"~/dev/projects/quenmar"_qs);
    EXPECT_FALSE(sheet->completeFolder());
    sheet->setFolder(u"~/zzz"_qs);
    EXPECT_FALSE(sheet->completeFolder());
    // The count is still the one from the refused save: a completion that finds nothing is silent.
    EXPECT_EQ(m_beeps, 1);
    EXPECT_EQ(sheet->folder(), u"~/zzz"_qs);

    // A folder is completed from home also when typed without "~/".
    sheet->setFolder(u"d/pl"_qs);
    EXPECT_EQ(sheet->resolvedFolder(), home() + u"/dev/play"_qs);
    sheet->save();
    ASSERT_EQ(m_saved.size(), 1);
    EXPECT_EQ(m_saved[0].cwd, home() + u"/dev/play"_qs);
    // The name was never set by hand, so the save carries the name of the folder last resolved.
    EXPECT_EQ(m_saved[0].name, u"play"_qs);
}

TEST_F(EditGroupTest, TheNameFollowsTheFolderOnlyWhileItIsTheFolderName)
{
    auto sheet = model(local(u"docs"_qs, home() + u"/docs"_qs));
    sheet->setFolder(u"~/dev/play"_qs);
    EXPECT_EQ(sheet->name(), u"play"_qs);
    // An unresolved text in between does not count as a folder.
    sheet->setFolder(u"~/dev/pl"_qs);
    sheet->setFolder(u"~/dev/nothing"_qs);
    sheet->setFolder(u"~/docs"_qs);
    // Traced: "docs" became "play", "~/dev/pl" still leads to play, and "~/dev/nothing" leads
    // nowhere and leaves the name alone. The name therefore still equals the last resolved
    // folder's name, and the step to docs may replace it.
    EXPECT_EQ(sheet->name(), u"docs"_qs);

    // "Handbuch" differs from the folder's name, which ends the following: the next folder change
    // leaves it as typed.
    sheet->setName(u"Handbuch"_qs);
    sheet->setFolder(u"~/dev/play"_qs);
    EXPECT_EQ(sheet->name(), u"Handbuch"_qs);
    sheet->save();
    ASSERT_EQ(m_saved.size(), 1);
    EXPECT_EQ(m_saved[0].name, u"Handbuch"_qs);
    EXPECT_EQ(m_saved[0].cwd, home() + u"/dev/play"_qs);
    // Fields the sheet does not edit have to come through a save unchanged.
    EXPECT_EQ(m_saved[0].sessionIds, QStringList{u"s1"_qs});
    EXPECT_TRUE(m_saved[0].favorite);
}

TEST_F(EditGroupTest, TheHintSaysWhereTheFolderLeadsAndWhoElseHasIt)
{
    const QString docs = home() + u"/docs"_qs;
    const QString play = home() + u"/dev/play"_qs;
    const Group sharer = local(u"Teiler"_qs, play, u"g2"_qs);
    Group remoteTwin = local(u"Fern"_qs, play, u"g3"_qs);
    // The same path on another host is a different folder, so this group must not count as sharing
    // it.
    remoteTwin.host = u"box"_qs;
    const QString shared = u"Den Ordner hat auch die Gruppe „Teiler“."_qs;
    // The group's own cwd is the folder before editing, and the typed text is entered afterwards;
    // whether the hint speaks of a move depends on comparing the two.
    struct Case {
        const char* what;
        Group group;
        bool isNew;
        QList<Group> others;
        QString typed;
        Hint expected;
    };
    // The parts of a hint are stacked in a fixed order, one per line: where an abbreviation leads,
    // that the group moves, who shares the folder. Typing "~/dev/pl" for a group in docs gives all
    // three when another local group has play. If play is already the group's own folder, the same
    // text gives only the idle hint, although the folder is shared.
    const QList<Case> cases{
        {"new, plain path", local(u"d"_qs, docs), true, {}, docs, {idle, false}},
        {"new, abbreviated", local(u"d"_qs, docs), true, {}, u"~/dev/pl"_qs, {u"→ ~/dev/play"_qs, false}},
        {"new, shared", local(u"d"_qs, docs), true, {sharer}, play, {shared, false}},
        {"new, remote group with the folder", local(u"d"_qs, docs), true, {remoteTwin}, play, {idle, false}},
        {"existing, kept though shared", local(u"d"_qs, play), false, {sharer}, u"~/dev/pl"_qs, {idle, false}},
        {"existing, moved", local(u"d"_qs, docs), false, {}, play, {moved, false}},
        {"existing, moved and shared", local(u"d"_qs, docs), false, {sharer}, u"~/dev/pl"_qs,
         {u"→ ~/dev/play\n"_qs + moved + u'\n' + shared, false}},
        {"nothing there", local(u"d"_qs, docs), false, {}, u"~/nirgends"_qs, {notFound, true}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh model, since the hint depends on the folder the model started
        // with.
        auto sheet = model(c.group, c.others, c.isNew);
        sheet->setFolder(c.typed);
        EXPECT_EQ(sheet->hint(), c.expected) << c.what;
    }
    Group remote = local(u"box"_qs, home());
    remote.host = u"box.example"_qs;
    EXPECT_EQ(model(remote)->hint(), (Hint{u"ssh · box.example"_qs, false}));
}

TEST_F(EditGroupTest, ARemoteGroupRefusesDropsAndKeepsItsFolder)
{
    const QString file = home() + u"/docs/readme.md"_qs;
    // The file has to exist, because a dropped file stands for the folder that contains it.
    quenmar::test::writeFile(file.toStdString(), "x");
    Group remote = local(u"box"_qs, u"/srv/remote/cwd"_qs);
    remote.host = u"box"_qs;
    auto sheet = model(remote);
    EXPECT_FALSE(sheet->drop({QUrl::fromLocalFile(home() + u"/dev"_qs)}));
    // Beyond refusing a drop, the model also ignores a folder handed to it directly. The save then
    // succeeds without a beep, although the remote path is not looked up on this machine.
    sheet->takeFolder(home() + u"/dev"_qs);
    sheet->save();
    ASSERT_EQ(m_saved.size(), 1);
    EXPECT_EQ(m_saved[0].cwd, u"/srv/remote/cwd"_qs);
    EXPECT_EQ(m_saved[0].host, u"box"_qs);
    EXPECT_EQ(m_beeps, 0);

    auto localSheet = model(local(u"d"_qs, home() + u"/dev"_qs));
    // Neither URL yields a folder: one names a local path that does not exist, the other is not
    // local at all.
    EXPECT_FALSE(localSheet->drop({QUrl::fromLocalFile(home() + u"/gone"_qs), QUrl(u"https://x.example/a"_qs)}));
    // The missing path is skipped rather than ending the search, and the file after it gives its
    // parent, docs.
    EXPECT_TRUE(localSheet->drop({QUrl::fromLocalFile(home() + u"/gone"_qs), QUrl::fromLocalFile(file)}));
    EXPECT_EQ(localSheet->folder(), u"~/docs"_qs);
}

TEST_F(EditGroupTest, NamesAndColoursAreSavedTidy)
{
    Group group = local(u"Alt"_qs, home() + u"/docs"_qs);
    // Not a hex colour, so each save below has to replace it with the fallback colour.
    group.color = u"rot"_qs;
    struct Case {
        QString typed;
        QString saved;
    };
    // Only the ends are trimmed, so the inner line break stays. A name that is empty after
    // trimming falls back to the group's previous one.
    for (const Case& c : QList<Case>{{u"  Neu \t"_qs, u"Neu"_qs}, {u"   "_qs, u"Alt"_qs}, {u""_qs, u"Alt"_qs},
                                     {u" Zwei\nZeilen "_qs, u"Zwei\nZeilen"_qs}}) {
        m_saved.clear();
        auto sheet = model(group);
        sheet->setName(c.typed);
        sheet->save();
        ASSERT_EQ(m_saved.size(), 1);
        EXPECT_EQ(m_saved[0].name, c.saved) << c.typed.toStdString();
        EXPECT_EQ(m_saved[0].color, u"#6c7086"_qs);
    }
    group.color = u"#ABCDEF"_qs;
    m_saved.clear();
    model(group)->save();
    EXPECT_EQ(m_saved.at(0).color, u"#abcdef"_qs);
}

TEST_F(EditGroupTest, OnlyHomeAndPathsBelowItAreWrittenWithATilde)
{
    // The sibling's name begins with "home". Where the home directory is called just that,
    // comparing strings without regard to the path separator would take the sibling for a folder
    // below it.
    const QString sibling = make(u"../homestead/p"_qs);
    EXPECT_EQ(EditGroupModel::abbreviateHome(home()), u"~"_qs);
    EXPECT_EQ(EditGroupModel::abbreviateHome(home() + u"/docs"_qs), u"~/docs"_qs);
    EXPECT_EQ(EditGroupModel::abbreviateHome(QDir::cleanPath(sibling)), QDir::cleanPath(sibling));
    EXPECT_EQ(EditGroupModel::abbreviateHome(u"/"_qs), u"/"_qs);

    // A group in the sibling folder shows its path whole and can be saved.
    auto sheet = model(local(u"p"_qs, QDir::cleanPath(sibling)));
    EXPECT_EQ(sheet->folder(), QDir::cleanPath(sibling));
    sheet->setName(u"P"_qs);
    sheet->save();
    ASSERT_EQ(m_saved.size(), 1);
    EXPECT_EQ(m_saved[0].cwd, QDir::cleanPath(sibling));
}

TEST_F(EditGroupTest, ANewGroupStartsInTheStartFolderWithTheNextColour)
{
    quenmar::GroupStore store(home() + u"/groups.json"_qs);
    // Occupies the first palette colour, so the new group is expected to get the second.
    store.add(quenmar::Group{u"a"_qs, u"a"_qs, QString::fromLatin1(quenmar::GroupStore::palette[0]), u"/"_qs, {}, false, {}});
    quenmar::Settings::setStartFolder(u"~/docs/"_qs);
    const Group group = EditGroupModel::newGroup(store);
    // The start folder was set with a tilde and a trailing slash; the group gets it expanded and
    // without the slash, which also leaves "docs" as the last segment for the name.
    EXPECT_EQ(group.cwd, home() + u"/docs"_qs);
    EXPECT_EQ(group.name, u"docs"_qs);
    EXPECT_EQ(group.color, QString::fromLatin1(quenmar::GroupStore::palette[1]));
    EXPECT_EQ(group.id, group.id.toLower());
    EXPECT_FALSE(group.host);
    quenmar::Settings::setStartFolder(u"/"_qs);
    // The root has no last segment to take a name from, so the path itself serves as the name.
    EXPECT_EQ(EditGroupModel::newGroup(store).name, u"/"_qs);
}

TEST_F(EditGroupTest, TheSheetSavesWithReturnAndGoesWithEscape)
{
    quenmar::GroupStore store(home() + u"/groups.json"_qs);
    store.add(local(u"docs"_qs, home() + u"/docs"_qs));
    QList<Group> saved;
    // An unknown id presents nothing and returns null.
    ASSERT_EQ(EditGroupView::presentExisting(m_presenter, store, u"nope"_qs, {}), nullptr);
    EditGroupView* view =
        EditGroupView::presentExisting(m_presenter, store, u"g1"_qs, [&](const Group& g) { saved.append(g); });
    ASSERT_EQ(shown<EditGroupView>(), view);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), view->nameField());
    ASSERT_TRUE(m_presenter.overlay()->scroll()->footBar());
    EXPECT_EQ(m_presenter.overlay()->scroll()->footBar()->foot().button, u"Speichern"_qs);

    QTest::keyClicks(view->nameField(), u"!"_qs);
    view->folderField()->setFocus();
    view->folderField()->selectAll();
    QTest::keyClicks(view->folderField(), u"~/dev/pl"_qs);
    // No line about sharing appears, as the store holds only the group being edited. Typing into
    // the field has to update the model on each key for the label to be current here.
    EXPECT_EQ(view->hintLabel()->text(), u"→ ~/dev/play\n"_qs + moved);
    // A picked swatch is the one ringed.
    view->swatches().at(20)->click();
    EXPECT_TRUE(view->swatches().at(20)->isChecked());
    EXPECT_FALSE(view->swatches().at(0)->isChecked());
    // The key goes to whatever has focus after the swatch was clicked, so Return has to save from
    // there and not just from a text field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].name, u"docs!"_qs);
    EXPECT_EQ(saved[0].cwd, home() + u"/dev/play"_qs);
    // Swatches are numbered straight through the palettes: number 20 is colour 6 of palette 1,
    // with 14 swatches before that palette.
    EXPECT_EQ(saved[0].color, EditGroupView::palettes().at(1).colors.at(6));
    EXPECT_EQ(m_presenter.overlay(), nullptr);

    EditGroupView::presentNew(m_presenter, store, [&](const Group& g) { saved.append(g); });
    ASSERT_NE(shown<EditGroupView>(), nullptr);
    settle();
    ASSERT_TRUE(m_presenter.overlay()->scroll()->footBar());
    EXPECT_EQ(m_presenter.overlay()->scroll()->footBar()->foot().button, u"Anlegen"_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(m_presenter.overlay(), nullptr);
    // Still the one group from Return: Escape closes the sheet without calling the save callback.
    EXPECT_EQ(saved.size(), 1);
}

TEST_F(EditGroupTest, TabCompletesInTheFieldAndTheOpenKeyOpensTheFileDialog)
{
    Group remote = local(u"box"_qs, home());
    remote.host = u"box"_qs;
    auto* remoteView = EditGroupView::present(m_presenter, remote, {}, false, {});
    // A remote sheet has no folder field at all, so callers must expect null here.
    EXPECT_EQ(remoteView->folderField(), nullptr);
    EXPECT_EQ(remoteView->hintLabel()->text(), u"ssh · box"_qs);

    auto* view = EditGroupView::present(m_presenter, local(u"d"_qs, home() + u"/docs"_qs), {}, false, {});
    settle();
    view->folderField()->setFocus();
    view->folderField()->selectAll();
    QTest::keyClicks(view->folderField(), u"~/dev/"_qs);
    // "~/dev/" leaves "play" and "projects" as candidates; the first in name order is taken and
    // the focus stays.
    QTest::keyClick(view->folderField(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view->folderField());
    EXPECT_EQ(view->folderField()->text(), u"~/dev/play"_qs);

    QTest::keyClick(view->folderField(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QFileDialog* dialog = nullptr;
    // The view does not hand out its dialog, so it is looked up among the visible top-level
    // windows.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<QFileDialog*>(widget); found && found->isVisible())
            dialog = found;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), home() + u"/dev/play"_qs);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    // The sheet stays open behind the non-modal dialog.
    EXPECT_EQ(shown<EditGroupView>(), view);
    dialog->selectFile(home() + u"/docs"_qs);
    // QFileDialog narrows accept() to protected, while QDialog has it public. The call is virtual,
    // so the file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_EQ(view->folderField()->text(), u"~/docs"_qs);
}

// Tab in the folder field completes while there is something to complete,
// then moves on as from any field: it stayed in the field for good, and the
// colours and "Speichern" were reached only by Shift+Tab.
TEST_F(EditGroupTest, TabLeavesTheFolderFieldOnceNothingIsLeftToComplete)
{
    // The folder is complete and has no subfolders, so Tab has nothing to do in the field from the
    // start.
    auto* view = EditGroupView::present(m_presenter, local(u"play"_qs, home() + u"/dev/play"_qs), {}, false, {});
    settle();
    QList<QWidget*> stops;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        stops.append(QApplication::focusWidget());
    }
    // Exactly one stop in six means that the focus came into the field and left it with the next
    // Tab.
    EXPECT_EQ(stops.count(view->folderField()), 1);
    ASSERT_FALSE(view->swatches().isEmpty());
    EXPECT_TRUE(stops.contains(view->swatches().first()));
    EXPECT_EQ(view->folderField()->text(), u"~/dev/play"_qs);
    EXPECT_EQ(m_beeps, 0);
}

}  // namespace

namespace {

// Drags `urls` over `view` and drops them; whether the view showed the
// drop frame while hovering.
bool dragAndDrop(EditGroupView* view, const QList<QUrl>& urls)
{
    // The events only point to this data, so it has to outlive both of them.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = view->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    // Read between the two events, because the drop clears the state again. The drop is sent even
    // if the view refused the drag, which lets callers check that a refusing sheet stays
    // unchanged.
    const bool framed = view->dropping();
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
    EXPECT_FALSE(view->dropping());
    return framed;
}

TEST_F(EditGroupTest, AFolderDroppedOnALocalSheetBecomesItsFolder)
{
    auto* view = EditGroupView::present(m_presenter, local(u"d"_qs, home() + u"/docs"_qs), {}, false, {});
    EXPECT_TRUE(dragAndDrop(view, {QUrl::fromLocalFile(home() + u"/dev/play"_qs)}));
    EXPECT_EQ(view->folderField()->text(), u"~/dev/play"_qs);

    Group remote = local(u"box"_qs, home());
    remote.host = u"box"_qs;
    auto* far = EditGroupView::present(m_presenter, remote, {}, false, {});
    EXPECT_FALSE(dragAndDrop(far, {QUrl::fromLocalFile(home() + u"/dev/play"_qs)}));
    // Read from the model, since the remote sheet has no folder field; "~" is the home path it
    // started with.
    EXPECT_EQ(far->model().folder(), u"~"_qs);
}

}  // namespace
