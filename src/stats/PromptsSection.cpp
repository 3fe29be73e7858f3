/*
 * Builds the prompt section and keeps it in step with the statistics: a header with the total,
 * then the chart and the project list, or a text in their place when there are no bars. Each
 * setSnapshot passes the data to the children and ends in arrange, which picks the layout from the
 * available width and the list's size. A theme change, a new width limit or the first show inside
 * a limit also leads to arrange. Cursor moves in the model only scroll the list.
 */
#include "stats/PromptsSection.h"

#include "platform/Localized.h"
#include "stats/ProjectList.h"
#include "stats/PromptChart.h"
#include "stats/StatsChartKit.h"
#include "stats/StatsModel.h"
#include "stats/StatsText.h"
#include "ui/CapsLabel.h"
#include "ui/OverlayLimit.h"
#include "ui/ThemeNotifier.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace quenmar {

namespace {

QString sortName(ProjectSort sort)
{
    switch (sort) {
    case ProjectSort::count: return localized("Anzahl");
    case ProjectSort::name: return localized("Name");
    case ProjectSort::recent: return localized("Zuletzt");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new sort order lacks a name.
    return {};
}

}  // namespace

// The children are created without a parent. The layouts and the scroll area filled below adopt
// them, so each one must be placed there to be deleted with the section.
PromptsSection::PromptsSection(StatsModel& model, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_total(new StatsText(QStringLiteral("0"), true, 14, &ColorTheme::fg)),
      m_empty(new StatsText({}, false, 12, &ColorTheme::muted)),
      m_chart(new PromptChart),
      m_column(new QWidget),
      m_sortLine(new StatsText({}, false, 11, &ColorTheme::muted)),
      m_chosen(new StatsText({}, false, 11, &ColorTheme::accentText)),
      m_scroll(new QScrollArea),
      m_list(new ProjectList(model)),
      m_body(new QBoxLayout(QBoxLayout::LeftToRight))
{
    m_total->setKeepsWidth(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new CapsLabel(localized("PROMPTS"), true, true), 0, Qt::AlignBaseline);
    header->addWidget(m_total, 0, Qt::AlignBaseline);
    header->addWidget(new StatsText(localized("Aus den Transcripts, auch von Sessions außerhalb von Quenmar."), false, 11,
                                    &ColorTheme::muted),
                      0, Qt::AlignBaseline);
    header->addStretch(1);
    layout->addLayout(header);

    auto* columnLayout = new QVBoxLayout(m_column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(4);
    auto* listHeader = new QHBoxLayout;
    listHeader->setContentsMargins(12, 0, 12, 0);
    listHeader->setSpacing(4);
    listHeader->addWidget(m_sortLine);
    listHeader->addStretch(1);
    listHeader->addSpacing(8);
    listHeader->addWidget(m_chosen);
    columnLayout->addLayout(listHeader);
    m_scroll->setWidget(m_list);
    // The list is stretched to the viewport's width, which is why the horizontal scroll bar can be
    // off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns this fill on, so it has to be switched off after that call for
    // the background to show through.
    m_list->setAutoFillBackground(false);
    columnLayout->addWidget(m_scroll);

    m_empty->setAlignment(Qt::AlignCenter);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->addWidget(m_chart, 1);
    m_body->addWidget(m_column, 0, Qt::AlignTop);
    layout->addWidget(m_empty);
    layout->addLayout(m_body);
    connect(&model, &StatsModel::cursorMoved, this, &PromptsSection::scrollTo);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &PromptsSection::arrange);
    // Needs the finished layouts. No limit is known yet, so this first pass uses the unlimited
    // width until showEvent looks for one.
    arrange();
}

double PromptsSection::maxWidth() const
{
    // The limit is a QPointer: once it is destroyed this falls back to unlimited instead of
    // reading a dead object.
    return m_limit ? m_limit->maxWidth() : OverlayLimit::unlimited;
}

void PromptsSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The limit is looked up on show, since the section may not yet sit inside its overlay when it
    // is constructed.
    OverlayLimit* limit = OverlayLimit::around(this);
    if (limit != m_limit) {
        m_limit = limit;
        if (limit)
            connect(limit, &OverlayLimit::maxWidthChanged, this, &PromptsSection::arrange);
        arrange();
    }
}

void PromptsSection::setSnapshot(const StatsSnapshot& snapshot, bool reading)
{
    m_snapshot = snapshot;
    m_total->setText(groupedNumber(snapshot.promptTotal));
    const bool empty = snapshot.bars.isEmpty();
    // Without bars the text tells two cases apart: transcripts still being read, or a range
    // without prompts. It is cleared once bars exist.
    m_empty->setText(empty ? (reading ? localized("Transcripts werden gelesen …") : localized("Keine Prompts in diesem Zeitraum."))
                           : QString());
    m_empty->setVisible(empty);
    m_chart->setVisible(!empty);
    m_column->setVisible(!empty);
    m_chart->setSnapshot(snapshot);
    // Must come before arrange, which takes the scroll area's height from the list's size hint.
    m_list->setProjects(snapshot.projects);
    m_sortLine->setText(localized("Sortiert:") + u' ' + sortName(snapshot.sort));
    // The filter's size fills the placeholder: two chosen projects give "2 gewählt", and an empty
    // filter hides the label.
    m_chosen->setText(snapshot.filter.isEmpty() ? QString() : localized("%1 gewählt").arg(snapshot.filter.size()));
    m_chosen->setVisible(!snapshot.filter.isEmpty());
    arrange();
}

QString PromptsSection::emptyText() const
{
    // isHidden reports the flag set on the label itself, so the answer also holds while the whole
    // section is not on screen; isVisible would then be false in either case.
    return m_empty->isHidden() ? QString() : m_empty->text();
}

QString PromptsSection::listHeader() const
{
    return m_sortLine->text() + (m_chosen->isHidden() ? QString() : u' ' + m_chosen->text());
}

void PromptsSection::arrange()
{
    const double scale = ThemeNotifier::instance().scale();
    // The same 190 as the chart's height, so the section keeps its height when the text replaces
    // the chart.
    m_empty->setMinimumHeight(static_cast<int>(std::round(190 * scale)));
    // The threshold grows with the scale: at 1.5 the list goes beside the chart from 1080 pixels,
    // and its column is then 360 wide.
    m_sideBySide = maxWidth() >= 720 * scale;
    m_body->setDirection(m_sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_body->setSpacing(m_sideBySide ? 16 : 8);
    m_body->setAlignment(m_column, m_sideBySide ? Qt::AlignTop : Qt::Alignment());
    if (m_sideBySide)
        m_column->setFixedWidth(static_cast<int>(std::round(240 * scale)));
    else {
        // setFixedWidth set both the minimum and the maximum; both must be released, or the
        // stacked column would keep its narrow width.
        m_column->setMinimumWidth(0);
        m_column->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // A short list takes only the height it needs and a long one scrolls within 190 scaled pixels.
    // The floor of 1 covers an empty list.
    const int listHeight = std::min(static_cast<int>(std::round(190 * scale)), m_list->sizeHint().height());
    m_scroll->setFixedHeight(std::max(listHeight, 1));
}

void PromptsSection::scrollTo(const QString& project)
{
    for (qsizetype i = 0; i < m_list->projects().size(); ++i) {
        if (m_list->projects()[i].name == project) {
            const QRect row = m_list->rowRect(i);
            // Aiming at the centre with half the row's height as margin brings the whole row into
            // view, not just its middle. A project not in the list leaves the scroll position
            // alone.
            m_scroll->ensureVisible(row.center().x(), row.center().y(), 0, row.height() / 2);
            return;
        }
    }
}

}  // namespace quenmar
