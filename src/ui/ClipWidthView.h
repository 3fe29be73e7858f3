#pragma once

#include <QPointer>
#include <QWidget>

namespace quenmar {

// The widget of a scroll area that only ever scrolls up and down: it keeps
// its width equal to the viewport's, so it fills the column at every width,
// and is never shorter than the viewport. The viewport paints nothing, so
// what lies behind the scroll area shows where the view is translucent.
class ClipWidthView : public QWidget {
    Q_OBJECT
public:
    explicit ClipWidthView(QWidget* parent = nullptr);

    // Takes the viewport's width; nothing without a parent or when the
    // widths already agree.
    void syncWidth();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followViewport();

    QPointer<QWidget> m_viewport;
};

}  // namespace quenmar
