// The tree for assistive technology: an outline of one element per row,
// with the row's words, a press that selects like a click, and the row's
// buttons as named actions.
#include "sidebar/SidebarView.h"

#include "platform/Localized.h"
#include "ui/SpokenState.h"

#include <QPointer>
#include <QScopedValueRollback>
#include <QSet>

namespace quenmar {

namespace {

// The actions hold the tree weakly: run after it is gone, they do nothing.
template <class Call>
std::function<void()> weakly(SidebarView* view, Call call)
{
    return [tree = QPointer<SidebarView>(view), call] {
        if (tree)
            call(*tree);
    };
}

A11yCustomAction actionOf(const SidebarView::RowButton& button) { return {button.label, button.action}; }

}  // namespace

QList<A11yElement*> SidebarView::accessibleElements()
{
    // A value announced below may make a screen reader ask for the children
    // again; it gets the list being built upon.
    if (m_buildingA11y)
        return m_a11y;
    const QScopedValueRollback building(m_buildingA11y, true);
    QList<A11yElement*> elements;
    elements.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        A11yElement* element = A11yElement::reuse(m_rows[i].id(), m_a11y);
        if (m_rows[i].isSession())
            describeSession(*element, i);
        else
            describeGroup(*element, i);
        elements.append(element);
    }
    // Elements of rows that went away go with the old list.
    A11yElement::dropUnused(m_a11y, elements);
    m_a11y = elements;
    return m_a11y;
}

QList<A11yElement*> SidebarView::accessibleSelectedRows() const
{
    QList<A11yElement*> rows;
    for (A11yElement* element : m_a11y)
        if (element->key().startsWith(u"s:") && selected.contains(element->key().mid(2)))
            rows.append(element);
    return rows;
}

void SidebarView::announceFocusedRow()
{
    if (!QAccessible::isActive() || !hasFocus() || !m_focused)
        return;
    const QList<A11yElement*> rows = accessibleElements();
    const qsizetype index = std::find_if(rows.cbegin(), rows.cend(), [&](const A11yElement* row) {
        return row->key() == QStringLiteral("s:") + *m_focused;
    }) - rows.cbegin();
    if (index == rows.size())
        return;
    QAccessibleEvent focus(rows[index], QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(this);
    QAccessibleEvent descendant(this, QAccessible::ActiveDescendantChanged);
    descendant.setChild(tree->indexOfChild(rows[index]));
    QAccessible::updateAccessibility(&descendant);
}

void SidebarView::describeSession(A11yElement& element, int row)
{
    const Session& session = *m_rows[row].session;
    QStringList words{spokenTileState(isAttached(session.id), false, session.hasRunningShell, session.status())};
    if (unread.contains(session.id))
        words.append(localized("neu"));
    if (selected.contains(session.id))
        words.append(localized("ausgewählt"));
    // Qt cannot publish a row's level over AT-SPI: the group is said instead.
    if (grouped)
        if (const std::optional<Group> group = groupOfSession(session.id))
            words.append(localized("in Gruppe %1").arg(group->name));
    QList<A11yCustomAction> actions;
    for (const RowButton& button : rowButtons(row, Qt::NoModifier).buttons)
        actions.append(actionOf(button));
    const QString id = session.id;
    element.setOutlineRow(A11yElement::OutlineRow{grouped ? 1 : 0, std::nullopt, selected.contains(id)});
    element.setFocused(m_focused == id);
    const QRectF r = rowRect(row);
    const double s = scale();
    element.configure(this, localized("Session %1").arg(session.title()), words.join(u", "),
                      QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s), actions,
                      weakly(this, [id](SidebarView& tree) {
                          // The range anchor first, as a click sets it.
                          tree.anchor = id;
                          if (tree.onSelect)
                              tree.onSelect({id}, SelectMode::replace);
                      }));
}

void SidebarView::describeGroup(A11yElement& element, int row)
{
    const Group& group = m_rows[row].group;
    qsizetype count = 0;
    for (const QString& id : group.sessionIds)
        if (m_sessions.contains(id))
            ++count;
    const QString label = localizedCount(QT_TR_N_NOOP("Gruppe %1, %n Sessions"), count).arg(group.name);
    const bool open = !collapsed.contains(group.id);
    const QString groupId = group.id;
    const QList<RowButton> buttons = rowButtons(row, Qt::NoModifier).buttons;
    const QList<A11yCustomAction> actions{
        {open ? localized("Einklappen") : localized("Ausklappen"),
         weakly(this, [groupId](SidebarView& tree) { tree.toggleCollapsed(groupId); })},
        actionOf(buttons[1]), actionOf(buttons[0]), actionOf(buttons[2]), actionOf(buttons[3])};
    element.setOutlineRow(A11yElement::OutlineRow{0, open, false});
    const QRectF r = rowRect(row);
    const double s = scale();
    element.configure(this, label, std::nullopt, QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s), actions,
                      weakly(this, [ids = group.sessionIds](SidebarView& tree) {
                          if (tree.onSelect)
                              tree.onSelect(ids, SelectMode::replace);
                      }));
}

}  // namespace quenmar
