/*
 * Holds back text typed into a field until something asks for it, through two callbacks: one tells
 * whether text waits, the other hands it on. Typed fields keep the waiting text in a Debounce of
 * their own, held fields in an optional, and flushing uses the caller's Debounce. The object is a
 * child of its field, which is how it is found again and why it goes when the field goes. Losing
 * the focus and commitAll act only on objects made with Leave::commit.
 */
#include "settings/FieldCommit.h"

#include "settings/Debounce.h"

#include <QFocusEvent>
#include <QLineEdit>

namespace quenmar {

FieldCommit::FieldCommit(QWidget* field, Leave leave) : QObject(field), m_leave(leave)
{
    if (leave == Leave::commit)
        field->installEventFilter(this);
}

FieldCommit::~FieldCommit() = default;

FieldCommit* FieldCommit::attach(QWidget* field, std::function<bool()> pending, std::function<void()> commit,
                                 Leave leave)
{
    auto* made = new FieldCommit(field, leave);
    made->m_pending = std::move(pending);
    made->m_commit = std::move(commit);
    return made;
}

FieldCommit* FieldCommit::flushing(QWidget* field, Debounce& debounce)
{
    // Both callbacks keep a reference, so the debounce has to exist for as long as this object may
    // be asked.
    return attach(
        field, [&debounce] { return debounce.isPending(); }, [&debounce] { debounce.flush(); }, Leave::keep);
}

FieldCommit* FieldCommit::typed(QLineEdit* field, const Clock& clock, std::function<void(const QString&)> commit)
{
    auto* made = new FieldCommit(field, Leave::commit);
    // Bound to the field: what waits when it goes was handed on by the overlay.
    made->m_pause = std::make_unique<Debounce>(clock, made);
    Debounce& pause = *made->m_pause;
    made->m_pending = [&pause] { return pause.isPending(); };
    made->m_commit = [&pause] { pause.flush(); };
    made->followTyping(
        field,
        [&pause, commit = std::move(commit)](const QString& text) {
            // Each keystroke replaces the waiting action: "abc" typed without a pause is committed
            // once, as "abc".
            pause.schedule(typingPause, [commit, text] { commit(text); });
        },
        [&pause] { pause.cancel(); });
    return made;
}

FieldCommit* FieldCommit::held(QLineEdit* field, std::function<void(const QString&)> commit)
{
    auto* made = new FieldCommit(field, Leave::commit);
    made->m_pending = [made] { return made->m_held.has_value(); };
    made->m_commit = [made, commit = std::move(commit)] {
        // Emptied before the commit runs, so a second request during it finds nothing waiting.
        if (const auto text = std::exchange(made->m_held, std::nullopt))
            commit(*text);
    };
    made->followTyping(
        field, [made](const QString& text) { made->m_held = text; }, [made] { made->m_held.reset(); });
    return made;
}

void FieldCommit::followTyping(QLineEdit* field, std::function<void(const QString&)> typed,
                               std::function<void()> dropped)
{
    connect(field, &QLineEdit::textEdited, this, [this, typed = std::move(typed)](const QString& text) {
        m_typed = text;
        typed(text);
    });
    connect(field, &QLineEdit::textChanged, this, [this, dropped = std::move(dropped)](const QString& text) {
        // QLineEdit emits textEdited before textChanged, so after a keystroke m_typed already
        // equals the text here. setText emits textChanged alone, and a text that differs drops
        // what waits.
        if (text != m_typed)
            dropped();
    });
}

FieldCommit* FieldCommit::of(const QWidget* widget)
{
    return widget ? widget->findChild<FieldCommit*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void FieldCommit::commitAll(const QWidget* root)
{
    for (FieldCommit* field : root->findChildren<FieldCommit*>()) {
        if (field->m_leave == Leave::commit)
            field->commit();
    }
}

bool FieldCommit::commit()
{
    if (!m_pending())
        return false;
    m_commit();
    return true;
}

bool FieldCommit::eventFilter(QObject* watched, QEvent* event)
{
    // A context menu borrows the keyboard; the field is not left.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        commit();
    return QObject::eventFilter(watched, event);
}

}  // namespace quenmar
