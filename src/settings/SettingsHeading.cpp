/*
 * Puts an upper-cased title and an optional note on one baseline. restyle() runs at construction
 * and again on each theme change, and touches only the note, so without a note it does nothing.
 */
#include "settings/SettingsHeading.h"

#include "settings/SettingsText.h"
#include "ui/CapsLabel.h"
#include "ui/ColorTheme.h"
#include "ui/ElidedLabel.h"
#include "ui/ThemeNotifier.h"

#include <QHBoxLayout>
#include <QLabel>

namespace quenmar {

SettingsHeading::SettingsHeading(const QString& title, const QString& note, QWidget* parent)
    : QWidget(parent), m_title(new CapsLabel(title.toUpper(), true, true, this))
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(16, 14, 16, 6);
    line->setSpacing(8);
    line->addWidget(m_title, 0, Qt::AlignBaseline);
    if (!note.isEmpty()) {
        // Ends in "…" at the column's edge rather than widening it.
        m_note = new ElidedLabel(note, this);
        m_note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(m_note, 1, Qt::AlignBaseline);
    } else {
        // Without a note the stretch takes the free width, so the title keeps its place at the
        // left.
        line->addStretch(1);
    }
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &SettingsHeading::restyle);
    restyle();
}

void SettingsHeading::restyle()
{
    if (m_note)
        styleSettingsText(m_note, 11, ColorTheme::current().muted);
}

}  // namespace quenmar
