#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace quenmar {

// Takes the files dropped anywhere on a sheet and draws the accent outline
// round the sheet while they hover over it. It lies above the sheet's
// children, so they cannot hide the outline, and lets the mouse through.
class DropOutline : public QWidget {
    Q_OBJECT
public:
    // `outlines` says whether a drag shows the outline; `onDrop` takes the
    // dropped URLs and says whether it used them. Both outlive nothing but
    // the sheet, which owns this.
    DropOutline(QWidget* sheet, std::function<bool()> outlines, std::function<bool(const QList<QUrl>&)> onDrop);

    bool dropping() const { return m_dropping; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setDropping(bool dropping);

    std::function<bool()> m_outlines;
    std::function<bool(const QList<QUrl>&)> m_onDrop;
    bool m_dropping = false;
};

}  // namespace quenmar
