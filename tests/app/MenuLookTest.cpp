// The menus as the user sees them: "Ansicht" and a session's context menu
// opened and drawn in both languages, written as PNGs beside the build's
// screenshots for a look.
#include "MenuFixture.h"

#include "app/SessionMenu.h"
#include "model/HotkeyAction.h"

#include "support/QtPrint.h"

#include <QDir>
#include <QFontMetrics>
#include <QImage>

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
        // The widest title and its key fit side by side.
        const QFontMetrics metrics(view.font());
        EXPECT_GT(viewImage.width(), metrics.horizontalAdvance(HotkeyAction(HotkeyAction::searchHistory).title()) +
                                         metrics.horizontalAdvance(QStringLiteral("Ctrl+Shift+H")));
        EXPECT_GT(viewImage.height(), 40 * metrics.height());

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
