/*
 * Ties a block to the search filter: each change of the query or its open state runs the
 * subclass's refilter(), which reports back through publish().
 */
#include "settings/SettingsBlock.h"

#include "ui/ListFilter.h"

namespace quenmar {

SettingsBlock::SettingsBlock(QWidget* parent) : QWidget(parent) {}

void SettingsBlock::setFilter(ListFilter* filter)
{
    // Without this the former filter would go on triggering refilter().
    if (m_filter)
        disconnect(m_filter, nullptr, this, nullptr);
    m_filter = filter;
    if (filter) {
        connect(filter, &ListFilter::queryChanged, this, [this] { refilter(); });
        connect(filter, &ListFilter::isOpenChanged, this, [this] { refilter(); });
    }
    refilter();
}

ListFilter* SettingsBlock::filter() const
{
    return m_filter;
}

void SettingsBlock::publish(int hits, bool hidden)
{
    // Only a change: a block not yet placed must not become a window.
    if (hidden != m_hidden) {
        m_hidden = hidden;
        setHidden(hidden);
    }
    if (hits != m_hits) {
        m_hits = hits;
        emit hitsChanged(hits);
    }
    // Sent even when count and visibility are unchanged, since other rows may now match.
    emit shapeChanged();
}

}  // namespace quenmar
