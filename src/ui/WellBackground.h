#pragma once

#include <QWidget>

namespace quenmar {

// The card behind an overlay's content: a raised plate with its shadow, the
// content kept 3 × the interface scale above the bottom so it sits on the
// plate and not on the shadow.
class WellBackground : public QWidget {
    Q_OBJECT
public:
    explicit WellBackground(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyScale();

    QWidget* m_content;
};

// Puts `content` on a well background.
WellBackground* wellBackground(QWidget* content, QWidget* parent = nullptr);

}  // namespace quenmar
