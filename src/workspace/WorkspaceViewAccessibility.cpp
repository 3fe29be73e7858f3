// The folded stack rows are drawn by the workspace itself; without these
// elements a screen reader would not know they are there.
#include "workspace/WorkspaceView.h"

#include "platform/Localized.h"
#include "sessions/AttachManager.h"
#include "ui/SpokenState.h"

#include <QSet>

namespace quenmar {

QList<A11yElement*> WorkspaceView::accessibleElements()
{
    return stackRowElements() + emptyStateElements();
}

// The buttons of the welcome, waiting and error pages, by their titles
// without the flags and key hints' extra blanks.
QList<A11yElement*> WorkspaceView::emptyStateElements()
{
    QList<A11yElement*> elements;
    for (qsizetype i = 0; i < emptyHitRects.size() && i < emptyHitLabels.size(); ++i) {
        QString label = emptyHitLabels[i];
        while (!label.isEmpty() && !label.front().isLetterOrNumber())
            label.remove(0, 1);
        label = label.simplified();
        A11yElement* element = A11yElement::reuse(u"empty:"_qs + label, m_emptyA11y);
        element->configure(this, label, std::nullopt, emptyHitRects[i].first, {}, emptyHitRects[i].second);
        elements << element;
    }
    A11yElement::dropUnused(m_emptyA11y, elements);
    m_emptyA11y = elements;
    return elements;
}

QList<A11yElement*> WorkspaceView::stackRowElements()
{
    const bool drawn = !stackRows.isEmpty() && !zen && !preview;
    QList<A11yElement*> elements;
    if (drawn) {
        for (const auto& [rect, key] : std::as_const(stackRows)) {
            if (A11yElement* element = stackRowElement(key, rect))
                elements << element;
        }
    }
    A11yElement::dropUnused(a11y, elements);
    a11y = elements;
    return elements;
}

A11yElement* WorkspaceView::stackRowElement(const QString& key, const QRectF& rect)
{
    const auto known = sessions.constFind(key);
    if (known == sessions.cend())
        return nullptr;
    const bool attached = attach && attach->terminal(key);
    // A folded row always reads as not ended: what it offers is to open it.
    QStringList parts{known->customName.value_or(known->defaultTitle()),
                      spokenTileState(attached, false, known->hasRunningShell, known->status())};
    if (const std::optional<Group> group = groupOf(key))
        parts << group->name;

    const QPointer<WorkspaceView> weak(this);
    const QList<A11yCustomAction> actions{
        {localized("Umbenennen"),
         [weak, key] {
             if (weak && weak->onRenameSession)
                 weak->onRenameSession(key);
         }},
        {localized("Schließen"),
         [weak, key] {
             if (weak && weak->onCloseSession)
                 weak->onCloseSession(key, false);
         }},
    };
    A11yElement* element = A11yElement::reuse(key, a11y);
    element->configure(this, parts.join(u", "_qs), std::nullopt, rect, actions, [weak, key] {
        if (weak)
            weak->activate(key);
    });
    return element;
}

}  // namespace quenmar
