#include "extensionviews/SettingField.h"

#include "extensionviews/ExtensionsModel.h"
#include "platform/Localized.h"
#include "ui/SheetField.h"

#include <QFocusEvent>

namespace quenmar {

SettingField::SettingField(ExtensionsModel& model, bool secure, std::function<void(const QString&)> commit,
                           QWidget* parent)
    : ElidingLineEdit(parent), m_model(model), m_secure(secure), m_commit(std::move(commit))
{
    if (secure) {
        setEchoMode(QLineEdit::Password);
        setPlaceholderText(localized("neuer Wert"));
    }
    styleSheetField(*this, 12);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { m_draft = text; });
    connect(this, &QLineEdit::returnPressed, this, &SettingField::commitDraft);
}

void SettingField::setInitial(const QString& text)
{
    if (text == m_initial)
        return;
    m_initial = text;
    if (!hasFocus())
        m_draft.reset();
    if (!m_draft)
        setText(m_initial);
}

void SettingField::commitDraft()
{
    if (!m_draft || *m_draft == m_initial || (m_secure && m_draft->isEmpty()))
        return;
    const QString text = *std::exchange(m_draft, std::nullopt);
    // Until the stored value comes back the field shows the one it knows;
    // a secret is never shown.
    setText(m_initial);
    m_commit(text);
}

void SettingField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A menu opening over the field or another application taking the
    // keyboard gives the focus back to this field later.
    if (!m_draft || event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (m_model.isEditingText()) {
        commitDraft();
        return;
    }
    m_draft.reset();
    setText(m_initial);
}

}  // namespace quenmar
