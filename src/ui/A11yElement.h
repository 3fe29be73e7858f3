#pragma once

#include "ui/HitRegion.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quenmar {

// A secondary button of a drawn row, offered to assistive technology as a
// named action of the row's element ("Umbenennen", "Schließen").
struct A11yCustomAction {
    QString name;  // already in the interface language
    std::function<void()> action;
};

// Runs a custom action's closure on the main thread and reports success.
bool customActionHandler(const A11yCustomAction& action);

// One drawn control as assistive technology sees it: a button with a label,
// an optional value, a frame on screen and a press action. Elements are found
// again by key on every redraw, so a screen reader keeps its place and hears
// of a value only when it really changed.
//
// The accessibility registry owns every element: it is registered when made
// and deleted when `sync` drops it or when its view is destroyed.
class A11yElement final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    using Press = std::function<void()>;

    // The first element of `elements` with exactly this key, else a new one.
    static A11yElement* reuse(const QString& key, const QList<A11yElement*>& elements);

    // The per-element update behind `sync`, for views that keep their
    // elements under fixed keys. `rect` is in the view's own coordinates.
    void configure(QWidget* view, const QString& label, const std::optional<QString>& value, const QRectF& rect,
                   const QList<A11yCustomAction>& actions, Press press);

    // One element per region, in region order, the region's logical rectangle
    // scaled by the interface scale. Previous elements whose label is gone are
    // deleted.
    static QList<A11yElement*> sync(QWidget* view, const QList<A11yElement*>& previous,
                                    const QList<HitRegion>& regions);
    // Deletes the elements of `previous` that are not in `kept`.
    static void dropUnused(const QList<A11yElement*>& previous, const QList<A11yElement*>& kept);

    // A row of an outline (a tree view's rows): its level, whether it is
    // open (rows that fold only) and whether it is selected. Qt 6.4 cannot
    // publish the level over AT-SPI, so it is kept here for whoever asks.
    struct OutlineRow {
        int level = 0;
        std::optional<bool> expanded;
        bool selected = false;
        bool operator==(const OutlineRow&) const = default;
    };
    void setOutlineRow(const std::optional<OutlineRow>& row) { m_outline = row; }
    const std::optional<OutlineRow>& outlineRow() const { return m_outline; }

    // The keyboard's place in its view (a tree's cursor row): focused
    // while the view has the keyboard.
    void setFocused(bool focused) { m_focused = focused; }
    bool isFocused() const { return m_focused; }

    // A plain text instead of a button (a display that only reports).
    void setRole(QAccessible::Role role) { m_role = role; }

    const QString& key() const { return m_key; }
    QRectF viewRect() const { return m_rect; }
    QWidget* view() const { return m_view; }
    QAccessible::Id id() const { return m_id; }

    // QAccessibleInterface
    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleActionInterface: press only while there is a closure, then
    // the custom actions by name.
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    ~A11yElement() override;

private:
    explicit A11yElement(QString key);
    void watch(QWidget* view);
    void publishValue(const std::optional<QString>& value);
    void publishState();
    void notify(QAccessible::Event type);

    const QString m_key;
    Press m_press;
    QPointer<QWidget> m_view;
    QRectF m_rect;
    std::optional<QString> m_lastValue;
    QString m_label;
    QList<A11yCustomAction> m_actions;
    std::optional<OutlineRow> m_outline;
    std::optional<QAccessible::Role> m_role;
    QAccessible::Id m_id = 0;
    bool m_configured = false;
    bool m_focused = false;
    QAccessible::State m_toldState;
    QMetaObject::Connection m_viewWatch;
};

}  // namespace quenmar
