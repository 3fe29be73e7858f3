#pragma once

#include "ui/ElidingLineEdit.h"

#include <QString>

#include <functional>
#include <optional>

namespace quenmar {

class ExtensionsModel;

// The text or password field of one extension setting. It shows the stored
// value until the first keystroke makes a draft; Return, or moving on to
// another text field of the overlay, commits the draft when it says
// something new; leaving text editing altogether discards it.
class SettingField : public ElidingLineEdit {
    Q_OBJECT
public:
    SettingField(ExtensionsModel& model, bool secure, std::function<void(const QString&)> commit,
                 QWidget* parent = nullptr);

    const QString& initial() const { return m_initial; }
    // The value stored elsewhere; it replaces an unfocused draft.
    void setInitial(const QString& text);
    const std::optional<QString>& draft() const { return m_draft; }
    bool secure() const { return m_secure; }
    void commitDraft();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    ExtensionsModel& m_model;
    bool m_secure;
    std::function<void(const QString&)> m_commit;
    QString m_initial;
    std::optional<QString> m_draft;
};

}  // namespace quenmar
