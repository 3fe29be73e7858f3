/*
 * Keeps the quick-start sheet in step with a QuickStartModel. Key and click handlers call the
 * model, and its changed signal runs refresh(), which writes the model's state back into the
 * widgets. Two boxes, one for typing the idea and one for picking a project, share the sheet, and
 * the model's phase decides which one shows. The list reads its rows through a small item model
 * and has a delegate draw them. restyle() sets what depends on theme and scale and ends in
 * refresh(), so construction and a theme change take the same path.
 */
#include "newsession/QuickStartView.h"

#include "newsession/RowListView.h"
#include "ui/ThemePalette.h"
#include "model/PathNames.h"
#include "platform/Localized.h"
#include "ui/CapsLabel.h"
#include "ui/ColorTheme.h"
#include "ui/ElidedLabel.h"
#include "ui/DialogFoot.h"
#include "ui/InstrumentSurfaceView.h"
#include "ui/InstrumentWell.h"
#include "ui/MonoFont.h"
#include "ui/OverlayWidth.h"
#include "ui/PathField.h"
#include "ui/RelativeDate.h"
#include "ui/SeamLine.h"
#include "ui/SheetCaption.h"
#include "ui/SheetPresenter.h"
#include "ui/SmallSpinner.h"
#include "ui/ThemeNotifier.h"

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace quenmar {

// The pick list's rows for the list view, which asks only for those in view.
class QuickStartRows : public QAbstractListModel {
public:
    // m_shown starts empty, so the first sync() that finds candidates resets the view.
    explicit QuickStartRows(QuickStartModel& model, QObject* parent) : QAbstractListModel(parent), m_model(model) {}

    int rowCount(const QModelIndex& parent) const override
    {
        // The list is flat: only the root has rows. The count is that of the live list, which may
        // be ahead of what the view knows until sync() runs.
        return parent.isValid() ? 0 : int(m_model.list().size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // An index can date from before the list shrank, so the row is checked against the live
        // list.
        if (!index.isValid() || index.row() >= m_model.list().size())
            return {};
        const QuickStartCandidate& candidate = m_model.list()[index.row()];
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return candidate.name;
        // The painter may cut off the start of a long path; the tooltip has it whole.
        if (role == Qt::AccessibleDescriptionRole || role == Qt::ToolTipRole)
            return abbreviateHome(candidate.path);
        return {};
    }
    // Tells the view when the rows are others than those it shows; whether
    // they were.
    bool sync()
    {
        if (m_shown == m_model.list())
            return false;
        beginResetModel();
        m_shown = m_model.list();
        endResetModel();
        return true;
    }

private:
    QuickStartModel& m_model;
    // The list as of the last reset, kept for the comparison in sync(); data() reads from m_model.
    QList<QuickStartCandidate> m_shown;
};

// Draws a row straight from the model's candidate instead of the item roles, because it needs two
// text lines, a right column and the model's own selection.
class QuickStartRowPainter : public QStyledItemDelegate {
public:
    QuickStartRowPainter(QuickStartView& view) : QStyledItemDelegate(&view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The height is the same for every index, which setUniformItemSizes() relies on. At scale
        // 1.25 it is 46 * 1.25 = 57.5, rounded to 58.
        return QSize(option.rect.width(), qRound(QuickStartView::rowHeight * currentUIScale()));
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QuickStartModel& model = m_view.model();
        // A repaint can come between a change of the list and the reset in sync(); a row past the
        // end is then left blank.
        if (index.row() >= model.list().size())
            return;
        const QuickStartCandidate& candidate = model.list()[index.row()];
        const double s = currentUIScale();
        const ColorTheme theme = ColorTheme::current();
        // The view draws its rows with one painter, so pen, font and render hint must not carry
        // over to the next row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF rect = option.rect;
        // The selection is the model's: the view's own is switched off and its state flags say
        // nothing about it.
        if (index.row() == model.selected())
            InstrumentSurfaceView::paintPart(*painter, InstrumentSurfaceView::Part::row(true, false),
                                             RowListView::selectionRect(rect));
        const QRectF inner = RowListView::textRect(rect, 8);
        const QStringList trailing = m_view.rowTrailing(index.row());
        const QFont labelFont = monoFont(false, 11 * s);
        const QFont dateFont = monoFont(false, 10.5 * s);
        // The right column is as wide as the wider of source label and date, each measured in its
        // own font.
        double trailingWidth = QFontMetricsF(labelFont).horizontalAdvance(trailing.value(0));
        if (trailing.size() > 1)
            trailingWidth = std::max(trailingWidth, QFontMetricsF(dateFont).horizontalAdvance(trailing[1]));
        // Name and path get what the right column leaves, less a gap of 10. In a row 640 wide at
        // scale 1 the inner width is 608; with a right column of 80 that leaves 518. The lower
        // bound of 0 keeps a very narrow row from giving a negative width.
        const double textWidth = std::max(0.0, inner.width() - trailingWidth - 10);
        const QFont nameFont = monoFont(false, 12 * s);
        const double nameHeight = QFontMetricsF(nameFont).height();
        const double pathHeight = QFontMetricsF(labelFont).height();
        // Name and path are centred as one block with 2 between them, so the two font heights need
        // not be equal.
        const double top = inner.center().y() - (nameHeight + 2 + pathHeight) / 2;
        painter->setFont(nameFont);
        painter->setPen(theme.fg);
        painter->drawText(QRectF(inner.left(), top, textWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(nameFont).elidedText(candidate.name, Qt::ElideRight, textWidth));
        painter->setFont(labelFont);
        painter->setPen(theme.muted);
        // The end of a path says most; its start goes first.
        painter->drawText(QRectF(inner.left(), top + nameHeight + 2, textWidth, pathHeight),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(labelFont).elidedText(abbreviateHome(candidate.path), Qt::ElideLeft,
                                                              textWidth));
        const QRectF right(inner.right() - trailingWidth, inner.top(), trailingWidth, inner.height());
        // rowTrailing() gives one entry or two. A lone label is centred in the row; with a date
        // both are stacked like name and path. Font and pen are still those set for the path.
        if (trailing.size() == 1) {
            painter->drawText(right, Qt::AlignRight | Qt::AlignVCenter, trailing[0]);
        } else {
            const double dateHeight = QFontMetricsF(dateFont).height();
            const double rightTop = inner.center().y() - (pathHeight + 2 + dateHeight) / 2;
            painter->drawText(QRectF(right.left(), rightTop, right.width(), pathHeight),
                              Qt::AlignRight | Qt::AlignVCenter, trailing[0]);
            painter->setFont(dateFont);
            painter->drawText(QRectF(right.left(), rightTop + pathHeight + 2, right.width(), dateHeight),
                              Qt::AlignRight | Qt::AlignVCenter, trailing[1]);
        }
        painter->restore();
    }

private:
    QuickStartView& m_view;
};

// Members are initialised in the order the class declares them, and m_empty needs the viewport of
// m_list, so m_list must stay declared before it.
QuickStartView::QuickStartView(QuickStartModel* model, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_ideaBox(new QWidget(this)),
      m_idea(new PathField(localized("Idee tippen, z. B. „In Quenmar habe ich die Idee, dass …“"), 14, true)),
      m_spinner(new SmallSpinner(this)),
      m_status(new ElidedLabel({}, this, Qt::ElideMiddle)),
      m_pickBox(new QWidget(this)),
      m_promptCaption(new CapsLabel(localized("ERSTER PROMPT"), false, false, this)),
      m_cleanedHint(new QLabel(this)),
      m_prompt(new ElidedLabel({}, this)),
      m_filter(new PathField(localized("Anderes Projekt suchen"), 13, true)),
      m_origin(new ElidedLabel({}, this)),
      m_list(new QListView(this)),
      m_empty(new QLabel(localized("Kein Projekt gefunden."), m_list->viewport())),
      m_foot(new DialogFoot(footer(QuickStartModel::Phase::idea), this))
{
    // From here the view owns the model and deletes it along with its other children.
    m_model->setParent(this);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(sheetCaption(new CapsLabel(localized("SCHNELLSTART"), true, false, this)));

    auto* ideaStack = new QVBoxLayout(m_ideaBox);
    ideaStack->setContentsMargins(14, 14, 14, 14);
    ideaStack->setSpacing(8);
    ideaStack->addWidget(m_idea->inWell());
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    statusRow->addWidget(m_spinner);
    statusRow->addWidget(m_status, 1);
    ideaStack->addLayout(statusRow);
    stack->addWidget(m_ideaBox);

    auto* pickStack = new QVBoxLayout(m_pickBox);
    pickStack->setContentsMargins(0, 0, 0, 0);
    pickStack->setSpacing(0);
    auto* header = new QVBoxLayout;
    header->setContentsMargins(16, 12, 16, 0);
    header->setSpacing(4);
    auto* captionRow = new QHBoxLayout;
    captionRow->setSpacing(8);
    captionRow->addWidget(m_promptCaption);
    captionRow->addWidget(m_cleanedHint);
    captionRow->addStretch(1);
    header->addLayout(captionRow);
    m_prompt->setMaxLines(3);
    // The width hint of a long prompt is ignored, so the text has to fit the sheet instead of
    // widening it.
    m_prompt->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(m_prompt);
    pickStack->addLayout(header);
    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(14, 14, 14, 14);
    filterRow->addWidget(m_filter->inWell());
    pickStack->addLayout(filterRow);
    auto* originRow = new QHBoxLayout;
    originRow->setContentsMargins(16, 0, 16, 6);
    originRow->addWidget(m_origin, 1);
    pickStack->addLayout(originRow);
    pickStack->addWidget(new SeamLine(this));

    // Neither setModel() nor setItemDelegate() takes ownership; both objects are children of this
    // view. refresh() casts the list's model back to QuickStartRows, so no other model may be set
    // here.
    auto* rows = new QuickStartRows(*m_model, this);
    m_list->setModel(rows);
    m_list->setItemDelegate(new QuickStartRowPainter(*this));
    // The view may then measure one row and use its size for the rest, which keeps long lists
    // cheap.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // The model holds the selection, and the keyboard stays in the filter field. Were the list to
    // take focus on a click, typing would no longer reach the filter.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setAccessibleName(localized("Projekte"));
    m_empty->setTextFormat(Qt::PlainText);
    // In the list's view a label would take the list's text colour.
    m_empty->setForegroundRole(QPalette::WindowText);
    // The label lies in the viewport without a layout, so it is placed by hand here and sized in
    // restyle().
    m_empty->move(16, 16);
    pickStack->addWidget(m_list);
    stack->addWidget(m_pickBox);
    stack->addWidget(m_foot);

    // The handlers below hold a guarded pointer and do nothing once the model is gone.
    QPointer<QuickStartModel> weak(m_model);
    // While the idea is typed there is no list to move in and no prompt version to switch, so both
    // keys get empty handlers.
    m_idea->onTab = [] {};
    m_idea->onMove = [](int) {};
    m_idea->onSubmit = [weak] {
        if (weak)
            primary(*weak);
    };
    m_filter->onTab = [weak] {
        if (weak)
            weak->toggleCleaned();
    };
    m_filter->onMove = [weak](int step) {
        if (weak)
            weak->moveSelection(step);
    };
    // One Return handler serves both fields, because primary() looks up the phase at the time of
    // the key press.
    m_filter->onSubmit = m_idea->onSubmit;
    // Typing goes to the model, and refresh() writes the model's text back. QLineEdit emits
    // textChanged only for a text that differs, so equal texts end the round trip.
    connect(m_idea, &QLineEdit::textChanged, m_model, &QuickStartModel::setIdea);
    connect(m_filter, &QLineEdit::textChanged, m_model, &QuickStartModel::setFilter);
    connect(m_list, &QListView::clicked, this, [weak](const QModelIndex& index) {
        if (weak)
            weak->pick(index.row());
    });
    connect(m_model, &QuickStartModel::changed, this, &QuickStartView::refresh);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &QuickStartView::restyle);
    // Has to come after the widgets, the list's model and the connections are set up: it ends in
    // refresh(), which uses nearly all of them.
    restyle();
    OverlayWidth::apply(this, logicalWidth, Qt::AlignHCenter);
}

// The first callback is Esc, the second Return. Both hold the model weakly, so a key that arrives
// after the view and its model are gone has no effect.
QuickStartView* QuickStartView::present(SheetPresenter& presenter, QuickStartModel* model)
{
    auto* view = new QuickStartView(model);
    QPointer<QuickStartModel> weak(model);
    presenter.present(
        view, OverlayPanel::Placement::centered, true, std::nullopt,
        [weak] {
            if (weak)
                cancel(*weak);
        },
        [weak] {
            if (weak)
                primary(*weak);
        });
    return view;
}

// Return, the foot's button and the presenter all end here, so a phase has a single main step.
// While the model thinks, that step is to go on without its answer.
void QuickStartView::primary(QuickStartModel& model)
{
    switch (model.phase()) {
    case QuickStartModel::Phase::idea: model.submit(); break;
    case QuickStartModel::Phase::thinking: model.skipModel(); break;
    case QuickStartModel::Phase::pick: model.startSelected(); break;
    }
}

void QuickStartView::cancel(QuickStartModel& model)
{
    // Outside the idea phase Esc is left to the model and the sheet stays open. In the idea phase
    // there is nothing to go back to, so the owner is asked to close, if it has set onClose.
    if (model.phase() != QuickStartModel::Phase::idea) {
        model.cancel();
        return;
    }
    if (model.onClose)
        model.onClose();
}

QString QuickStartView::statusText(const QuickStartModel& model)
{
    const QuickStartMatch& live = model.live();
    // A ranking alone is no hit, since candidates can be ranked with a strength of 0; both
    // conditions must hold before a project is called recognised. The two-argument arg() fills
    // both places in one pass, so a "%2" inside a project name stays as it is.
    if (!live.ranked.isEmpty() && live.topStrength > 0)
        return localized("erkannt: %1 · %2").arg(live.ranked.first().name, abbreviateHome(live.ranked.first().path));
    if (model.modelName())
        return localized("kein Name im Text · %1 hilft beim Zuordnen").arg(*model.modelName());
    return localized("kein Name im Text · ohne lokales Modell zuletzt benutzte zuerst");
}

QString QuickStartView::sourceLabel(const QuickStartCandidate& candidate)
{
    // A session count wins over the source: a group with 3 sessions reads "3 Sessions", and one
    // with 0 reads "Gruppe".
    if (candidate.sessions >= 1)
        return localizedCount(QT_TR_N_NOOP("%n Sessions"), candidate.sessions);
    switch (candidate.source) {
    case QuickStartCandidate::Source::group: return localized("Gruppe");
    case QuickStartCandidate::Source::session:
    case QuickStartCandidate::Source::folder: return localized("benutzter Ordner");
    // Leaves the switch for the "Git" label below. Without a default case a compiler can warn when
    // a new source is not handled.
    case QuickStartCandidate::Source::repo: break;
    }
    return QStringLiteral("Git");
}

// Gives the texts alone, so it needs no model; refresh() adds the action.
DialogFootData QuickStartView::footer(QuickStartModel::Phase phase)
{
    switch (phase) {
    case QuickStartModel::Phase::idea: return {localized("⏎ Projekt erkennen · Esc schließen"), localized("Weiter"), {}};
    case QuickStartModel::Phase::thinking:
        return {localized("⏎ ohne Modell weiter · Esc zurück"), localized("Weiter"), {}};
    case QuickStartModel::Phase::pick: break;
    }
    return {localized("⏎ starten · ↑↓ oder tippen wählt ein anderes Projekt · Esc zurück"), localized("Starten"), {}};
}

QStringList QuickStartView::rowTrailing(int row) const
{
    // The row must exist, as at() asserts on a bad index; the painter checks this before it calls.
    const QuickStartCandidate& candidate = m_model->list().at(row);
    QStringList trailing{sourceLabel(candidate)};
    // A lastUsed of 0 means no known use, and the date is left out. Otherwise it counts seconds
    // since the epoch, and a fraction is dropped.
    if (candidate.lastUsed > 0)
        trailing.append(relativeDate(QDateTime::fromSecsSinceEpoch(qint64(candidate.lastUsed)), now()));
    return trailing;
}

// Can run at any time and as often as needed: it sets the widgets from the model's present state.
// Scrolling and focus are the exceptions, as repeating them would disturb the user;
// m_shownSelection and m_shownPhase restrict them to real changes.
void QuickStartView::refresh()
{
    const QuickStartModel::Phase phase = m_model->phase();
    const bool picking = phase == QuickStartModel::Phase::pick;
    m_ideaBox->setVisible(!picking);
    m_pickBox->setVisible(picking);
    m_idea->setPathText(m_model->idea());
    m_filter->setPathText(m_model->filter());
    const bool thinking = phase == QuickStartModel::Phase::thinking;
    m_spinner->setVisible(thinking);
    const QString status = thinking ? localized("frage %1 …").arg(m_model->modelName().value_or(QString()))
                                    : statusText(*m_model);
    m_status->setText(status);
    m_status->setToolTip(status);

    // With no cleaned version there is nothing to switch between, and the hint is hidden whatever
    // its text.
    m_cleanedHint->setVisible(m_model->cleaned().has_value());
    m_cleanedHint->setText(m_model->useCleaned() ? localized("Projektverweis entfernt · Tab: Originaltext")
                                                 : localized("Originaltext · Tab: ohne Projektverweis"));
    m_prompt->setText(m_model->promptText());
    const ColorTheme theme = ColorTheme::current();
    // An error takes the place of the origin text. The colour therefore depends on the model and
    // is set here, not in restyle().
    m_origin->setText(m_model->error().value_or(m_model->origin()));
    setTextColor(m_origin, m_model->error() ? theme.errorText : theme.muted);

    // The list lays its rows out late; scrolling to one needs them now.
    if (static_cast<QuickStartRows*>(m_list->model())->sync())
        m_list->doItemsLayout();
    m_list->viewport()->update();
    m_empty->setVisible(m_model->list().isEmpty());
    // m_shownSelection is -1 until the first refresh, which notes the selection without scrolling.
    // A later move, say from 0 to 7, scrolls just far enough to show the row. The selection may
    // lie past the end of the list, and then nothing scrolls.
    if (m_model->selected() != m_shownSelection) {
        const bool first = m_shownSelection < 0;
        m_shownSelection = m_model->selected();
        if (!first && m_shownSelection < m_model->list().size())
            m_list->scrollTo(m_list->model()->index(m_shownSelection, 0), QAbstractItemView::EnsureVisible);
    }
    DialogFootData foot = footer(phase);
    QPointer<QuickStartModel> weak(m_model);
    // The action looks up the phase when it is clicked, not when it is set.
    foot.action = [weak] {
        if (weak)
            primary(*weak);
    };
    m_foot->setData(foot);
    // Focusing also moves the cursor to the end of the text. Done on every refresh, it would pull
    // the cursor away while the user edits in the middle.
    if (phase != m_shownPhase) {
        m_shownPhase = phase;
        // The idea field keeps the keyboard while the model thinks; every
        // other phase has its field take it, the list's whichever way the
        // model's answer ended.
        if (phase != QuickStartModel::Phase::thinking)
            focusPhaseField();
    }
}

void QuickStartView::focusPhaseField()
{
    // The field of the phase when the step runs: the phase may have moved on.
    QTimer::singleShot(0, this, [this] {
        PathField* field = m_model->phase() == QuickStartModel::Phase::pick ? m_filter : m_idea;
        field->setFocus(Qt::OtherFocusReason);
        field->setCursorPosition(int(field->text().size()));
    });
}

// Fonts are set here for the scale in force, and child widgets without a font of their own inherit
// the one set on the view.
void QuickStartView::restyle()
{
    const ColorTheme theme = ColorTheme::current();
    const double s = currentUIScale();
    setFont(monoFont(false, 12 * s));
    setTextColor(this, theme.fg);
    m_status->setFont(monoFont(false, 11 * s));
    setTextColor(m_status, theme.muted);
    const int spinner = qRound(11 * s);
    m_spinner->setFixedSize(spinner, spinner);
    m_cleanedHint->setFont(monoFont(false, 10.5 * s));
    setTextColor(m_cleanedHint, theme.accentText);
    m_prompt->setFont(monoFont(false, 12 * s));
    setTextColor(m_prompt, theme.fg);
    m_origin->setFont(monoFont(false, 10.5 * s));
    setTextColor(m_empty, theme.muted);
    // No layout sizes this label, so it must be fitted again after a font change.
    m_empty->adjustSize();
    // At scale 1 the height of 276 holds six rows of 46.
    m_list->setFixedHeight(qRound(listHeight * s));
    refresh();
}

void QuickStartView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The phase noted at construction is already the idea phase, so refresh() sees no change on
    // the first show and would not focus the field.
    focusPhaseField();
    refresh();
}

}  // namespace quenmar
