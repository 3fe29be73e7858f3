// The accounts page: its rows over a real account service (see the
// fixture), the add row, switching and removing from the rows' keys, and the
// switches of the automatic change over a fresh profile.
#include "settings/AccountsSettings.h"
#include "settings/IntSlider.h"
#include "settings/SettingsTable.h"
#include "ui/ListFilter.h"

#include "SettingsAccountsFixture.h"
#include "support/QtPrint.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

using namespace quenmar;

namespace {

QStringList rowLabels(const QList<SettingRow*>& rows)
{
    QStringList labels;
    for (const SettingRow* row : rows)
        labels.append(row->titleLabel()->text());
    return labels;
}

class AccountsSettingsTest : public test::SettingsAccountsFixture {
protected:
    // The ids whose row shows "aktiv", and those that offer "Wechseln".
    QStringList marked(const AccountsSettings& page, bool active) const
    {
        QStringList ids;
        const QList<SettingRow*> rows = page.accountRows();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const bool showsActive = !page.activeMark(rows[i])->isHidden();
            EXPECT_NE(showsActive, !page.switchButton(rows[i])->isHidden()) << "row " << i;
            EXPECT_FALSE(page.removeButton(rows[i])->isHidden()) << "row " << i;
            if (showsActive == active)
                ids.append(model.accountList()[i].id);
        }
        return ids;
    }
    bool lookedUp()
    {
        bool done = false;
        QObject::connect(&model, &SettingsModel::loginLookedUp, [&] { done = true; });
        model.attachAccounts(service.get());
        return test::waitFor([&] { return done; });
    }
};

TEST_F(AccountsSettingsTest, RowsShowNamePlanAndTheActiveOne)
{
    storeTwo();
    service->accounts.append(Account{"C", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    service->accounts.append(Account{"D", "<b>Privat</b>", "<i>d</i>@example.org", "ultra_pro", std::nullopt, "max_20x"});
    profileSays(QStringLiteral("A@example.org"));
    AccountsSettings page(model);
    ASSERT_TRUE(lookedUp());

    EXPECT_EQ(rowLabels(page.accountRows()),
              (QStringList{"Konto A · Max", "Konto B · Max", "Konto", "<b>Privat</b> · Ultra"}));
    EXPECT_EQ(marked(page, true), QStringList{"A"});
    EXPECT_EQ(marked(page, false), (QStringList{"B", "C", "D"}));
    // Aliases are shown as typed, never as markup.
    EXPECT_EQ(page.accountRows().last()->titleLabel()->textFormat(), Qt::PlainText);
    // The row label is what the search finds.
    EXPECT_EQ(page.accountRows().first()->searchTitle, QStringLiteral("Konto A · Max"));
    // Claude Code holds A's login, which is stored: nothing to add.
    EXPECT_EQ(page.addRow(), nullptr);
    EXPECT_EQ(page.table().rows().size(), 4 + 8);
}

TEST_F(AccountsSettingsTest, AddRowWhileTheLoginIsUnknownOrNotStoredAndWhyAddingFailed)
{
    // No login at all: an empty list and the add row without an address.
    AccountsSettings page(model);
    ASSERT_TRUE(lookedUp());
    EXPECT_TRUE(page.accountRows().isEmpty());
    ASSERT_NE(page.addRow(), nullptr);
    EXPECT_EQ(page.addRow()->titleLabel()->text(), QStringLiteral("Angemeldeten Account hinzufügen"));
    EXPECT_TRUE(page.currentEmailLabel()->isHidden());
    EXPECT_EQ(page.table().rows().first(), page.addRow());

    // Adding finds no login: the page says so below the row, as the menu does.
    EXPECT_FALSE(page.table().rows().contains(page.addingFailureLabel()));
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return page.table().rows().contains(page.addingFailureLabel()); }));
    EXPECT_EQ(page.table().rows().indexOf(page.addingFailureLabel()), 1);
    EXPECT_TRUE(page.addingFailureLabel()->text().startsWith("Kein angemeldeter Claude-Account gefunden. Melde dich"))
        << page.addingFailureLabel()->text().toStdString();
    // Once a login is there, the next adding stores it and the words go.
    writeClaudeLogin(oauthOf("C"));
    profileSays(QStringLiteral("c@example.org"));
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return model.accountList().size() == 1; }));
    EXPECT_FALSE(page.table().rows().contains(page.addingFailureLabel()));
}

// Found by a search, "Hinzufügen" said nothing: the reason showed only once
// the search ended. It belongs to its row and shows with it.
TEST_F(AccountsSettingsTest, UnderASearchTheReasonAddingFailedShowsWithItsRow)
{
    QWidget window;
    auto* stack = new QVBoxLayout(&window);
    auto* page = new AccountsSettings(model);
    stack->addWidget(page);
    window.show();
    ASSERT_TRUE(lookedUp());
    ListFilter filter;
    filter.setOpen(true);
    page->setFilter(&filter);
    filter.setQuery(QStringLiteral("hinzufügen"));
    ASSERT_EQ(page->hits(), 1);
    ASSERT_TRUE(page->addButton()->isVisible());
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return page->table().rows().contains(page->addingFailureLabel()); }));
    EXPECT_TRUE(page->addingFailureLabel()->isVisible());
    EXPECT_EQ(page->hits(), 1) << "the reason is no hit of its own";
}

TEST_F(AccountsSettingsTest, AddingTheHeldLoginStoresItAndHidesTheRow)
{
    storeTwo();
    writeClaudeLogin(oauthOf("C"));
    profileSays(QStringLiteral("<c>@example.org"));
    AccountsSettings page(model);
    ASSERT_TRUE(lookedUp());
    ASSERT_NE(page.addRow(), nullptr);
    EXPECT_EQ(page.currentEmailLabel()->text(), QStringLiteral("<c>@example.org"));
    EXPECT_EQ(page.currentEmailLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(page.currentEmailLabel()->isHidden());

    // The capture asks the profile endpoint once more.
    profileSays(QStringLiteral("<c>@example.org"));
    page.addButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return page.addRow() == nullptr; }));
    EXPECT_EQ(rowLabels(page.accountRows()), (QStringList{"Konto A · Max", "Konto B · Max", "<c>@example.org · Max"}));
    EXPECT_TRUE(page.table().rows().size() == 3 + 8);
    // The captured login is the active one now.
    EXPECT_EQ(marked(page, true), QStringList{model.accountList().last().id});
}

TEST_F(AccountsSettingsTest, SwitchingHandsClaudeThatLoginAndRemovingAsksNothing)
{
    storeTwo();
    profileSays(QStringLiteral("A@example.org"));
    AccountsSettings page(model);
    ASSERT_TRUE(lookedUp());
    SettingRow* rowB = page.accountRows()[1];

    page.switchButton(rowB)->click();
    ASSERT_TRUE(test::waitFor([&] { return model.activeAccountId() == QStringLiteral("B"); }, std::chrono::seconds(60)));
    EXPECT_NE(heldLogin().find("sk-ant-oat01-B-SECRET"), std::string::npos);
    EXPECT_EQ(marked(page, true), QStringList{"B"});
    EXPECT_EQ(marked(page, false), QStringList{"A"});
    // The row stayed the same widget: a key it holds keeps the keyboard.
    EXPECT_EQ(page.accountRows()[1], rowB);

    page.removeButton(page.accountRows()[0])->click();
    ASSERT_TRUE(test::waitFor([&] { return page.accountRows().size() == 1; }));
    EXPECT_EQ(service->accounts.size(), 1);
    EXPECT_EQ(rowLabels(page.accountRows()), QStringList{"Konto B · Max"});
    // The address looked up at the opening is A's, stored no longer: the add row is back.
    ASSERT_NE(page.addRow(), nullptr);
    EXPECT_EQ(page.currentEmailLabel()->text(), QStringLiteral("A@example.org"));
}

TEST_F(AccountsSettingsTest, SearchFindsRowsByTheirLabelsAsTheyChange)
{
    storeTwo();
    profileSays(QStringLiteral("A@example.org"));
    AccountsSettings page(model);
    ASSERT_TRUE(lookedUp());
    ListFilter filter;
    filter.setOpen(true);
    page.setFilter(&filter);
    filter.setQuery(QStringLiteral("konto b"));
    EXPECT_EQ(page.hits(), 1);
    EXPECT_FALSE(page.accountRows()[1]->isHidden());
    EXPECT_TRUE(page.accountRows()[0]->isHidden());

    // Only the bar's 5-hour row names Ultra, until B's login turns out to be one.
    filter.setQuery(QStringLiteral("ultra"));
    EXPECT_EQ(page.hits(), 1);
    QJsonObject ultra = oauthOf("B");
    ultra.insert("rateLimitTier", "default_claude_max_20x");
    writeClaudeLogin(ultra);
    profileSays(QStringLiteral("B@example.org"));
    model.addCurrentLogin();
    ASSERT_TRUE(test::waitFor([&] { return page.hits() == 2; }));
    EXPECT_EQ(page.accountRows()[1]->titleLabel()->text(), QStringLiteral("Konto B · Ultra"));
    EXPECT_FALSE(page.accountRows()[1]->isHidden());
}

TEST_F(AccountsSettingsTest, KeysKeepTheKeyboardAndTheTabOrderFollowsTheRows)
{
    storeTwo();
    writeClaudeLogin(oauthOf("C"));
    profileSays(QStringLiteral("c@example.org"));
    QWidget window;
    auto* stack = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("vorher"));
    stack->addWidget(before);
    auto* page = new AccountsSettings(model);
    stack->addWidget(page);
    auto* after = new QPushButton(QStringLiteral("nachher"));
    stack->addWidget(after);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The accounts arrive after the page was made, as rows added while it is open do.
    ASSERT_TRUE(lookedUp());
    QAbstractButton* removeB = page->removeButton(page->accountRows()[1]);
    removeB->setFocus();

    page->switchButton(page->accountRows()[1])->click();
    ASSERT_TRUE(test::waitFor([&] { return model.activeAccountId() == QStringLiteral("B"); }, std::chrono::seconds(60)));
    EXPECT_EQ(QApplication::focusWidget(), removeB);

    profileSays(QStringLiteral("c@example.org"));
    page->addButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return page->accountRows().size() == 3; }));
    EXPECT_EQ(QApplication::focusWidget(), removeB);

    // Tab goes from the widget before the page through the rows' keys in row order.
    QList<QWidget*> rowOrder;
    for (QWidget* row : page->table().rows())
        for (QWidget* key : row->findChildren<QWidget*>())
            if ((key->focusPolicy() & Qt::TabFocus) && key->isVisibleTo(&window))
                rowOrder.append(key);
    QList<QWidget*> tabOrder;
    for (QWidget* next = before->nextInFocusChain(); next != after && tabOrder.size() < 100; next = next->nextInFocusChain())
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(&window))
            tabOrder.append(next);
    EXPECT_EQ(tabOrder, rowOrder);
    // C, captured, is active: three "Entfernen" and two "Wechseln" before the eight switches.
    EXPECT_EQ(rowOrder.size(), 3 + 2 + 8);
}

// The switches need no accounts.
class AccountsSwitchesTest : public test::SettingsFixture {
protected:
    static QStringList shown(const AccountsSettings& page)
    {
        QStringList texts;
        for (QWidget* row : page.table().rows()) {
            const auto* settingRow = static_cast<SettingRow*>(row);
            if (settingRow == page.addRow())
                continue;
            if (const auto* slider = qobject_cast<IntSlider*>(settingRow->control()))
                texts.append(slider->valueLabel()->text());
            else
                texts.append(settingRow->control()->findChild<QLabel*>()->text());
        }
        return texts;
    }
    IntSlider& threshold(const AccountsSettings& page) const
    {
        return *static_cast<IntSlider*>(page.rowTitled(QStringLiteral("Umschalten ab Auslastung"))->control());
    }

    SettingsModel model;
};

TEST_F(AccountsSwitchesTest, AFreshProfile)
{
    AccountsSettings page(model);
    EXPECT_EQ(shown(page), (QStringList{"aus", "90 %", "an", "an", "aus", "an", "an", "an"}));
    // Without an account service: no accounts, and the login may be added.
    EXPECT_TRUE(page.accountRows().isEmpty());
    EXPECT_NE(page.addRow(), nullptr);
}

TEST_F(AccountsSwitchesTest, ThresholdIsLiveAndReadWithinItsRange)
{
    store(QStringLiteral("autoswitch.threshold"), 30);
    AccountsSettings page(model);
    IntSlider& slider = threshold(page);
    EXPECT_EQ(slider.valueLabel()->text(), QStringLiteral("50 %"));
    EXPECT_EQ(slider.slider()->minimum(), 50);
    EXPECT_EQ(slider.slider()->maximum(), 99);

    // Live: every step of the drag is stored.
    slider.slider()->setSliderDown(true);
    slider.slider()->setValue(77);
    EXPECT_EQ(stored(QStringLiteral("autoswitch.threshold")).toInt(), 77);
    slider.slider()->setValue(50);
    slider.slider()->setSliderDown(false);
    EXPECT_EQ(stored(QStringLiteral("autoswitch.threshold")).toInt(), 50);
    EXPECT_EQ(Settings::autoSwitchThreshold(), 50);
}

}  // namespace

