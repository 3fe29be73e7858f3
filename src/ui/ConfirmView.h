#pragma once

#include "model/Settings.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QLabel;

namespace quenmar {

// The one dialog that asks before something ends processes or removes
// things, and that shows messages to acknowledge. It only calls one of its
// two closures; whoever shows it dismisses it. A confirmation the user may
// switch off carries its `ask` case and the "Nicht mehr fragen" box, which
// writes the setting at once.
class ConfirmView : public QWidget {
    Q_OBJECT
public:
    struct Question {
        QString title;
        QString info;
        QString button;
        bool destructive = false;
        bool infoOnly = false;
        std::optional<Settings::Ask> ask;
        // A notice the user may switch off carries this box title instead
        // ("Nicht mehr anzeigen"); its owner reads `dontAsk` on closing.
        QString suppression;
    };

    static constexpr double logicalWidth = 520;

    explicit ConfirmView(Question question, QWidget* parent = nullptr);

    std::function<void()> onConfirm;
    std::function<void()> onCancel;

    const Question& question() const { return m_question; }
    bool dontAsk() const { return m_dontAsk; }
    // Present only for a question with an `ask` case or a suppression title.
    QCheckBox* dontAskBox() const { return m_dontAskBox; }
    // Present unless the dialog only informs.
    QAbstractButton* cancelButton() const { return m_cancel; }
    QAbstractButton* confirmButton() const { return m_confirm; }

    // The confirming button's text: a destructive one names the key that
    // confirms it, since plain Return does not.
    static QString confirmLabel(const QString& button, bool destructive);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setDontAsk(bool on);
    void paintLabels();
    // The box stands beside the buttons where all fit one row, else above them.
    void placeDontAskBox();

    Question m_question;
    bool m_dontAsk = false;
    QLabel* m_title;
    QLabel* m_info = nullptr;
    QCheckBox* m_dontAskBox = nullptr;
    QBoxLayout* m_boxRow = nullptr;
    QBoxLayout* m_buttonRow = nullptr;
    QAbstractButton* m_cancel = nullptr;
    QAbstractButton* m_confirm;
};

}  // namespace quenmar
