#pragma once

#include <QLineEdit>

namespace quenmar {

// A one-line field that, while the keyboard is elsewhere, shows the start of
// a text too long for it, cut with "…", instead of the end Qt leaves in
// view; the whole text, or a placeholder too long for the field, shows in
// its tool tip. While it has the keyboard it edits as any QLineEdit.
class ElidingLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ElidingLineEdit(QWidget* parent = nullptr);
    explicit ElidingLineEdit(const QString& text, QWidget* parent = nullptr);

    // Whether the text, or the placeholder while there is none, is wider
    // than the field shows.
    bool overflows() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString wholeText() const;
    QRectF textArea() const;
};

}  // namespace quenmar
