/*
 * Stores the values an overlay panel hands down and announces each change to whoever listens. The
 * setters store before they emit, so a slot reading the getter sees the new value, and an equal
 * value ends signal chains that lead back to the same setter.
 */
#include "ui/OverlayLimit.h"

namespace quenmar {

OverlayLimit::OverlayLimit(bool fill, bool shown, QObject* parent) : QObject(parent), m_fill(fill), m_shown(shown) {}

void OverlayLimit::setMaxHeight(double height)
{
    if (height == m_maxHeight)
        return;
    m_maxHeight = height;
    emit maxHeightChanged();
}

void OverlayLimit::setMaxWidth(double width)
{
    if (width == m_maxWidth)
        return;
    m_maxWidth = width;
    emit maxWidthChanged();
}

void OverlayLimit::setThemeGeneration(int generation)
{
    if (generation == m_themeGeneration)
        return;
    m_themeGeneration = generation;
    emit themeGenerationChanged();
}

void OverlayLimit::setTopInset(double inset)
{
    if (inset == m_topInset)
        return;
    m_topInset = inset;
    emit topInsetChanged();
}

void OverlayLimit::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

// A null widget gives null, and a widget that holds a limit itself finds its own before its
// ancestors'.
OverlayLimit* OverlayLimit::around(const QObject* widget)
{
    // The panel keeps its limit as a direct child; the nearest panel wins.
    for (const QObject* object = widget; object; object = object->parent())
        if (auto* limit = object->findChild<OverlayLimit*>(QString(), Qt::FindDirectChildrenOnly))
            return limit;
    return nullptr;
}

}  // namespace quenmar
