/*
 * Lays out the statistics overlay once and then keeps it in step with the model. The constructor
 * builds title, sections and footer from top to bottom and ends with a first refresh; later ones
 * follow the model's changed signal. A refresh hands the snapshot to the limit and prompt
 * sections, while counters and close hint are updated even when there is no snapshot.
 */
#include "stats/StatsView.h"

#include "model/HotkeyAction.h"
#include "platform/Localized.h"
#include "stats/CountersSection.h"
#include "stats/LimitsSection.h"
#include "stats/PromptsSection.h"
#include "stats/RangeButtons.h"
#include "stats/StatsModel.h"
#include "stats/StatsText.h"
#include "ui/SeamLine.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quenmar {

// The child widgets are made without a parent; they get this view as parent, and so their owner,
// once their row's layout is added to the main one.
StatsView::StatsView(StatsModel& model, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_ranges(new RangeButtons(model)),
      m_limits(new LimitsSection),
      m_prompts(new PromptsSection(model)),
      m_counters(new CountersSection),
      m_keys(new StatsText(localized("1 bis 4 oder ←/→ Zeitraum · ↑/↓ Projekt · Leertaste filtert · ⌫ alle · s sortiert"),
                           false, 11, &ColorTheme::muted)),
      m_closeHint(new StatsText({}, false, 11, &ColorTheme::muted))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* title = new QHBoxLayout;
    title->setContentsMargins(16, 14, 16, 0);
    title->setSpacing(16);
    auto* heading = new StatsText(localized("Statistik"), true, 18, &ColorTheme::fg);
    // The other lines may be cut in a narrow overlay; the heading keeps its full width.
    heading->setKeepsWidth(true);
    title->addWidget(heading);
    title->addWidget(m_ranges);
    title->addStretch(1);
    layout->addLayout(title);
    layout->addSpacing(12);
    layout->addWidget(new SeamLine);

    auto* sections = new QVBoxLayout;
    sections->setContentsMargins(16, 16, 16, 16);
    sections->setSpacing(20);
    sections->addWidget(m_limits);
    sections->addWidget(m_prompts);
    sections->addWidget(m_counters);
    layout->addLayout(sections);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 10, 16, 10);
    footer->addWidget(m_keys);
    footer->addStretch(1);
    footer->addSpacing(12);
    footer->addWidget(m_closeHint);
    layout->addLayout(footer);
    // Takes up spare height below the footer, so the rows above stay together at the top.
    layout->addStretch(1);

    connect(&model, &StatsModel::changed, this, &StatsView::refresh);
    refresh();
}

void StatsView::refresh()
{
    // Both sections dereference the snapshot, so without one they are hidden and not fed.
    const bool hasSnapshot = m_model.snapshot().has_value();
    m_limits->setVisible(hasSnapshot);
    m_prompts->setVisible(hasSnapshot);
    if (hasSnapshot) {
        m_limits->setSnapshot(*m_model.snapshot());
        m_prompts->setSnapshot(*m_model.snapshot(), m_model.readingPrompts());
    }
    m_counters->refresh();
    m_closeHint->setText(HotkeyAction(HotkeyAction::showStats).closeHint());
}

QString StatsView::footerText() const
{
    return m_keys->text() + u' ' + m_closeHint->text();
}

}  // namespace quenmar
