#include "settings/SettingsBlock.h"

namespace quenmar {

SettingsBlock::SettingsBlock(QWidget* parent) : QWidget(parent) {}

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
    emit shapeChanged();
}

}  // namespace quenmar
