/*
 * Draws the new-session sheet and passes its input to NewSessionModel. Typing, keys, clicks and
 * drops call the model; its `changed` signal runs `refresh`, which writes the query back to the
 * field, rebuilds the drawn list and scrolls to a newly selected row. The list turns the model's
 * state into `Line` records and click regions in `relayout`, and painting reads the stored lines.
 * A theme change goes through `restyle`, which renews fonts, heights and colours and ends in the
 * same `refresh`.
 */
#include "newsession/NewSessionView.h"

#include "ui/FolderInput.h"
#include "ui/ThemePalette.h"
#include "model/FolderIndex.h"
#include "model/PathNames.h"
#include "model/Settings.h"
#include "platform/Localized.h"
#include "newsession/RowListView.h"
#include "ui/CapsLabel.h"
#include "ui/ColorTheme.h"
#include "ui/DialogFoot.h"
#include "ui/DropOutline.h"
#include "ui/EditGroupModel.h"
#include "ui/HitRegion.h"
#include "ui/InstrumentSurfaceView.h"
#include "ui/InstrumentWell.h"
#include "ui/MonoFont.h"
#include "ui/OverlayWidth.h"
#include "ui/PathField.h"
#include "ui/SeamLine.h"
#include "ui/SheetCaption.h"
#include "ui/SheetPresenter.h"
#include "ui/ThemeNotifier.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <cmath>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace quenmar {

// The drawn list of the sheet: the messages above the rows and one row per
// candidate. Its clickable regions are the rows, also for assistive
// technology.
class NewSessionList : public RowListView {
public:
    explicit NewSessionList(NewSessionModel& model, QWidget* parent) : RowListView(parent), m_model(model) {}

    const QList<NewSessionView::Line>& lines() const { return m_lines; }

    // Rebuilds lines and click regions together from the model, top to bottom, with `y` as the
    // running edge. Colours are stored in the lines, so a theme change needs a new relayout and
    // not just a repaint. Must run after each change of the candidates, because both hold row
    // indexes into that list.
    void relayout()
    {
        const double s = currentUIScale();
        // Inside the scroll area the parent is the viewport, so the rows take the width that a
        // visible scroll bar leaves. The widget's own width only serves while it has no parent.
        const double width = parentWidget() ? parentWidget()->width() : this->width();
        const ColorTheme theme = ColorTheme::current();
        m_lines.clear();
        regions.clear();
        double y = 0;
        // Adds one text line and moves `y` past it. Only the font size is scaled; the 16 at each
        // side and the top and bottom gaps are plain pixels. With top 16, a text height of 15 and
        // bottom 16, the next item starts 47 lower. Row -1 marks the line as not selectable.
        const auto message = [&](NewSessionView::Line::Kind kind, const QString& text, const QColor& color,
                                 double size, double top, double bottom) {
            const double height = QFontMetricsF(monoFont(false, size * s)).height();
            m_lines.append({kind, text, {}, {}, color, QRectF(16, y + top, width - 32, height), -1});
            y += top + height + bottom;
        };
        if (m_model.index().scanning())
            message(NewSessionView::Line::Kind::scanning, localized("Suche Git-Repos unter ~ …"), theme.muted, 10, 8,
                    0);
        if (const auto& error = m_model.createError())
            message(NewSessionView::Line::Kind::error, localized("Ordner nicht angelegt: ") + *error, theme.errorText,
                    12, 16, 16);
        const auto& candidates = m_model.candidates();
        // An empty list gets one explanation: the typed path that does not exist if the model
        // names one, else the hint at the file dialog. The scanning and error messages above are
        // independent of this and can stand over rows too.
        if (candidates.isEmpty()) {
            if (const auto& missing = m_model.notFoundPath())
                message(NewSessionView::Line::Kind::message,
                        abbreviateHome(*missing, m_model.home()) +
                            localized(" existiert nicht · anlegen geht nur im Home-Ordner"),
                        theme.errorText, 12, 16, 16);
            else
                message(NewSessionView::Line::Kind::message,
                        localized("Kein Ordner gefunden. %1 wählt in der Dateiauswahl.")
                            .arg(EditGroupModel::openKeyName()),
                        theme.muted, 12, 16, 16);
        }
        const double rowHeight = NewSessionView::rowHeight * s;
        for (int i = 0; i < candidates.size(); ++i) {
            const NewSessionModel::Candidate& candidate = candidates[i];
            NewSessionView::Line line;
            line.kind = NewSessionView::Line::Kind::row;
            line.text = NewSessionView::rowTitle(candidate, m_model.confirmPath());
            line.detail = candidate.detail.value_or(abbreviateHome(candidate.path, m_model.home()));
            line.trailing = NewSessionView::rowTrailing(candidate, m_model.counts());
            line.color = candidate.isCreate ? theme.accentText : theme.fg;
            line.rect = QRectF(0, y, width, rowHeight);
            line.row = i;
            m_lines.append(line);
            // The region's action holds the model weakly and does nothing once the model is gone.
            QPointer<NewSessionModel> model(&m_model);
            // Lines are in widget pixels, regions in unscaled units, hence the division by `s`. At
            // scale 1.5 a row is 69 pixels high; the second row of a list without messages is
            // drawn at y 69, and its region starts at 46 with height 46.
            regions.append({QRectF(0, y / s, width / s, NewSessionView::rowHeight), line.text, line.detail,
                              [model, i] {
                                  if (model)
                                      model->start(i);
                              }});
            y += rowHeight;
        }
        // The scroll area does not resize this widget, so the list sets its own size and thereby
        // the scroll range. Rounding the height up keeps a fractional last row from being cut.
        setFixedSize(int(width), int(std::ceil(y)));
        update();
    }

    // Expects a row index of 0 or more: message lines carry -1, so asking for -1 would give the
    // first message's rectangle. A row that is not in the list gives an empty one.
    QRectF rowRect(int row) const
    {
        for (const NewSessionView::Line& line : m_lines)
            if (line.row == row)
                return line.rect;
        return {};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double s = currentUIScale();
        const ColorTheme theme = ColorTheme::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const NewSessionView::Line& line : std::as_const(m_lines)) {
            if (line.kind != NewSessionView::Line::Kind::row) {
                // The sizes 10 and 12 must match those given to `message` in `relayout`, which
                // measured the line's height with them.
                painter.setFont(monoFont(false, (line.kind == NewSessionView::Line::Kind::scanning ? 10 : 12) * s));
                painter.setPen(line.color);
                const QFontMetricsF metrics(painter.font());
                painter.drawText(line.rect, Qt::AlignLeft | Qt::AlignVCenter,
                                 metrics.elidedText(line.text, Qt::ElideRight, line.rect.width()));
                continue;
            }
            // The selection is read from the model at paint time and painted first, so the row's
            // texts lie on top of it.
            if (line.row == m_model.selected())
                InstrumentSurfaceView::paintPart(painter, InstrumentSurfaceView::Part::row(true, false),
                                                 selectionRect(line.rect));
            const QRectF inner = textRect(line.rect, 8);
            const QFont trailingFont = monoFont(false, 11 * s);
            const double trailingWidth = QFontMetricsF(trailingFont).horizontalAdvance(line.trailing);
            // Title and detail share what the trailing text leaves, with a gap of 10 only if there
            // is one. An inner width of 580 with a trailing text of 70 leaves 500. The floor of 0
            // covers a trailing text wider than the row.
            const double textWidth = std::max(0.0, inner.width() - (trailingWidth > 0 ? trailingWidth + 10 : 0));
            const QFont titleFont = monoFont(false, 12 * s);
            const QFont detailFont = monoFont(false, 11 * s);
            const double titleHeight = QFontMetricsF(titleFont).height();
            const double detailHeight = QFontMetricsF(detailFont).height();
            // Centres title and detail as one block with 2 pixels between them. Heights of 15 and
            // 14 make a block of 31, so it starts 15.5 above the row's centre.
            const double top = inner.center().y() - (titleHeight + 2 + detailHeight) / 2;
            painter.setFont(titleFont);
            painter.setPen(line.color);
            painter.drawText(QRectF(inner.left(), top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(titleFont).elidedText(line.text, Qt::ElideRight, textWidth));
            painter.setFont(detailFont);
            painter.setPen(theme.muted);
            // The end of a path says most; its start goes first.
            painter.drawText(QRectF(inner.left(), top + titleHeight + 2, textWidth, detailHeight),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(detailFont).elidedText(line.detail, Qt::ElideLeft, textWidth));
            painter.setFont(trailingFont);
            // Uses the muted pen still set from the detail. It is aligned over the full row height
            // and not elided; the other two texts give way to it.
            painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, line.trailing);
        }
    }


private:
    NewSessionModel& m_model;
    QList<NewSessionView::Line> m_lines;
};

namespace {

// The list's scroll part: as tall as the sheet's Part asks where the window
// has the room, shorter in a low one, so the start line and the foot stay.
class ListScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // A plain field that notifies nobody: after setting it, call `updateGeometry` so that the
    // layout asks for the size hint again.
    int preferredHeight = 0;
    QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), preferredHeight}; }
};

// The borderless "ändern" beside the start line.
class LinkButton : public QAbstractButton {
public:
    LinkButton(const QString& text, QWidget* parent) : QAbstractButton(parent)
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        // A click must not take the keyboard focus from the path field.
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return QSizeF(metrics.horizontalAdvance(text()) + 2, metrics.height()).toSize();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(ColorTheme::current().accentText);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

}  // namespace

// The list is made without a parent because `setWidget` later puts it under the viewport, where
// `relayout` finds its width. `restyle` comes after the widgets and connections exist, as it
// touches them and does the first fill through `refresh`.
NewSessionView::NewSessionView(NewSessionModel* model, std::function<void()> onOpenSettings, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_field(new PathField(localized("Projekt suchen oder Pfad tippen (~/d/p/que)"), 13, true)),
      m_scroll(new ListScroll(this)),
      m_list(new NewSessionList(*model, nullptr)),
      m_startLine(new QLabel(this))
{
    // The model becomes a child of the view and is deleted with it. The field's and drop outline's
    // callbacks hold it as a raw pointer on that ground.
    m_model->setParent(this);
    m_drop = new DropOutline(this, [] { return true; }, [model](const QList<QUrl>& urls) { return model->drop(urls); });

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(sheetCaption(new CapsLabel(localized("NEUE SESSION"), true, false, this)));

    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(14, 14, 14, 14);
    fieldRow->addWidget(m_field->inWell());
    stack->addLayout(fieldRow);
    // Set before `textChanged` is connected, so the initial query is not reported back to the
    // model as an edit.
    m_field->setPathText(m_model->query());
    m_field->onTab = [model] { model->takeSelection(); };
    m_field->onSubmit = [model] { model->submit(); };
    m_field->onMove = [model](int step) { model->moveSelection(step); };
    connect(m_field, &QLineEdit::textChanged, m_model, &NewSessionModel::setQuery);
    m_field->installEventFilter(this);

    stack->addWidget(new SeamLine(this));

    m_scroll->setFrameShape(QFrame::NoFrame);
    // The list fixes its own size in `relayout`; a resizable scroll widget would leave that to the
    // scroll area.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidget(m_list);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Has to follow `setWidget`, which turns automatic background filling on for the widget it
    // takes.
    m_list->setAutoFillBackground(false);
    // The filter reports viewport resizes, for instance when the scroll bar appears, so that the
    // rows are laid out again at the new width.
    m_scroll->viewport()->installEventFilter(this);
    stack->addWidget(m_scroll);

    auto* startRow = new QHBoxLayout;
    startRow->setContentsMargins(16, 6, 16, 6);
    startRow->setSpacing(6);
    // The text contains a summary of settings; as plain text, characters such as "<" in it are
    // shown and not read as markup.
    m_startLine->setTextFormat(Qt::PlainText);
    startRow->addWidget(m_startLine, 1);
    if (onOpenSettings) {
        m_settingsLink = new LinkButton(localized("ändern"), this);
        connect(m_settingsLink, &QAbstractButton::clicked, this, [onOpenSettings] { onOpenSettings(); });
        startRow->addWidget(m_settingsLink);
    }
    stack->addLayout(startRow);

    QPointer<NewSessionModel> weak(m_model);
    stack->addWidget(new DialogFoot({hint(), localized("Starten"),
                                     [weak] {
                                         if (weak)
                                             weak->submit();
                                     }},
                                    this));

    connect(m_model, &NewSessionModel::changed, this, &NewSessionView::refresh);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &NewSessionView::restyle);
    restyle();
    OverlayWidth::apply(this, logicalWidth, Qt::AlignHCenter);
}

NewSessionView* NewSessionView::present(SheetPresenter& presenter, NewSessionModel* model,
                                        std::function<void()> onOpenSettings)
{
    auto* view = new NewSessionView(model, std::move(onOpenSettings));
    // The presenter keeps this callback, so it holds the model weakly: the model goes with the
    // view.
    QPointer<NewSessionModel> weak(model);
    presenter.present(view, OverlayPanel::Placement::centered, true, std::nullopt, nullptr, [weak] {
        if (weak)
            weak->submit();
    });
    return view;
}

// The create row comes first and has two wordings: the second appears once `confirmPath` equals
// the row's path, and an unset `confirmPath` equals no path. Other rows take their own title, then
// the group's name, then the last part of the path, so "/home/u/que" shows as "que".
QString NewSessionView::rowTitle(const NewSessionModel::Candidate& candidate, const std::optional<QString>& confirmPath)
{
    if (candidate.isCreate) {
        const QString name = lastPathComponent(candidate.path);
        return confirmPath == candidate.path ? localized("⏎ noch einmal: „%1“ anlegen und starten").arg(name)
                                             : localized("Neuen Ordner „%1“ anlegen").arg(name);
    }
    if (candidate.title)
        return *candidate.title;
    if (candidate.group)
        return candidate.group->name;
    return lastPathComponent(candidate.path);
}

QString NewSessionView::rowTrailing(const NewSessionModel::Candidate& candidate, const QHash<QString, int>& counts)
{
    // A group's session count takes precedence over the tag; a group without an entry in `counts`
    // shows 0.
    if (candidate.group)
        return localizedCount(QT_TR_N_NOOP("%n Sessions"), counts.value(candidate.group->id, 0));
    return candidate.tag;
}

QString NewSessionView::hint()
{
    return localized("⏎ starten · Tab übernehmen · %1 Dateiauswahl · Ordner hineinziehen")
        .arg(EditGroupModel::openKeyName());
}

bool NewSessionView::dropping() const
{
    return m_drop->dropping();
}

const QList<NewSessionView::Line>& NewSessionView::lines() const
{
    // The header knows the list only as a QWidget, since its class is local to this source. The
    // cast holds because the constructor puts nothing else into `m_list`.
    return static_cast<NewSessionList*>(m_list)->lines();
}

// The order matters: `followSelection` looks up the row's rectangle in the lines that `relayout`
// has just built.
void NewSessionView::refresh()
{
    m_field->setPathText(m_model->query());
    static_cast<NewSessionList*>(m_list)->relayout();
    followSelection();
}

void NewSessionView::followSelection()
{
    const int selected = m_model->selected();
    // Scrolls only when the selected index differs from the last one handled, so other model
    // changes leave the user's scroll position alone.
    if (selected == m_shownSelection)
        return;
    m_shownSelection = selected;
    if (selected < 0 || selected >= m_model->candidates().size())
        return;
    const QRectF row = static_cast<NewSessionList*>(m_list)->rowRect(selected);
    // Least movement: the row just comes into view, at whichever edge.
    m_scroll->ensureVisible(0, qRound(row.center().y()), 0, qRound(row.height() / 2));
}

void NewSessionView::restyle()
{
    const ColorTheme theme = ColorTheme::current();
    const double s = currentUIScale();
    setFont(monoFont(false, 12 * s));
    setTextColor(this, theme.fg);
    // The usual height shows eight rows, 368 / 46, and the minimum two, 92 / 46. At scale 1.25 the
    // limits are 460 and 115 pixels.
    static_cast<ListScroll*>(m_scroll)->preferredHeight = qRound(listHeight * s);
    m_scroll->setMinimumHeight(qRound(minimumListHeight * s));
    m_scroll->setMaximumHeight(qRound(listHeight * s));
    m_scroll->updateGeometry();
    m_startLine->setFont(monoFont(false, 10.5 * s));
    setTextColor(m_startLine, theme.muted);
    m_startLine->setText(localized("Startet mit: ") + Settings::claudeSummary());
    if (m_settingsLink)
        m_settingsLink->setFont(monoFont(false, 10.5 * s));
    // Row positions change with the scale, so forgetting the shown selection makes `refresh` bring
    // the selected row into view again.
    m_shownSelection = -1;
    refresh();
}

bool NewSessionView::eventFilter(QObject* watched, QEvent* event)
{
    // Catches the file-dialog key before the field or the viewport handles it; returning true ends
    // the event there. `keyPressEvent` covers the same key when it reaches the sheet itself.
    if (FolderInput::isOpenKey(event)) {
        m_model->chooseInFinder();
        return true;
    }
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        static_cast<NewSessionList*>(m_list)->relayout();
    return QWidget::eventFilter(watched, event);
}

void NewSessionView::keyPressEvent(QKeyEvent* event)
{
    if (FolderInput::isOpenKey(event)) {
        m_model->chooseInFinder();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NewSessionView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus waits until control is back in the event loop, after the show event is done. With the
    // field as context object, the call is dropped if the field is destroyed first. The cursor
    // goes to the end so that typing continues a query that is already there.
    QTimer::singleShot(0, m_field, [field = m_field] {
        field->setFocus(Qt::OtherFocusReason);
        field->setCursorPosition(int(field->text().size()));
    });
    static_cast<NewSessionList*>(m_list)->relayout();
}

}  // namespace quenmar
