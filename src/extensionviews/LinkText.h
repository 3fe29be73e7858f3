#pragma once

#include <QAbstractButton>

namespace quenmar {

// A borderless text button in the theme's accentText, for addresses.
class LinkText : public QAbstractButton {
    Q_OBJECT
public:
    LinkText(const QString& text, bool bold, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quenmar
