/*
 * Runs the palette from the first key press to the chosen line. The event filter takes the arrow,
 * Return and Escape keys from the field, while typed text goes through scheduleRefresh(). Both
 * ways of changing the text end in refresh(), where PaletteModes builds the lines from the source
 * and m_caches. Slow answers arrive later, are written to the same caches where needed, and call
 * refresh() again if the palette still shows. m_selected is an index into m_items, and refresh()
 * sets it back to the first row.
 */
#include "palette/PaletteWindow.h"

#include "ui/ElidingLineEdit.h"
#include "ui/ThemePalette.h"
#include "platform/ClockTimer.h"
#include "palette/PaletteList.h"
#include "platform/Localized.h"
#include "platform/MainThreadContinuation.h"
#include "platform/ScreenReaderAnnouncer.h"
#include "ui/ColorTheme.h"
#include "ui/InstrumentSurfaceView.h"
#include "ui/MonoFont.h"
#include "ui/SheetField.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <cmath>

namespace quenmar {
namespace {

int nearest(double value)
{
    return int(std::round(value));
}

// The 3 * scale edge is rounded on its own, just as layoutViews() rounds it before taking it off
// again. Scale 1.5 gives 960 by 635: 630 plus 4.5 rounded to 5.
QSize paletteSize(double scale)
{
    return {nearest(640 * scale), nearest(420 * scale) + nearest(3 * scale)};
}

}  // namespace

// Siblings made later lie on top, and members are made in the order the class declares them. The
// raised surface covers the whole panel, so it has to stay first, and the well has to come before
// the field.
PaletteWindow::PaletteWindow(const Clock& clock, QWidget* parent)
    : ChildPanel(paletteSize(currentUIScale()), parent),
      m_clock(clock),
      m_raised(new InstrumentSurfaceView(InstrumentSurfaceView::Part::raised(), this)),
      m_well(new InstrumentSurfaceView(InstrumentSurfaceView::Part::well(false), this)),
      m_field(new ElidingLineEdit(this)),
      m_topSeam(new InstrumentSurfaceView(InstrumentSurfaceView::Part::hSeam(), this)),
      m_list(new PaletteList(this)),
      m_foot(new QLabel(localized("↑↓ wählen · ⏎ öffnen · Esc schließen"), this)),
      m_bottomSeam(new InstrumentSurfaceView(InstrumentSurfaceView::Part::hSeam(), this)),
      m_fullSize(paletteSize(currentUIScale())),
      m_scale(currentUIScale())
{
    setObjectName(QStringLiteral("palette"));
    setAccessibleName(localized("Suche"));
    hide();
    const ColorTheme theme = ColorTheme::current();
    m_field->setFrame(false);
    styleSheetField(*m_field, 15);
    m_field->setPlaceholderText(localized(
        "Session, Gruppe, Pfad suchen …  ( > Kommandos, / in allen Terminals, # alle Claude-Sessions, @ Remote )"));
    m_field->installEventFilter(this);
    // textEdited reports only the user's edits, not setText(), so present() and showCommands()
    // call refresh() themselves.
    connect(m_field, &QLineEdit::textEdited, this, &PaletteWindow::scheduleRefresh);
    m_foot->setFont(monoFont(false, 11 * m_scale));
    m_foot->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColor(m_foot, theme.muted);
    m_list->onRowClicked = [this](int row) { runRow(row); };
    setFocusProxy(m_field);
    layoutViews();
}

PaletteWindow::~PaletteWindow() = default;

QString PaletteWindow::text() const
{
    return m_field->text();
}

void PaletteWindow::layoutViews()
{
    const double s = m_scale;
    const int w = width();
    const int h = height();
    const int p = nearest(3 * s);
    const QRect field(nearest(16 * s), nearest(20 * s), w - nearest(32 * s), nearest(24 * s));
    m_raised->setGeometry(rect());
    m_well->setGeometry(field.adjusted(-nearest(6 * s), -nearest(4 * s), nearest(6 * s), nearest(4 * s)));
    m_field->setGeometry(field);
    m_topSeam->setGeometry(0, nearest(56 * s) - 2, w, 2);
    m_list->setGeometry(0, nearest(56 * s), w, std::max(0, h - nearest(90 * s) - p));
    m_foot->setGeometry(nearest(16 * s), h - nearest(26 * s) - p, w - nearest(32 * s), nearest(16 * s));
    // At scale 1 and height 423 the list covers 56 to 386 and this seam 384 to 386, on top of the
    // list's last two points.
    m_bottomSeam->setGeometry(0, h - nearest(34 * s) - p - 2, w, 2);
}

void PaletteWindow::resizeEvent(QResizeEvent* event)
{
    ChildPanel::resizeEvent(event);
    layoutViews();
}

void PaletteWindow::fitToHost(QWidget* host)
{
    if (!host)
        return;
    const QSizeF content = host->size();
    const double w = std::max(0.0, std::min(content.width() - 48, double(m_fullSize.width())));
    const double h = std::max(0.0, std::min(content.height() - 48, double(m_fullSize.height())));
    // The panel starts 12% down unless that leaves less than 24 below it. With a full height of
    // 423, a host 600 high puts it at 72; a host 400 high shrinks it to 352 and puts it at 24
    // instead of 48.
    const double top = std::min(0.12 * content.height(), content.height() - 24 - h);
    const double left = content.width() / 2 - w / 2;
    // Whole points, grown outwards.
    const QRect frame(QPoint(int(std::floor(left)), int(std::floor(top))),
                      QPoint(int(std::ceil(left + w)) - 1, int(std::ceil(top + h)) - 1));
    if (frame != geometry())
        setGeometry(frame);
}

void PaletteWindow::present(QWidget* host, const QString& text)
{
    m_field->setText(text);
    // Has to come before the refresh() at the end, which would otherwise reuse the answers of the
    // last opening.
    m_caches.reset();
    // Changing the parent hides a widget, so this has to come before show().
    if (host && parentWidget() != host)
        setParent(host);
    setHost(host);
    fitToHost(host);
    observeHost(host);
    show();
    raise();
    updateBackdrop(host);
    m_field->setFocus(Qt::PopupFocusReason);
    m_field->end(false);
    refresh();
}

void PaletteWindow::dismiss(bool restore)
{
    stopObservingHost();
    if (host())
        hide();
    if (restore && onHighlight)
        onHighlight(std::nullopt);
    if (onClose)
        onClose();
}

void PaletteWindow::showCommands()
{
    if (text().startsWith(u'>'))
        return;
    m_field->setText(QStringLiteral(">"));
    m_field->end(false);
    refresh();
}

// Each edit starts its own timer, and only the newest number counts. If edits 4 and 5 fall within
// 50 ms, timer 4 finds 5 in m_searchTask and does nothing, and timer 5 refreshes.
void PaletteWindow::scheduleRefresh()
{
    const quint64 edit = ++m_edits;
    m_searchTask = edit;
    ClockTimer::sleep(m_clock, std::chrono::milliseconds(50), this)
        .then(mainThreadContext(), whileAlive(this, [this, edit] {
                  // Only a pending refresh makes Return refresh again, so a
                  // selection moved after it stays.
                  if (m_searchTask != edit)
                      return;
                  m_searchTask.reset();
                  refresh();
              }));
}

void PaletteWindow::refresh()
{
    m_selected = 0;
    QPointer<PaletteWindow> self(this);
    PaletteModes::Completions late;
    // The answer may come on any thread, even during the call that asks, so it is queued to the
    // main thread. The pointer is tested there, and an answer that outlives the palette is
    // dropped. The remote answer below goes the same way.
    late.hosts = [self](QStringList hosts) {
        QMetaObject::invokeMethod(
            mainThreadContext(),
            [self, hosts = std::move(hosts)] {
                if (self)
                    self->storeHosts(hosts);
            },
            Qt::QueuedConnection);
    };
    late.remote = [self](const QString& host, std::optional<QStringList> names) {
        QMetaObject::invokeMethod(
            mainThreadContext(),
            [self, host, names = std::move(names)] {
                if (self)
                    self->storeRemoteSessions(host, names);
            },
            Qt::QueuedConnection);
    };
    // The source gives this answer on the main thread, so it needs no queueing.
    late.history = [self](bool changed) {
        if (self)
            self->historyDidRefresh(changed);
    };
    // The PaletteModes object lives for this statement only; what must last between refreshes is
    // in m_caches, which it holds by reference.
    PaletteModes::Lines lines = PaletteModes(source, m_caches, std::move(late), m_clock).lines(text());
    m_items = std::move(lines.items);
    if (onHighlight)
        onHighlight(lines.highlight);
    m_list->reload(m_items, m_selected);
    if (!m_items.isEmpty())
        m_list->scrollToRow(0);
}

// An answer asked for by an earlier presentation is the same file read a
// moment before; the first answer of this one stays.
void PaletteWindow::storeHosts(QStringList hosts)
{
    if (!m_caches.hostsAsked || m_caches.hostsCache)
        return;
    m_caches.hostsCache = std::move(hosts);
    if (isVisible() && text().startsWith(u'@'))
        refresh();
}

void PaletteWindow::storeRemoteSessions(const QString& host, std::optional<QStringList> names)
{
    // Stored even while hidden, because the mark for a failed host is kept across openings.
    PaletteModes::storeRemote(m_caches, host, names);
    if (isVisible())
        refresh();
}

void PaletteWindow::historyDidRefresh(bool changed)
{
    if (changed && isVisible() && text().startsWith(u'#'))
        refresh();
}

void PaletteWindow::move(int delta)
{
    if (m_items.isEmpty())
        return;
    // The selection stops at both ends instead of wrapping: with 5 lines, Down on row 4 stays on
    // row 4.
    m_selected = std::clamp(m_selected + delta, 0, int(m_items.size()) - 1);
    m_list->reload(m_items, m_selected);
    m_list->scrollToRow(m_selected);
    ScreenReaderAnnouncer::shared().announce(m_items[m_selected].spokenDescription());
}

void PaletteWindow::runRow(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    // Copied first, because dismiss() calls the owner's callbacks, which may change m_items. The
    // action then runs with the palette closed and the highlight cleared.
    const std::function<void()> run = m_items[row].run;
    dismiss(true);
    if (run)
        run();
}

// Return pressed within 50 ms of typing must act on the new text, so a pending refresh is done
// now. Clearing m_searchTask makes its timer do nothing later. If nothing matches, runRow()
// returns and the palette stays open.
void PaletteWindow::confirm()
{
    if (m_searchTask) {
        m_searchTask.reset();
        refresh();
    }
    runRow(m_selected);
}

bool PaletteWindow::fieldCommand(int key)
{
    switch (key) {
    case Qt::Key_Down:
        move(1);
        return true;
    case Qt::Key_Up:
        move(-1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        confirm();
        return true;
    case Qt::Key_Escape:
        dismiss(true);
        return true;
    default:
        return false;
    }
}

bool PaletteWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier and should still confirm. With Shift or
        // another modifier the keys stay with the field.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier && fieldCommand(key->key()))
            return true;
    }
    if (watched == m_field && event->type() == QEvent::ShortcutOverride) {
        // The field's own meaning of these keys comes first.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Accepting makes Qt deliver the key as a normal KeyPress instead of triggering a
            // shortcut bound to it, so it reaches the branch above.
            event->accept();
            return true;
        }
    }
    return ChildPanel::eventFilter(watched, event);
}

}  // namespace quenmar
