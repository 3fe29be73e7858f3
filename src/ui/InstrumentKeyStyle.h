#pragma once

#include "ui/KeyRole.h"

#include <QAbstractButton>

namespace quenmar {

// A button drawn as a key cap of the instrument look: the label in mono (bold
// for primary and destructive keys), the cap filled after the role, pressed
// one scaled point lower, the label muted while disabled. It draws no focus
// indication of its own.
class InstrumentKeyStyle : public QAbstractButton {
    Q_OBJECT
public:
    explicit InstrumentKeyStyle(const QString& text, KeyRole role = KeyRole::neutral, bool compact = false,
                                QWidget* parent = nullptr);

    KeyRole role() const { return m_role; }
    void setRole(KeyRole role);
    bool compact() const { return m_compact; }

    QFont labelFont() const;
    QColor labelColor() const;
    // Where the label is drawn, pressed or not.
    QRectF labelRect() const;
    // The corner radius of the area that takes clicks.
    double hitRadius() const;
    // The label as drawn: where a layout gives the key less than its text
    // needs, cut with "…"; the whole text is then its tool tip unless it has
    // one of its own, and its accessible name all along.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }
    QString effectiveToolTip() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    QMargins padding() const;

    KeyRole m_role;
    bool m_compact;
};

}  // namespace quenmar
