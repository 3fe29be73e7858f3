#pragma once

#include "ui/A11yElement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

namespace quenmar {

// What assistive technology sees of a drawn view: its child widgets, then the
// elements of its drawn controls, taken from the same list its clicks use.
class DrawnViewAccessible : public QAccessibleWidget {
public:
    using Elements = std::function<QList<A11yElement*>()>;

    DrawnViewAccessible(QWidget* view, QAccessible::Role role, Elements elements);
    ~DrawnViewAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    // An element may stand in the view's list twice; it is one child.
    QList<A11yElement*> elements() const;

    Elements m_elements;
    // Syncs the elements after each repaint, so that a reader holding one
    // hears of its changes; the interface exists only once a reader asked.
    std::unique_ptr<QObject> m_refresher;
};

// Installs, once per drawn view class, the factory that gives each view of
// that class its drawn interface. `View` answers `accessibleElements()`.
template <class View, QAccessible::Role role = QAccessible::Client>
void installDrawnViewAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            auto* view = dynamic_cast<View*>(object);
            if (!view)
                return nullptr;
            return new DrawnViewAccessible(view, role, [view] { return view->accessibleElements(); });
        });
        return true;
    }();
    (void)installed;
}

}  // namespace quenmar
