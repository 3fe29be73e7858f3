#pragma once

#include "model/FooterItem.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace quenmar {

// What a main window needs of the bar of extension footer items along its
// bottom edge: the entries and the click callback. The drawn bar derives
// from it; the window shows this plain surface where none is given.
class FooterBarBase : public QWidget {
    Q_OBJECT
public:
    explicit FooterBarBase(QWidget* parent = nullptr);

    QList<FooterEntry> entries;
    // Run with (extension name, action id) when an entry with an action is clicked.
    std::function<void(const QString& name, const QString& action)> onAction;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quenmar
