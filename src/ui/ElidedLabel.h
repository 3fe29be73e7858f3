#pragma once

#include <QLabel>
#include <QStringList>

namespace quenmar {

// A label that never cuts its text hard: it draws what fits, wrapped onto at
// most `maxLines` lines, and ends the last one in "…" where the text goes on.
// It keeps the whole text, so a screen reader reads all of it, and a cut
// label shows the whole text as its tool tip unless it was given one.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);

    // Hides QLabel's: the label lays itself out again for the new text.
    void setText(const QString& text);
    void setMode(Qt::TextElideMode mode);
    // More than one line wraps at word boundaries; only a one-line label is
    // cut elsewhere than at its tail.
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }

    // The lines drawn at the label's width, and whether they leave text out.
    QStringList shownLines() const;
    bool isElided() const;
    // The tool tip the label shows: its own, else the whole text while cut.
    QString effectiveToolTip() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList linesFor(int width, bool* elided = nullptr) const;

    Qt::TextElideMode m_mode;
    int m_maxLines = 1;
};

// Answers a tool-tip event of a widget that cuts its text: shows `tip`, or
// none when it is empty. For widgets without a tool tip of their own.
void showCutTextTip(QWidget& widget, QEvent& event, const QString& tip);

}  // namespace quenmar
