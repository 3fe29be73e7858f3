// The menus as the user sees them: "Ansicht" and a session's context menu
// opened and drawn in both languages, written as PNGs beside the build's
// screenshots for a look.
#include "MenuFixture.h"

#include "app/MainMenu.h"
#include "app/MenuWidgets.h"
#include "app/SessionMenu.h"
#include "model/HotkeyAction.h"
#include "model/Settings.h"
#include "settings/SettingsMenuPicker.h"
#include "ui/ColorTheme.h"

#include "support/QtPrint.h"

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QStyle>

#include <gtest/gtest.h>

using namespace quenmar;
using namespace quenmar::test;

namespace {

class MenuLookTest : public MenuFixture {
protected:
    // Opens the menu, waits until it is drawn and keeps the picture.
    QImage shoot(QMenu& menu, const QString& name)
    {
        menu.popup(QPoint(0, 0));
        EXPECT_TRUE(waitWithEvents([&] { return menu.isVisible(); }));
        const QImage image = menu.grab().toImage();
        menu.hide();
        const QString folder = QStringLiteral(QUENMAR_BINARY_DIR "/../screenshots/menus");
        QDir().mkpath(folder);
        image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        return image;
    }
};

}  // namespace

TEST_F(MenuLookTest, ViewMenuAndSessionMenuInBothLanguages)
{
    withWindow();
    feed({group("A", "Projekt & Co", {"a1", "a2"}), group("B", "Website", {"b1"})},
         {session("a1"), session("a2"), session("b1")});
    workspace().select({"a1", "a2"}, false, true);
    for (const auto& [language, code] : {std::pair{Settings::Language::de, "de"}, {Settings::Language::en, "en"}}) {
        Settings::setLanguage(language);
        delegate().mainMenu().rebuild();
        QMenu& view = *barMenu(*delegate().mainWindow()->menuBar(), 3);
        const QImage viewImage = shoot(view, QStringLiteral("view-%1").arg(QLatin1StringView(code)));
        const QFontMetrics metrics(view.font());
        EXPECT_GT(viewImage.height(), 15 * metrics.height());
        // The widest title and its key fit side by side in the sessions' submenu.
        QMenu* sessions = view.actions().at(view.actions().size() - 3)->menu();
        ASSERT_TRUE(sessions);
        const QImage sessionsImage = shoot(*sessions, QStringLiteral("view-sessions-%1").arg(QLatin1StringView(code)));
        EXPECT_GT(sessionsImage.width(), metrics.horizontalAdvance(HotkeyAction(HotkeyAction::searchHistory).title()) +
                                             metrics.horizontalAdvance(QStringLiteral("Ctrl+Shift+H")));

        std::unique_ptr<QMenu> context(delegate().sessionMenu().sessionContextMenu(QStringLiteral("a1")));
        ASSERT_TRUE(context);
        context->setAttribute(Qt::WA_DeleteOnClose, false);
        const QImage contextImage = shoot(*context, QStringLiteral("session-%1").arg(QLatin1StringView(code)));
        EXPECT_GT(contextImage.height(), 12 * metrics.height());
        // The groups with their dots, the own one checked.
        QMenu* move = context->actions().at(7)->menu();
        ASSERT_TRUE(move);
        const QImage moveImage = shoot(*move, QStringLiteral("move-%1").arg(QLatin1StringView(code)));
        EXPECT_GT(moveImage.height(), 2 * metrics.height());
    }
}

namespace {

// The share of the menu's pixels that are dark, its frame and text aside.
double darkShare(const QImage& image)
{
    int dark = 0;
    int all = 0;
    for (int y = 4; y < image.height() - 4; y += 3) {
        for (int x = 4; x < image.width() - 4; x += 3) {
            dark += image.pixelColor(x, y).lightnessF() < 0.4 ? 1 : 0;
            ++all;
        }
    }
    return all ? double(dark) / all : 0;
}

}  // namespace

// Menu bar, context and tray menus take the theme's colours, those already
// made included, and follow a change of theme.
TEST_F(MenuLookTest, MenusTakeTheThemeAndFollowItsChange)
{
    Settings::setColorTheme(QStringLiteral("mocha"));
    withWindow();
    feed({group("A", "Projekt", {"a1"})}, {session("a1")});
    // Made before the changes: a context menu, and a menu as the tray's.
    std::unique_ptr<QMenu> context(delegate().sessionMenu().sessionContextMenu(QStringLiteral("a1")));
    ASSERT_TRUE(context);
    context->setAttribute(Qt::WA_DeleteOnClose, false);
    QMenu kept;
    kept.addAction(QStringLiteral("Quenmar"));
    kept.addAction(QStringLiteral("Beenden"));
    for (const QString& id : {QStringLiteral("mocha"), QStringLiteral("latte")}) {
        SCOPED_TRACE(id.toStdString());
        Settings::setColorTheme(id);
        delegate().applyAppearance();
        const ColorTheme theme = ColorTheme::named(id);
        ASSERT_EQ(ColorTheme::current().id, id);
        // Made after the change.
        std::unique_ptr<QMenu> fresh(MenuWidgets::makePopup(QString(), delegate().mainMenu().menus().at(1).submenu));
        fresh->setAttribute(Qt::WA_DeleteOnClose, false);
        QMenu& view = *barMenu(*delegate().mainWindow()->menuBar(), 3);
        for (QMenu* menu : {&view, context.get(), &kept, fresh.get()}) {
            SCOPED_TRACE(menu->actions().first()->text().toStdString());
            const double share = darkShare(shoot(*menu, QStringLiteral("theme-%1").arg(id)));
            EXPECT_EQ(menu->palette().color(QPalette::Base), theme.well);
            EXPECT_EQ(menu->palette().color(QPalette::Text), theme.fg);
            if (theme.dark)
                EXPECT_GT(share, 0.7);
            else
                EXPECT_LT(share, 0.3);
        }
    }
}

// Menus grow with the interface scale, as the window's texts do: a context
// menu made before the change and one made after, and a settings picker's
// menu, which opens over the picker it belongs to.
TEST_F(MenuLookTest, MenusFollowTheInterfaceScale)
{
    withWindow();
    feed({group("A", "Projekt", {"a1"})}, {session("a1")});
    bool on = true;
    SettingsMenuPicker picker({[&] { return QVariant(on); }, [&](const QVariant& value) { on = value.toBool(); }},
                              [] { return SettingsMenuPicker::Options{{true, QStringLiteral("an")}, {false, QStringLiteral("aus")}}; });
    const auto made = [&] {
        std::vector<std::unique_ptr<QMenu>> menus;
        menus.emplace_back(delegate().sessionMenu().sessionContextMenu(QStringLiteral("a1")));
        menus.emplace_back(MenuWidgets::makePopup(QString(), delegate().mainMenu().menus().at(1).submenu));
        menus.emplace_back(picker.buildMenu());
        return menus;
    };
    const auto heights = [](const std::vector<std::unique_ptr<QMenu>>& menus) {
        QList<int> list;
        for (const auto& menu : menus)
            list.append(menu->sizeHint().height());
        return list;
    };
    const std::vector<std::unique_ptr<QMenu>> before = made();
    const QList<int> atOne = heights(before);
    Settings::setUIScale(1.5);
    delegate().applyAppearance();
    // The refresh without a registry emptied the workspace.
    feed({group("A", "Projekt", {"a1"})}, {session("a1")});
    for (const QList<int>& larger : {heights(before), heights(made())}) {
        for (qsizetype i = 0; i < atOne.size(); ++i)
            EXPECT_GE(larger[i], atOne[i] * 1.3) << i << ": " << atOne[i] << " → " << larger[i];
    }
    Settings::setUIScale(1.0);
    delegate().applyAppearance();
    EXPECT_EQ(heights(before), atOne);
}

// "Ansicht" fits a screen 768 pixels high in one column under the menu bar,
// in both languages.
TEST_F(MenuLookTest, ViewMenuFitsA768PixelScreen)
{
    withWindow();
    for (const Settings::Language language : {Settings::Language::de, Settings::Language::en}) {
        Settings::setLanguage(language);
        delegate().mainMenu().rebuild();
        QMenuBar& bar = *delegate().mainWindow()->menuBar();
        QMenu& view = *barMenu(bar, 3);
        view.ensurePolished();
        // Laid out as tall as the items need, whatever this screen's height.
        int height = 2 * (view.style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, &view) +
                          view.style()->pixelMetric(QStyle::PM_MenuVMargin, nullptr, &view));
        for (QAction* action : view.actions())
            height += view.actionGeometry(action).height();
        EXPECT_GT(view.actions().size(), 15);
        EXPECT_LE(bar.sizeHint().height() + height, 768);
    }
}
