#include "ui/MainWindowAccessible.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QWindow>

namespace quenmar {

namespace {

constexpr const char* marker = "quenmarMainWindow";

class MainWindowAccessible final : public QAccessibleWidget {
public:
    explicit MainWindowAccessible(QMainWindow* window) : QAccessibleWidget(window, QAccessible::Window) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The focus window changes before the focus events go out; the
        // active window only after them.
        const QWindow* handle = widget()->windowHandle();
        state.active = handle && handle == QGuiApplication::focusWindow();
        return state;
    }
};

QAccessibleInterface* mainWindowFactory(const QString&, QObject* object)
{
    auto* window = qobject_cast<QMainWindow*>(object);
    if (window && window->property(marker).toBool())
        return new MainWindowAccessible(window);
    return nullptr;
}

}  // namespace

void useMainWindowAccessible(QMainWindow* window)
{
    static const bool installed = [] {
        QAccessible::installFactory(mainWindowFactory);
        return true;
    }();
    Q_UNUSED(installed);
    window->setProperty(marker, true);
    // Building the window may have asked for Qt's interface already.
    QAccessibleInterface* known = QAccessible::queryAccessibleInterface(window);
    if (known && !dynamic_cast<MainWindowAccessible*>(known))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
}

}  // namespace quenmar
