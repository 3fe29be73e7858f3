/*
 * Builds the extensions overlay once and then brings it up to date from the model on each
 * changed() signal. The constructor lays out the fixed parts and leaves empty layouts as slots,
 * which sync() fills with the confirmation, the rows, the detail and the search hits. Existing
 * widgets are matched by extension name or remote id and reused, so focus and widget state last
 * through frequent updates; those without a match go through release() and are deleted. User
 * actions travel the other way, from buttons and fields into the model, whose next changed() leads
 * back here.
 */
#include "extensionviews/ExtensionsView.h"

#include "extensions/ExtensionManager.h"
#include "extensionviews/ExtensionDetail.h"
#include "extensionviews/ExtensionRow.h"
#include "extensionviews/ExtensionsModel.h"
#include "extensionviews/LinkText.h"
#include "extensionviews/StoreRow.h"
#include "model/HotkeyAction.h"
#include "platform/Localized.h"
#include "platform/Opener.h"
#include "ui/CapsLabel.h"
#include "ui/ColorTheme.h"
#include "ui/ElidedLabel.h"
#include "ui/ElidingLineEdit.h"
#include "ui/InstrumentKeyStyle.h"
#include "ui/InstrumentWell.h"
#include "ui/InstrumentSurfaceView.h"
#include "ui/KeyboardFocusRing.h"
#include "ui/MonoFont.h"
#include "ui/OverlayWidth.h"
#include "ui/ProductWeb.h"
#include "ui/SeamLine.h"
#include "ui/SheetField.h"
#include "ui/SmallSpinner.h"
#include "ui/ThemePalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace quenmar {

namespace {

// The first-time warning's box: the group surface with a red border.
class WarningBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The group surface is painted first, so the border lies on top of it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        InstrumentSurfaceView::paintPart(painter, InstrumentSurfaceView::Part::group(), rect());
        const double radius = 9 * currentUIScale();
        painter.setPen(QPen(ColorTheme::current().errorText, 1.5));
        painter.setBrush(Qt::NoBrush);
        // A 1.5 wide pen is centred on its path, so insetting the rectangle by half of that, 0.75,
        // keeps the whole stroke inside the widget instead of clipping its outer half.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    }
};

// The holder carries the gap above the line as a layout margin, so the stack around it can keep
// its spacing at zero.
QWidget* seamWithMargin(int top, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(0, top, 0, 0);
    box->addWidget(new SeamLine(holder));
    return holder;
}

// Plain text matters here: extension names, declared rights and error descriptions pass through
// these labels, and QLabel's automatic format would render markup in them as rich text. The size
// is in unscaled units and is multiplied by the UI scale.
QLabel* wrapped(const QString& text, double size, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(monoFont(false, size * currentUIScale()));
    setTextColor(label, color);
    return label;
}

}  // namespace

// The order of the addWidget() and addLayout() calls is the order on screen. The confirmation,
// rows and detail have no widgets yet, so their empty layouts hold the places where later ones
// appear.
ExtensionsView::ExtensionsView(ExtensionsModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    const ColorTheme theme = ColorTheme::current();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(buildHeader());
    stack->addWidget(seamWithMargin(12, this));

    m_confirmSlot = new QVBoxLayout;
    m_confirmSlot->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(m_confirmSlot);

    m_empty = wrapped(localized("Noch keine Extensions. Ordner hineinlegen oder per git clone holen, sie erscheinen "
                                "sofort."),
                      12, theme.muted, this);
    m_empty->setContentsMargins(16, 16, 16, 16);
    stack->addWidget(m_empty);

    m_rowsStack = new QVBoxLayout;
    m_rowsStack->setContentsMargins(0, 0, 0, 0);
    m_rowsStack->setSpacing(0);
    stack->addLayout(m_rowsStack);

    m_detailSeam = new SeamLine(this);
    stack->addWidget(m_detailSeam);
    m_detailSlot = new QVBoxLayout;
    m_detailSlot->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(m_detailSlot);

    stack->addWidget(new SeamLine(this));
    stack->addWidget(buildCatalogue());
    stack->addWidget(new SeamLine(this));
    m_hint = new ElidedLabel(localized("↑↓ wählen · Leertaste an/aus · R neu laden · L Log · %1")
                                 .arg(HotkeyAction(HotkeyAction::Case::showExtensions).closeHint()),
                             this);
    m_hint->setMaxLines(2);
    // With the width policy Ignored, the long hint does not widen the overlay; it takes the width
    // it is given, on two lines at most.
    m_hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_hint->setFont(monoFont(false, 11 * currentUIScale()));
    setTextColor(m_hint, theme.muted);
    m_hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_hint->setContentsMargins(16, 10, 16, 10);
    stack->addWidget(m_hint);
    // Takes up spare height at the bottom, so the parts above stay together at the top.
    stack->addStretch(1);

    OverlayWidth::apply(this, logicalWidth, Qt::AlignLeft);
    connect(&m_model, &ExtensionsModel::changed, this, &ExtensionsView::sync);
    // Comes last because sync() writes to the spinner, search field and error label that
    // buildCatalogue() creates, and to the empty text and detail seam made above.
    sync();
}

QWidget* ExtensionsView::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 0);
    row->setSpacing(14);
    row->addWidget(new CapsLabel(QStringLiteral("EXTENSIONS"), false, false, header), 0, Qt::AlignBaseline);
    row->addStretch(1);
    auto* folder = new InstrumentKeyStyle(localized("Extensions-Ordner öffnen"), KeyRole::neutral, true, header);
    folder->setFocusPolicy(Qt::TabFocus);
    KeyboardFocusRing::attach(folder);
    connect(folder, &QAbstractButton::clicked, this, [this] { m_model.openFolder(); });
    row->addWidget(folder, 0, Qt::AlignVCenter);
    auto* docs = new LinkText(localized("Doku"), false, header);
    docs->setFont(monoFont(false, 11 * currentUIScale()));
    KeyboardFocusRing::attach(docs);
    connect(docs, &QAbstractButton::clicked, this, [] { (void)Opener::open(ProductWeb::extensionsPageURL()); });
    row->addWidget(docs, 0, Qt::AlignVCenter);
    return header;
}

// Creates the widgets that syncCatalogue() updates later; the hits stack stays empty until the
// model has results.
QWidget* ExtensionsView::buildCatalogue()
{
    const ColorTheme theme = ColorTheme::current();
    auto* section = new QWidget(this);
    section->setFont(monoFont(false, 12 * currentUIScale()));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(8);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(new CapsLabel(localized("ENTDECKEN"), true, true, section), 0, Qt::AlignBaseline);
    heading->addStretch(1);
    m_searchSpinner = new SmallSpinner(section);
    // The side follows the UI scale in whole pixels, with 2 added afterwards: 16 at scale 1 and 23
    // at scale 1.5.
    const int side = int(std::lround(14 * currentUIScale())) + 2;
    m_searchSpinner->setFixedSize(side, side);
    heading->addWidget(m_searchSpinner, 0, Qt::AlignVCenter);
    column->addLayout(heading);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(10);
    m_search = new ElidingLineEdit(section);
    m_search->setPlaceholderText(localized("Auf GitHub suchen (Topic quenmar-extension)"));
    // The placeholder is only a visual hint, so the same text is also set as the name that
    // assistive technology reads.
    m_search->setAccessibleName(m_search->placeholderText());
    styleSheetField(*m_search, 12);
    m_search->setText(m_model.query());
    // textEdited fires for the user's typing but not for setText(), so the text written by
    // syncCatalogue() does not come back as a new query.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setQuery(text); });
    // Shared by Return and the button. The search is queued, so the key or click handler returns
    // before search() notifies and the view syncs; the QPointer covers a model that is gone by
    // then.
    const auto runSearch = [this] {
        QPointer<ExtensionsModel> model(&m_model);
        QMetaObject::invokeMethod(
            &m_model, [model] {
                if (model)
                    model->search();
            },
            Qt::QueuedConnection);
    };
    connect(m_search, &QLineEdit::returnPressed, this, runSearch);
    searchRow->addWidget(wellShowingFocus(m_search, section), 1);
    auto* searchButton = new InstrumentKeyStyle(localized("Suchen"), KeyRole::neutral, true, section);
    searchButton->setFocusPolicy(Qt::TabFocus);
    KeyboardFocusRing::attach(searchButton);
    connect(searchButton, &QAbstractButton::clicked, this, runSearch);
    searchRow->addWidget(searchButton, 0, Qt::AlignVCenter);
    column->addLayout(searchRow);

    m_storeError = wrapped({}, 12, theme.errorText, section);
    column->addWidget(m_storeError);
    m_hitsStack = new QVBoxLayout;
    m_hitsStack->setContentsMargins(0, 0, 0, 0);
    m_hitsStack->setSpacing(8);
    column->addLayout(m_hitsStack);
    return section;
}

// Reads the stored values each time the view is shown, as they may have changed while it was
// hidden. The call is queued, so showing does not wait for it.
void ExtensionsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QPointer<ExtensionsModel> model(&m_model);
    QMetaObject::invokeMethod(
        &m_model, [model] {
            if (model)
                model->loadStored();
        },
        Qt::QueuedConnection);
}

// Runs for each changed(), including one per typed character in the search field, so each part has
// to cope with being called when nothing of its own has changed.
void ExtensionsView::sync()
{
    ++m_syncCount;
    syncConfirmation();
    syncRows();
    syncDetail();
    syncCatalogue();
}

void ExtensionsView::syncConfirmation()
{
    const std::optional<FoundExtension>& pending = m_model.confirmEnable();
    const QString name = pending ? pending->name : QString();
    // The same question stays as it is. Rebuilding it on each notification would throw the focus
    // back to "Abbrechen" while the user is on the way to the other button.
    if (m_confirm && name == m_confirmName)
        return;
    release(m_confirm);
    delete m_confirm;
    m_confirm = nullptr;
    // Empty when nothing is pending. The check above also needs m_confirm, so an empty name alone
    // does not end the call early.
    m_confirmName = name;
    if (!pending)
        return;
    const ColorTheme theme = ColorTheme::current();
    m_confirm = new QWidget(this);
    auto* margins = new QVBoxLayout(m_confirm);
    margins->setContentsMargins(16, 12, 16, 12);
    auto* box = new WarningBox(m_confirm);
    box->setFont(monoFont(false, 12 * currentUIScale()));
    margins->addWidget(box);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(wrapped(localized("%1 läuft ohne Sandbox und darf auf Dateien, Netzwerk und Programme "
                                        "zugreifen. Wirklich einschalten?")
                                  .arg(pending->name),
                              12, theme.fg, box));
    // An extension without a manifest has no declared rights to show, and an empty list leaves the
    // line out altogether.
    const QStringList rights = pending->manifest ? pending->manifest->permissions : QStringList{};
    if (!rights.isEmpty())
        column->addWidget(wrapped(localized("Angegebene Rechte: %1 (nicht erzwungen)").arg(rights.join(u", ")), 12,
                                  theme.muted, box));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(14);
    auto* enable = new InstrumentKeyStyle(localized("Einschalten"), KeyRole::destructive, false, box);
    auto* cancel = new InstrumentKeyStyle(localized("Abbrechen"), KeyRole::neutral, false, box);
    for (InstrumentKeyStyle* button : {enable, cancel}) {
        button->setFocusPolicy(Qt::TabFocus);
        KeyboardFocusRing::attach(button);
        buttons->addWidget(button, 0, Qt::AlignVCenter);
    }
    buttons->addStretch(1);
    // The buttons only tell the model; the box disappears when the resulting changed() finds no
    // pending confirmation.
    connect(enable, &QAbstractButton::clicked, &m_model, &ExtensionsModel::enableConfirmed);
    connect(cancel, &QAbstractButton::clicked, &m_model, &ExtensionsModel::cancelConfirm);
    column->addLayout(buttons);
    m_confirmSlot->addWidget(m_confirm);
    // The question takes the keyboard at once, on the answer that changes
    // nothing: a Space held too long must not let an extension out of its
    // sandbox. Shift+Tab reaches "Einschalten".
    if (isVisible()) {
        // A child added to a visible parent starts out hidden, so it is shown first for the focus
        // to land on the button right away.
        m_confirm->show();
        cancel->setFocus(Qt::OtherFocusReason);
    }
}

// Must run before the widget is deleted, while its descendants can still be compared with the
// window's focus widget. Null is accepted and does nothing, as is a window without a focus widget.
void ExtensionsView::release(const QWidget* going)
{
    // The control that had the keyboard goes: the overlay keeps it, so its
    // keys still reach the list and none reaches the window below.
    if (going && going->isAncestorOf(window()->focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

ExtensionRow* ExtensionsView::row(const QString& name) const
{
    const auto it = m_rows.find(name);
    return it == m_rows.end() ? nullptr : it->second;
}

StoreRow* ExtensionsView::storeRow(const QString& id) const
{
    const auto it = m_hits.find(id);
    return it == m_hits.end() ? nullptr : it->second;
}

// Asks isHidden() rather than isVisible(), so the answer reflects what syncRows() set even while
// the overlay itself is not on screen.
bool ExtensionsView::hasSeparatorAbove(const QString& name) const
{
    const auto it = m_rowSeams.find(name);
    return it != m_rowSeams.end() && !it->second->isHidden();
}

// Rebuilds the order of the rows but not the rows themselves. Each found extension takes its row
// and seam over from m_rows by name or gets new ones; whatever remains in m_rows afterwards has
// left the list and is deleted. With A, B and C shown and B gone, A and C are reused and B alone
// is left over.
void ExtensionsView::syncRows()
{
    const QList<FoundExtension>& found = m_model.manager().found();
    m_empty->setVisible(found.isEmpty());
    std::map<QString, ExtensionRow*> kept;
    std::map<QString, QWidget*> keptSeams;
    // Deletes only the layout items. The widgets belong to their parent and are added again below
    // in the manager's present order.
    while (m_rowsStack->count() > 0)
        delete m_rowsStack->takeAt(0);
    for (qsizetype index = 0; index < found.size(); ++index) {
        const FoundExtension& extension = found[index];
        ExtensionRow* row = nullptr;
        QWidget* seam = nullptr;
        if (const auto it = m_rows.find(extension.name); it != m_rows.end()) {
            row = it->second;
            seam = m_rowSeams[extension.name];
            // Taken out of m_rows, so the clean-up loop after this one does not delete a row still
            // in use.
            m_rows.erase(it);
        } else {
            row = new ExtensionRow(m_model, extension, this);
            seam = new SeamLine(this);
            const QString name = extension.name;
            // The row remembers its name, not its index, because it outlives changes to the list
            // that move it. The position is looked up at the click, and a name no longer found
            // selects nothing.
            row->onClick = [this, name] {
                const QList<FoundExtension>& now = m_model.manager().found();
                for (qsizetype i = 0; i < now.size(); ++i) {
                    if (now[i].name == name)
                        m_model.select(int(i));
                }
            };
        }
        row->sync(extension, index == m_model.selected());
        // Seams separate rows, so the first one is hidden. This is set on each pass, since a
        // reused row can move to or away from the top.
        seam->setVisible(index > 0);
        m_rowsStack->addWidget(seam);
        m_rowsStack->addWidget(row);
        kept[extension.name] = row;
        keptSeams[extension.name] = seam;
    }
    for (const auto& [name, row] : m_rows) {
        // The seam goes together with its row; both maps hold the same names.
        delete m_rowSeams[name];
        release(row);
        delete row;
    }
    m_rows = std::move(kept);
    m_rowSeams = std::move(keptSeams);
}

// Keeps the detail while the same extension stays selected and replaces it when the name differs.
// With nothing selected, both the detail and the line above it disappear.
void ExtensionsView::syncDetail()
{
    const std::optional<FoundExtension> selected = m_model.selectedExtension();
    if (m_detail && (!selected || selected->name != m_detail->extension().name)) {
        release(m_detail);
        delete m_detail;
        m_detail = nullptr;
    }
    m_detailSeam->setVisible(selected.has_value());
    if (!selected)
        return;
    if (!m_detail) {
        m_detail = new ExtensionDetail(m_model, *selected, this);
        m_detailSlot->addWidget(m_detail);
        // A new detail has just been given the extension in its constructor, so only a kept one
        // needs the sync() below.
        return;
    }
    m_detail->sync(*selected);
}

void ExtensionsView::syncCatalogue()
{
    m_searchSpinner->setVisible(m_model.searching());
    // Written only when it differs, since setText() moves the cursor to the end. After typing, the
    // model already holds the field's text, so the cursor stays where it is.
    if (m_search->text() != m_model.query())
        m_search->setText(m_model.query());
    m_storeError->setText(m_model.storeError().value_or(QString()));
    m_storeError->setVisible(m_model.storeError().has_value());

    std::map<QString, StoreRow*> kept;
    // As with the rows, this empties the layout and leaves the widgets alive for reuse.
    while (m_hitsStack->count() > 0)
        delete m_hitsStack->takeAt(0);
    for (const RemoteExtension& remote : m_model.results()) {
        const QString id = remote.id();
        // One id has one row, so a repeated hit is skipped and the first one wins.
        if (kept.contains(id))
            continue;
        StoreRow* row = nullptr;
        // The id alone is not enough: if any compared part of the entry differs, a new row is
        // built. The old one then stays in m_hits and is deleted below.
        if (const auto it = m_hits.find(id); it != m_hits.end() && it->second->remote() == remote) {
            row = it->second;
            m_hits.erase(it);
        } else {
            row = new StoreRow(m_model, remote, this);
        }
        // Called for reused rows too, because a row's state can change without a new search, for
        // example when an installation begins or ends.
        row->sync();
        m_hitsStack->addWidget(row);
        kept[id] = row;
    }
    for (const auto& [id, row] : m_hits) {
        release(row);
        delete row;
    }
    m_hits = std::move(kept);
}

}  // namespace quenmar
