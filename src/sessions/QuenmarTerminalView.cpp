#include "sessions/QuenmarTerminalView.h"

#include "platform/ClickedPath.h"
#include "platform/ProcessInfo.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QChildEvent>
#include <QDir>
#include <QKeyEvent>

namespace quenmar {

QuenmarTerminalView::QuenmarTerminalView(QWidget* parent) : TerminalView(parent) {}

QuenmarTerminalView::QuenmarTerminalView(const QRect& frame, const QFont& font, const Options& options,
                                         QWidget* parent)
    : TerminalView(frame, font, options, parent)
{
}

QString QuenmarTerminalView::trimLinkPunctuation(QString text)
{
    while (text.endsWith(u'.') || text.endsWith(u','))
        text.chop(1);
    return text;
}

bool QuenmarTerminalView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && hasFocus()) {
        // Keys without a modifier, and every plain Ctrl chord, belong to the
        // program in the terminal, whatever shortcuts the window has;
        // Ctrl+Shift and Alt chords keep their menu meanings.
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        const bool plainCtrl = mods == Qt::ControlModifier && !(key->modifiers() & Qt::ShiftModifier);
        if (mods == Qt::NoModifier || plainCtrl) {
            event->accept();
            return true;
        }
    }
    return TerminalView::event(event);
}

void QuenmarTerminalView::childEvent(QChildEvent* event)
{
    TerminalView::childEvent(event);
    // Decoration laid over the terminal lets clicks through to it; controls
    // and whatever takes focus keep theirs.
    if (event->type() != QEvent::ChildPolished)
        return;
    auto* child = qobject_cast<QWidget*>(event->child());
    if (!child || child == viewport() || child->parentWidget() != this)
        return;
    if (qobject_cast<QAbstractButton*>(child) || qobject_cast<QAbstractSlider*>(child) ||
        child->focusPolicy() != Qt::NoFocus || child->findChild<QAbstractSlider*>())
        return;
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QuenmarTerminalView::processEnded(std::optional<int> status)
{
    TerminalView::processEnded(status);
    // The handler clears onExit, so it runs from a copy.
    if (auto handler = onExit)
        handler(status);
}

void QuenmarTerminalView::linkActivated(const QString& text)
{
    const QString token = trimLinkPunctuation(text);
    if (token.isEmpty())
        return;
    if (!linkBase) {
        openLink(token);
        return;
    }
    std::optional<QString> folder;
    if (processId() > 0)
        folder = processWorkingDirectory(processId());
    const QString base = folder && !folder->isEmpty() ? *folder : *linkBase;
    const ClickedPath clicked = resolveClickedPath(token, base, QDir::homePath());
    switch (clicked.kind) {
    case ClickedPath::Kind::none:
        return;
    case ClickedPath::Kind::link:
        openLink(token);
        return;
    case ClickedPath::Kind::file:
        if (onOpenPath)
            onOpenPath(clicked.text, clicked.isFolder);
        return;
    }
}

}  // namespace quenmar
