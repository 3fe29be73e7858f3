#pragma once

#include "model/FooterItem.h"

#include <QList>
#include <QWidget>

namespace quenmar {

// The bar of extension footer items along a window's bottom edge. This is
// its window-facing part: the entries and their drawing as plain texts.
class FooterBarView : public QWidget {
    Q_OBJECT
public:
    explicit FooterBarView(QWidget* parent = nullptr);

    QList<FooterEntry> entries;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quenmar
