#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace quenmar {

class OverlayLimit;

// The width rule of overlay contents: a content takes its logical width
// times the interface scale, but never more than its overlay allows (the
// nearest enclosing overlay's `maxWidth`), and never less than 0.
class OverlayWidth : public QObject {
    Q_OBJECT
public:
    static double width(double logical, double scale, double maxWidth);

    // Gives `content` the rule; it follows the enclosing overlay's limit and
    // re-applies when `reapply` is called (after a change of scale).
    static OverlayWidth* apply(QWidget* content, double logical, Qt::Alignment alignment = Qt::AlignLeft);

    void reapply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OverlayWidth(QWidget* content, double logical, Qt::Alignment alignment);
    void follow();

    QWidget* m_content;
    double m_logical;
    Qt::Alignment m_alignment;
    QPointer<OverlayLimit> m_limit;
};

}  // namespace quenmar
