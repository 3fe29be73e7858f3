#pragma once

#include "ui/DialogFootData.h"

#include <QWidget>

class QAbstractButton;

namespace quenmar {

class ElidedLabel;

// The footer bar below an overlay's scrolling part: a seam, the hint at the
// left and the primary button at the right.
class DialogFootBar : public QWidget {
    Q_OBJECT
public:
    explicit DialogFootBar(DialogFootData foot, QWidget* parent = nullptr);

    const DialogFootData& foot() const { return m_foot; }
    void setFoot(DialogFootData foot);
    QAbstractButton* button() const { return m_button; }

private:
    void show(const DialogFootData& foot);

    DialogFootData m_foot;
    ElidedLabel* m_hint;
    QAbstractButton* m_button;
};

}  // namespace quenmar
