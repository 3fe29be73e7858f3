#pragma once

#include <QWidget>

#include <functional>

namespace quenmar {

// The main window's content: bars and panes are laid out from the top, as
// Qt does anyway. It tells its owner when its size changed, so the owner
// can lay its children out again.
class FlippedView : public QWidget {
    Q_OBJECT
public:
    explicit FlippedView(QWidget* parent = nullptr);

    std::function<void(const QRect& bounds)> onResize;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace quenmar
