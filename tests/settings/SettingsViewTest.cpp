// The overlay's view on its own: every page of the table that exists, in its
// order, focus running column by column, and the search summed over pages.
#include "settings/HotkeySettings.h"
#include "settings/SettingRow.h"
#include "settings/SettingsColumns.h"
#include "settings/SettingsMenuPicker.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsSections.h"
#include "settings/SettingsTable.h"
#include "settings/SettingsView.h"
#include "ui/DialogFoot.h"
#include "ui/FilterBar.h"
#include "ui/ListFilter.h"
#include "ui/Localization.h"

#include "SettingsFixture.h"
#include "support/QtPrint.h"

using namespace quenmar;

namespace {

class SettingsViewTest : public test::SettingsFixture {};

TEST_F(SettingsViewTest, PagesInTheTableOrderAndFocusColumnByColumn)
{
    SettingsView view(new SettingsModel);
    QStringList titles;
    QList<QWidget*> pickers;
    // Shortcut blocks are not SettingsSection objects and have no title() to ask here, so their
    // names come from the part they show. Whatever else turns up must be a section.
    for (SettingsBlock* block : view.blocks()) {
        if (auto* keys = qobject_cast<HotkeySettings*>(block)) {
            titles.append(HotkeySettings::partTitle(keys->part()));
            continue;
        }
        auto* page = qobject_cast<SettingsSection*>(block);
        ASSERT_NE(page, nullptr);
        titles.append(page->title());
        for (QWidget* row : page->table().rows()) {
            auto* settingRow = qobject_cast<SettingRow*>(row);
            // Rows of another type and controls other than pickers are passed over. What remains
            // is the pickers in block order, the order the focus chain is held against.
            if (auto* picker = settingRow ? qobject_cast<SettingsMenuPicker*>(settingRow->control()) : nullptr)
                pickers.append(picker);
        }
    }
    EXPECT_EQ(titles, (QStringList{"Sessions", "Claude", "Konten", "Darstellung", "Anpassen", "Baum und Kacheln", "Updates",
                                    "Auto-Modus", "Rückfragen", "Lokale Modelle: Ollama", "Lokale Modelle: llama.cpp",
                                    "Modelle für Funktionen", "Navigation", "Kacheln verwalten"}));
    EXPECT_EQ(SettingsSections::table().size(), 14);

    view.resize(1600, 1000);
    view.show();
    ASSERT_EQ(view.columns().columns(), 2);
    EXPECT_GT(view.columns().splitIndex(), 0);
    QList<QWidget*> chain;
    // Qt's focus chain is a ring, so the walk ends when it is back at the view, or earlier once it
    // has found as many pickers as the pages hold.
    for (QWidget* next = view.nextInFocusChain(); next != &view && chain.size() < pickers.size();
         next = next->nextInFocusChain()) {
        if (qobject_cast<SettingsMenuPicker*>(next))
            chain.append(next);
    }
    // With two columns on screen, equal lists mean that focus finishes the first column before it
    // enters the second, rather than jumping across by height.
    EXPECT_EQ(chain, pickers);
}

TEST_F(SettingsViewTest, HitsAddUpOverPagesAndTheHintFollowsTheFilter)
{
    SettingsView view(new SettingsModel);
    EXPECT_EQ(view.hint(), QStringLiteral("Änderungen gelten sofort · / sucht · Esc schließt"));
    view.filter().open();
    EXPECT_EQ(view.hint(), QStringLiteral("⏎ zum ersten Treffer · Esc beendet die Suche"));
    // The sessions page whole, three confirmation rows, one Claude row, the
    // three local features and the shortcuts; a choice's label is not searched.
    view.filter().setQuery(QStringLiteral("session"));
    const QStringList words{QStringLiteral("session")};
    // The shortcut hits are counted with the same words instead of being written down, so a new
    // action does not break the sum. Of the fixed 11, seven lie outside the sessions page, which
    // leaves four for it.
    const int keys = static_cast<int>(HotkeySettings::visibleActions(HotkeySettings::Part::navigation, words).size() +
                                      HotkeySettings::visibleActions(HotkeySettings::Part::tiles, words).size());
    EXPECT_GT(keys, 0);
    EXPECT_EQ(view.hits(), 11 + keys);
    EXPECT_EQ(view.filterBar().hits(), 11 + keys);
    view.filter().setQuery(QStringLiteral("rückfragen"));
    // Five is the full row count of the page with this title. Closing the search afterwards brings
    // the hits back to 0.
    EXPECT_EQ(view.hits(), 5);
    view.filter().setOpen(false);
    EXPECT_EQ(view.hits(), 0);
}

TEST_F(SettingsViewTest, ALanguageChangeBuildsThePagesAgain)
{
    SettingsView view(new SettingsModel);
    view.filter().open();
    view.filter().setQuery(QStringLiteral("sound"));
    ASSERT_EQ(view.hits(), 1);
    Localization::apply(Settings::Language::en);
    // The blocks are fetched anew on each try, because the rebuild replaces the pages and a list
    // taken before it would point at the old ones.
    ASSERT_TRUE(test::waitFor([&] {
        const QList<SettingsBlock*> blocks = view.blocks();
        return std::any_of(blocks.begin(), blocks.end(), [](SettingsBlock* block) {
            auto* page = qobject_cast<SettingsPage*>(block);
            return page && page->title() == QStringLiteral("Tree and tiles");
        });
    }));
    EXPECT_EQ(view.foot().data().button, QStringLiteral("Done"));
    // The new pages search too.
    EXPECT_EQ(view.hits(), 1);
    // The language holds for the whole process, so it is put back for tests that compare German
    // texts.
    Localization::apply(Settings::Language::de);
}

}  // namespace
