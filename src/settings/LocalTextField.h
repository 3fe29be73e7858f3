#pragma once

#include <QLineEdit>
#include <QWidget>

namespace quenmar {

class InstrumentWell;

// The one-line field of the local-model sections: plain text in a well that
// marks the focus. Every keystroke is a change; Return does nothing more.
class LocalTextField : public QWidget {
    Q_OBJECT
public:
    LocalTextField(const QString& placeholder, const QString& text = {}, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    InstrumentWell* well() const { return m_well; }
    QString text() const { return m_edit->text(); }
    void setText(const QString& text) { m_edit->setText(text); }
    void setPlaceholder(const QString& text) { m_edit->setPlaceholderText(text); }

signals:
    void textChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();

    QLineEdit* m_edit;
    InstrumentWell* m_well;
};

}  // namespace quenmar
