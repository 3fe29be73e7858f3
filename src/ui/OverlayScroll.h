#pragma once

#include "ui/DialogFootData.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace quenmar {

class DialogFootBar;
class OverlayLimit;

// The root of every overlay: the content in a scroll part that grows with
// it up to the overlay's limit and scrolls beyond, the footer the content
// declares pinned below it, all on the raised card of the drawing kit.
class OverlayScroll : public QWidget {
    Q_OBJECT
public:
    OverlayScroll(OverlayLimit& limit, QWidget* content, QWidget* parent = nullptr);

    // The fixed height of the scroll part, or none when it takes the height
    // it is offered (a filling overlay, or content not measured yet).
    static std::optional<double> scrollHeight(bool fill, double contentHeight, double maxHeight, double footHeight,
                                              double scale);

    QWidget* content() const { return m_content; }
    QScrollArea* scrollPart() const { return m_scroll; }
    // The footer bar, while the content declares one.
    DialogFootBar* footBar() const { return m_footBar; }

    // Called by a `DialogFoot` inside when it came, changed or went.
    void footDeclarationsChanged();

    QSize sizeHint() const override;

signals:
    // The size the overlay wants changed: a centred panel follows.
    void fitted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void collectFoot();
    void fit();
    int bottomPadding() const;

    OverlayLimit& m_limit;
    QWidget* m_content;
    QScrollArea* m_scroll;
    QVBoxLayout* m_stack;
    DialogFootBar* m_footBar = nullptr;
    bool m_footPending = false;
};

}  // namespace quenmar
