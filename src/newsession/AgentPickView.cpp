/*
 * Builds the agent dialog from a folder line, a filter field, a painted row list and a foot, and
 * wires them to an AgentPickModel. Input reaches the model through the field's callbacks, the row
 * regions and the foot's button; its changed signal comes back to refresh, which rewrites the
 * texts and lays the list out again. Painted lines and clickable regions come from the same layout
 * pass, so they cover the same rows. A theme change goes through restyle, which ends in refresh.
 */
#include "newsession/AgentPickView.h"

#include "ui/ThemePalette.h"
#include "model/PathNames.h"
#include "platform/Localized.h"
#include "newsession/RowListView.h"
#include "ui/CapsLabel.h"
#include "ui/ColorTheme.h"
#include "ui/ElidedLabel.h"
#include "ui/DialogFoot.h"
#include "ui/HitRegion.h"
#include "ui/InstrumentSurfaceView.h"
#include "ui/InstrumentWell.h"
#include "ui/MonoFont.h"
#include "ui/OverlayWidth.h"
#include "ui/PathField.h"
#include "ui/SheetCaption.h"
#include "ui/SheetPresenter.h"
#include "ui/ThemeNotifier.h"

#include <QFontMetricsF>
#include <cmath>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace quenmar {

// The drawn rows of the agent choice; its regions are the rows, also for
// assistive technology.
class AgentPickList : public RowListView {
public:
    explicit AgentPickList(AgentPickModel& model, QWidget* parent) : RowListView(parent), m_model(model) {}

    const QList<AgentPickView::Line>& lines() const { return m_lines; }

    // Has to run after each change of the filtered list, the width or the scale, since painting
    // uses the stored lines and clicks use the stored row indexes.
    void relayout()
    {
        const double s = currentUIScale();
        const double width = this->width();
        m_lines.clear();
        regions.clear();
        double y = 0;
        const QList<AgentPickModel::Option>& list = m_model.list();
        if (list.isEmpty()) {
            const double height = QFontMetricsF(monoFont(false, 12 * s)).height();
            // The message gets no region, so it cannot be picked. Its inset of 16 above and below
            // makes up the 32 added to the height.
            m_lines.append({localized("Nichts gefunden."), {}, QRectF(16, 16, width - 32, height), -1});
            y = height + 32;
        }
        for (int i = 0; i < list.size(); ++i) {
            const QString label = AgentPickModel::label(list[i].kind);
            m_lines.append({label, list[i].detail, QRectF(0, y, width, AgentPickView::rowHeight * s), i});
            QPointer<AgentPickModel> model(&m_model);
            // Lines are in view points, while regions are divided by the scale. At scale 1.5 the
            // second line has top 54 and height 54, and its region top 36 and height 36.
            regions.append({QRectF(0, y / s, width / s, AgentPickView::rowHeight), label, list[i].detail,
                              [model, i] {
                                  if (model)
                                      model->pick(i);
                              }});
            y += AgentPickView::rowHeight * s;
        }
        // Rounding up keeps a fractional scale from cutting off the last row. A new height
        // triggers resizeEvent and so another relayout; the height does not depend on the width,
        // so that pass sets the same value and the cycle ends.
        setFixedHeight(int(std::ceil(y)));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double s = currentUIScale();
        const ColorTheme theme = ColorTheme::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont labelFont = monoFont(false, 12 * s);
        const QFont detailFont = monoFont(false, 11 * s);
        for (const AgentPickView::Line& line : std::as_const(m_lines)) {
            if (line.row < 0) {
                painter.setFont(labelFont);
                painter.setPen(theme.muted);
                painter.drawText(line.rect, Qt::AlignLeft | Qt::AlignVCenter, line.label);
                continue;
            }
            // The selection is read from the model while painting, not stored in the line.
            if (line.row == m_model.selected())
                InstrumentSurfaceView::paintPart(painter, InstrumentSurfaceView::Part::row(true, false),
                                                 selectionRect(line.rect));
            const QRectF inner = textRect(line.rect, 0);
            painter.setFont(labelFont);
            painter.setPen(theme.fg);
            const double labelWidth = QFontMetricsF(labelFont).horizontalAdvance(line.label);
            painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, line.label);
            // The detail takes what the label leaves: after a label 50 wide it starts 60 from the
            // inner left edge, and it is elided at the right one.
            const QRectF detail = inner.adjusted(labelWidth + 10, 0, 0, 0);
            painter.setFont(detailFont);
            painter.setPen(theme.muted);
            painter.drawText(detail, Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(detailFont).elidedText(line.detail, Qt::ElideRight, detail.width()));
        }
    }


    void resizeEvent(QResizeEvent*) override { relayout(); }

private:
    AgentPickModel& m_model;
    QList<AgentPickView::Line> m_lines;
};

AgentPickView::AgentPickView(AgentPickModel* model, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_folder(new ElidedLabel({}, this, Qt::ElideLeft)),
      m_field(new PathField(localized("Tippen filtert"), 13, true)),
      m_list(new AgentPickList(*model, this))
{
    // As a child the model lives as long as the view, which the list's plain reference and the
    // field callbacks' raw pointer depend on.
    m_model->setParent(this);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(sheetCaption(new CapsLabel(localized("STARTEN MIT"), true, false, this)));

    m_folder->setContentsMargins(16, 4, 16, 0);
    stack->addWidget(m_folder);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(14, 14, 14, 14);
    fieldRow->addWidget(m_field->inWell());
    stack->addLayout(fieldRow);
    // An empty callback, so a Tab reported by the field changes nothing in the choice.
    m_field->onTab = [] {};
    m_field->onSubmit = [model] { model->confirm(); };
    m_field->onMove = [model](int step) { model->move(step); };
    // This closes a loop: setQuery emits changed, and refresh writes the query back into the
    // field. It ends because setQuery ignores a text equal to the current one.
    connect(m_field, &QLineEdit::textChanged, m_model, &AgentPickModel::setQuery);

    stack->addWidget(m_list);

    QPointer<AgentPickModel> weak(m_model);
    stack->addWidget(new DialogFoot({localized("⏎ starten · ↑↓ wählt · Esc abbrechen"), localized("Starten"),
                                     [weak] {
                                         if (weak)
                                             weak->confirm();
                                     }},
                                    this));

    connect(m_model, &AgentPickModel::changed, this, &AgentPickView::refresh);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &AgentPickView::restyle);
    // The first fill of folder, field and list happens here; without it they would wait for a
    // change of model, theme or size.
    restyle();
    OverlayWidth::apply(this, logicalWidth, Qt::AlignHCenter);
}

AgentPickView* AgentPickView::present(SheetPresenter& presenter, AgentPickModel* model)
{
    auto* view = new AgentPickView(model);
    QPointer<AgentPickModel> weak(model);
    // The model dies with the view, so the callback given to the presenter holds it weakly.
    presenter.present(view, OverlayPanel::Placement::centered, true, std::nullopt, nullptr, [weak] {
        if (weak)
            weak->confirm();
    });
    return view;
}

const QList<AgentPickView::Line>& AgentPickView::lines() const
{
    // The cast holds because the constructor always puts an AgentPickList here; the member is a
    // plain QWidget since that class exists only in this source file.
    return static_cast<AgentPickList*>(m_list)->lines();
}

void AgentPickView::refresh()
{
    m_field->setPathText(m_model->query());
    // The end of a long folder says most; its start goes first.
    m_folder->setText(abbreviateHome(m_model->folder()));
    static_cast<AgentPickList*>(m_list)->relayout();
}

void AgentPickView::restyle()
{
    const ColorTheme theme = ColorTheme::current();
    const double s = currentUIScale();
    setFont(monoFont(false, 12 * s));
    setTextColor(this, theme.fg);
    m_folder->setFont(monoFont(false, 11 * s));
    setTextColor(m_folder, theme.muted);
    refresh();
}

void AgentPickView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void AgentPickView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus is requested from the event loop, once the current show handling has returned. With
    // the field as context object, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
}

}  // namespace quenmar
