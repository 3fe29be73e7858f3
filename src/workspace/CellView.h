#pragma once

#include "model/Session.h"
#include "ui/A11yElement.h"
#include "ui/AnimationClock.h"
#include "ui/BreathingDots.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QPainter;

namespace quenmar {

// One tile of the workspace: the drawn header and frame around a session's
// terminal, or a caption for each state in which no terminal is shown. It
// takes no mouse events of its own, so clicks on header and frame reach the
// workspace behind it; the terminal inside still gets its own.
class CellView : public QWidget {
    Q_OBJECT
public:
    // Everything the tile shows; an equal state causes no repaint.
    struct State {
        Session session;
        // The session's age as the header shows it, at the workspace's clock.
        QString age;
        QString groupName;
        QColor groupColor;
        bool focused = false;
        bool hovered = false;
        bool dropTarget = false;
        bool attached = false;
        bool ended = false;
        std::optional<int> exitCode;
        bool missingFolder = false;
        bool previewing = false;
        bool elsewhere = false;
        QStringList lines;
        bool headerHidden = false;
        bool rowBelow = false;
        bool zoomed = false;

        bool operator==(const State&) const = default;
    };

    static constexpr QRectF dotRectLogical{9, 9, 8, 8};
    static constexpr double lineHeight = 17.4;
    static constexpr std::chrono::milliseconds borderTransition{120};

    explicit CellView(const Session& session, QWidget* parent = nullptr);
    ~CellView() override;

    const State& state() const { return m_state; }
    void setState(const State& state);
    double moduleCornerRadius() const { return m_cornerRadius; }
    void setModuleCornerRadius(double radius);
    const std::optional<QPainterPath>& moduleMask() const { return m_mask; }
    void setModuleMask(const std::optional<QPainterPath>& mask);

    double headerHeight() const;
    QRectF bodyRect() const;
    // Where the terminal sits: the padding on every side and two points for
    // the border, below the header.
    QRect terminalFrame() const;
    // Whether a terminal view is mounted in the tile now.
    bool holdsTerminal() const;
    QString title() const;

    // The header buttons in logical units, from the right edge.
    QRectF closeButtonRect() const;
    QRectF renameButtonRect() const;
    QRectF deselectButtonRect() const;
    QRectF zoomButtonRect() const;

    // What the content area shows, the first that holds from the top.
    enum class Content { missingFolder, failedStart, ended, terminal, elsewhere, lines, preview, starting };
    Content content() const;
    // The caption of the content area; empty where none is drawn.
    QString caption() const;
    // The stored lines that fit an inner rect of this height: the last ones.
    static QStringList linesShown(const QStringList& lines, double innerHeight);

    // The colour and width the frame is heading for.
    QColor borderColor() const;
    double borderWidth() const;
    // The colour the frame shows at this moment of its transition.
    QColor shownBorderColor() const;

    // The header and its four buttons while the header shows in a workspace.
    QList<A11yElement*> accessibleElements();
    // The paint events so far, for tests and the layout benchmark.
    int paintCount() const { return m_paintCount; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void drawHeader(QPainter& painter, const QRectF& rect) const;
    void drawTitleRow(QPainter& painter, double maxWidth) const;
    void drawButtons(QPainter& painter) const;
    void drawContent(QPainter& painter, const QRectF& rect) const;
    void drawCaption(QPainter& painter, const QRectF& rect, const QString& text, const QColor& color) const;
    void drawLines(QPainter& painter, const QRectF& inner) const;
    void drawHatching(QPainter& painter, const QRectF& rect) const;
    void drawHighlight(QPainter& painter) const;
    void drawBorder(QPainter& painter) const;
    QPainterPath clipPath() const;
    std::optional<QColor> breathingColor() const;
    void updateDecorations();
    void applyMask();
    void startBorderTransition();

    State m_state;
    double m_cornerRadius = 0;
    std::optional<QPainterPath> m_mask;
    BreathingDots m_breathing;
    QList<A11yElement*> m_a11y;
    QColor m_borderFrom;
    QColor m_borderTo;
    double m_borderWidth = 1;
    AnimationClock::TimePoint m_borderStart{};
    bool m_borderMoving = false;
    bool m_borderSet = false;
    QRegion m_appliedMask;
    bool m_maskApplied = false;
    int m_paintCount = 0;
};

}  // namespace quenmar
