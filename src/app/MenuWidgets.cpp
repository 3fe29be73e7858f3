#include "app/MenuWidgets.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace quenmar {

namespace {

using EnablingRules = QList<std::pair<QPointer<QAction>, std::function<bool()>>>;

QString literal(const QString& title)
{
    return QString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QMenu* menuFor(const MenuItem& item, QWidget* parent);

// Adds the items to the menu; the actions made, with the enabling rules of
// those that have one.
QList<QAction*> addItems(QMenu& menu, const QList<MenuItem>& items, EnablingRules& rules)
{
    QList<QAction*> added;
    for (const MenuItem& item : items) {
        if (item.isSeparator()) {
            added.append(menu.addSeparator());
            continue;
        }
        if (item.hasSubmenu()) {
            added.append(menu.addMenu(menuFor(item, &menu)));
            continue;
        }
        QAction* action = menu.addAction(item.icon, MenuWidgets::actionText(item));
        action->setData(item.value);
        if (item.check) {
            action->setCheckable(true);
            action->setChecked(*item.check);
        }
        action->setEnabled(item.isEnabled());
        if (item.enabled)
            rules.append({action, item.enabled});
        QObject::connect(action, &QAction::triggered, action, [item] { item.trigger(); });
        added.append(action);
    }
    return added;
}

void removeActions(QMenu& menu, const QList<QPointer<QAction>>& actions)
{
    for (const QPointer<QAction>& action : actions) {
        if (!action)
            continue;
        menu.removeAction(action);
        if (QMenu* sub = action->menu())
            sub->deleteLater();
        else if (action->parent() == &menu)
            action->deleteLater();
    }
}

QMenu* menuFor(const MenuItem& item, QWidget* parent)
{
    auto* menu = new QMenu(literal(item.title), parent);
    menu->setIcon(item.icon);
    auto rules = std::make_shared<EnablingRules>();
    addItems(*menu, item.submenu, *rules);
    auto filled = std::make_shared<QList<QPointer<QAction>>>();
    // Each opening decides the enabled states and the filled items anew.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, rules, filled, fill = item.fill] {
        for (const auto& [action, enabled] : std::as_const(*rules)) {
            if (action)
                action->setEnabled(enabled());
        }
        if (!fill)
            return;
        removeActions(*menu, *filled);
        filled->clear();
        EnablingRules none;
        for (QAction* action : addItems(*menu, fill(), none))
            filled->append(action);
    });
    return menu;
}

}  // namespace

QString MenuWidgets::actionText(const MenuItem& item)
{
    QString text = literal(item.title);
    if (item.key)
        text += QLatin1Char('\t') + QKeySequence(*item.key).toString(QKeySequence::NativeText);
    return text;
}

QMenu* MenuWidgets::makeMenu(const QString& title, const QList<MenuItem>& items, QWidget* parent)
{
    return menuFor(MenuItem::menu(title, items), parent);
}

QMenu* MenuWidgets::makePopup(const QString& title, const QList<MenuItem>& items)
{
    QMenu* menu = makeMenu(title, items);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

namespace {

// A menu closed with Escape leaves Qt's bar holding the keyboard to walk its
// titles, where the user's next keys would open menus instead of reaching
// the terminal: the keyboard goes back to what had it before the menu.
void giveKeyboardBack(QMenuBar& bar, QMenu& menu, const std::shared_ptr<QPointer<QWidget>>& before)
{
    QObject::connect(&menu, &QMenu::aboutToShow, &bar, [&bar, before] {
        QWidget* focused = QApplication::focusWidget();
        if (focused != &bar && !qobject_cast<QMenu*>(focused))
            *before = focused;
    });
    QObject::connect(&menu, &QMenu::aboutToHide, &bar, [&bar, before] {
        QTimer::singleShot(0, &bar, [&bar, before] {
            // Another title's menu opened meanwhile (arrow keys), or a command
            // took the keyboard: nothing to give back.
            if (QApplication::activePopupWidget() || bar.window()->focusWidget() != &bar || !*before)
                return;
            (*before)->setFocus(Qt::OtherFocusReason);
        });
    });
}

}  // namespace

QMenuBar* MenuWidgets::makeBar(const QList<MenuItem>& menus)
{
    auto* bar = new QMenuBar;
    // A global menu of the desktop would take the key after the tab as part
    // of the title; the bar stays in the window.
    bar->setNativeMenuBar(false);
    // One for the bar: the arrow keys walk from one title's menu to the next.
    const auto before = std::make_shared<QPointer<QWidget>>();
    for (const MenuItem& top : menus)
        giveKeyboardBack(*bar, *bar->addMenu(menuFor(top, bar))->menu(), before);
    return bar;
}

}  // namespace quenmar
