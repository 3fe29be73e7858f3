#pragma once

#include <QWidget>

namespace quenmar {

// The small drawn piece that rounds the workspace's top left corner. It
// never takes a click: clicks fall through to what lies below.
class ModuleCornerView : public QWidget {
    Q_OBJECT
public:
    explicit ModuleCornerView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quenmar
