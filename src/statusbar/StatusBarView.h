#pragma once

#include "accounts/AccountMenuEntry.h"
#include "accounts/Epochs.h"
#include "accounts/Usage.h"
#include "core/LayoutMode.h"
#include "model/SidebarSort.h"
#include "statusbar/BarPart.h"
#include "statusbar/BarPlan.h"
#include "model/ExtensionStatusItem.h"
#include "ui/ToolTipRegions.h"
#include "statusbar/StatusCounts.h"
#include "statusbar/StyledText.h"
#include "statusbar/UpdateManifest.h"
#include "statusbar/UsageRow.h"
#include "ui/A11yElement.h"
#include "ui/HitRegion.h"

#include <QList>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QPainter;

namespace quenmar {

class Clock;

// The bar along the top of every main window: layout controls at the left,
// session counts, notices, hints and extension entries at the right, fitted
// to the window's width on every redraw. It owns no model: the application
// assigns copies of what it shows to the fields below, wires the closures and
// calls update(); the bar reports clicks only through the closures.
class StatusBarView final : public QWidget {
    Q_OBJECT

public:
    explicit StatusBarView(QWidget* parent = nullptr);
    ~StatusBarView() override;

    // Logical units: the bar draws in view points divided by the interface
    // scale; its logical height is 30.
    static constexpr double logicalHeight = 30;

    std::optional<QString> errorText;
    std::optional<QString> versionWarning;
    std::optional<QString> tip;
    std::function<void()> onDismissTip;
    StatusCounts counts;
    int detachableCount = 0;
    std::function<void()> onDetachIdle;
    int waitingCount = 0;
    std::function<void()> onSelectWaiting;
    std::optional<UpdateManifest> updateAvailable;
    std::function<void()> onShowUpdate;

    QList<AccountMenuEntry> accounts;
    bool autoswitch = false;
    std::function<void(const QString& id)> onSwitchAccount;
    std::function<void()> onAddAccount;
    std::function<void()> onManageAccounts;
    std::function<void()> onToggleAutoswitch;
    QRectF accountRect;
    bool showSession = true;
    std::optional<TimePoint> usageMeasured;

    LayoutMode layoutMode = LayoutMode::grid;
    std::function<void(LayoutMode)> onPickLayout;
    int gridColumns = 0;  // 0: automatic
    std::function<void(int)> onGridColumns;
    int scrollColumns = 2;
    std::function<void(int)> onScrollColumns;
    QChar split = QLatin1Char('a');  // automatic, "r" right, "d" down
    std::function<void(QChar)> onSplit;
    bool autoMode = false;
    std::function<void()> onToggleAuto;
    bool sync = false;
    std::function<void()> onToggleSync;
    SidebarSort::Mode sort = SidebarSort::Mode::off;
    std::function<void()> onCycleSort;
    bool grouped = true;
    std::function<void()> onToggleGrouping;
    bool zoomed = false;
    std::function<void()> onToggleZoom;

    QList<ExtensionStatusItem> extensionItems;
    std::function<void(const QString& name, const QString& action)> onExtensionAction;

    using ToolTip = ToolTipRegion;

    // The usage figures; a change starts a half-second animation from the old
    // ones, an equal value changes nothing.
    void setUsage(const Usage& next);
    const Usage& usage() const { return m_usage; }
    const Usage& usageFrom() const { return m_usageFrom; }
    double usageAt() const { return std::chrono::duration<double>(m_usageAt.time_since_epoch()).count(); }
    std::optional<double> usageProgress() const { return m_usageProgress; }

    // Redraws every frame until `duration` seconds from now; a running
    // animation only runs longer.
    void animate(double duration);
    double animUntil() const { return m_animUntil; }
    bool isAnimating() const { return m_animTimer.isActive(); }

    // Draws the key of this label pressed for a moment (not with reduced
    // motion).
    void press(const QString& label);
    bool isPressed(const QString& label) const;

    // Seconds on the monotonic clock the bar's animations measure with.
    double mediaTime() const;
    // Tests move time with a clock of their own.
    void setClock(const Clock* clock);

    // One beat of the clock, at each minute and each minute of the usage
    // figures' age: redraws a bar that can be seen; answers whether it did.
    bool clockTick();
    std::chrono::milliseconds untilClockTick() const;

    // The right-hand parts for `plan`, rightmost first; measuring only.
    QList<BarPart> parts(const BarPlan& plan, const QRectF& content);
    // One whole redraw in logical units.
    void drawBar(QPainter& painter, double width, double height);

    const BarPlan& plan() const { return m_plan; }
    const QList<HitRegion>& hitRects() const { return m_hitRects; }
    const QList<ToolTip>& moduleTips() const { return m_moduleTips; }
    const QList<ToolTip>& toolTipEntries() const { return m_toolTipEntries; }
    const QString& toolTipsKey() const { return m_toolTips.key(); }
    // How often the tool tips were registered anew.
    int toolTipRegistrations() const { return m_toolTips.registrations(); }
    const ToolTip& status() const { return m_status; }
    // The tool tip at a point in view points, escaped for display.
    QString toolTipAt(QPointF viewPoint) const;

    // What a screen reader sees: a button per region, in region order, then
    // the status display. Elements keep their identity between calls; a
    // value is announced only when it changed.
    QList<A11yElement*> accessibleElements();
    // The label of the key the keyboard is on, while the bar has the focus.
    std::optional<QString> keyFocus() const;

    // Puts "claude update" on the clipboard.
    static void copyClaudeUpdateCommand();

    // The menu of the layout modes, current one checked; built anew for
    // every opening. `pickLayout` answers its choice.
    std::unique_ptr<QMenu> layoutMenu() const;
    void showLayoutMenu(QPointF logicalPoint);
    // A mode by its raw name; an unknown name does nothing.
    void pickLayout(const QString& rawName);

    // The stored accounts, the active one checked, then automatic switching,
    // adding and managing; built anew for every opening. Each item reports
    // through its closure field.
    std::unique_ptr<QMenu> accountMenu() const;
    // Opens the menu under the account key as last drawn.
    void showAccountMenu();

    // The usage rows the settings and the account allow: fable, 7d, 5h.
    QList<UsageRow> usageRows() const;
    // The figure a usage run shows at this moment: counting towards `pct`
    // during the change, "–%" when it is unknown.
    QString shownFigure(const UsageRow& row) const;
    // " · 5h 40%" for each row the plan leaves out, last row first.
    QString hiddenUsageSummary(const QSet<QString>& shown) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A click acts on the press, on the first region under the pointer.
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    // The keyboard: Tab reaches the bar, ← and → go from key to key, Space
    // and Return press the key with the focus ring.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QList<HitRegion> keysLeftToRight() const;
    void moveKeyFocus(int step);
    void drawKeyFocus(QPainter& painter) const;

    BarPart statusPart(const BarPlan& plan, const QRectF& content);
    QList<BarPart> noticeParts(const BarPlan& plan, const QRectF& content);
    QList<BarPart> hintParts(const BarPlan& plan, const QRectF& content);
    QList<BarPart> usageParts(const BarPlan& plan, const QRectF& content);
    QList<BarPart> extensionParts(int count, const QRectF& content);
    double drawLayoutControls(QPainter& painter, const QRectF& content);
    void drawZoomKey(QPainter& painter, double& x, const QRectF& content);
    QColor statusDotColor() const;
    std::optional<BarPart> accountPart(bool shortAccount, const QRectF& content);
    std::optional<qint64> shownPercent(const UsageRow& row) const;

    struct Key {
        StyledText text;
        std::optional<QColor> fill;
        QString label;
        std::optional<QString> value;
        std::function<void()> action;
    };
    // A run's texts stand 5 points apart; the pieces of one text touch.
    struct Run {
        QList<QList<StyledText>> texts;
        std::optional<QString> toolTip;
        std::optional<QString> label;
        std::optional<QString> value;
        std::function<void()> action;
    };
    BarPart keyPart(Key key, const QRectF& content);
    BarPart runPart(Run run, const QRectF& content);
    void drawTextKey(QPainter& painter, double& x, const QRectF& content, const Key& key);
    void drawStepper(QPainter& painter, double& x, const QRectF& content, int count, int lowest,
                     std::function<void(int)> StatusBarView::* field);
    void drawSplitKey(QPainter& painter, double& x, const QRectF& content);
    // Wraps a closure field so a click after the view is gone, or with the
    // field unset, does nothing.
    std::function<void()> callField(std::function<void()> StatusBarView::* field);

    void computeUsageProgress();
    void updateToolTips();
    void runAnimation();
    void scheduleClock();

    Usage m_usage;
    Usage m_usageFrom;
    // Kept as the clock's own value: seconds as a double lose the sub-
    // microsecond steps that decide the rounding of a counting figure.
    std::chrono::steady_clock::time_point m_usageAt{};
    std::optional<double> m_usageProgress;
    double m_animUntil = 0;
    QTimer m_animTimer;
    QTimer m_clockTimer;
    std::optional<QString> m_pressedLabel;
    double m_pressedAt = 0;
    const Clock* m_clock;

    // Set while a redraw runs: the painter the parts' drawing closures use.
    QPainter* m_painter = nullptr;
    BarPlan m_plan;
    QList<HitRegion> m_hitRects;
    QString m_keyFocus;
    QList<ToolTip> m_moduleTips;
    QList<ToolTip> m_toolTipEntries;
    ToolTipRegions m_toolTips;
    ToolTip m_status;
    QList<A11yElement*> m_a11y;
    A11yElement* m_statusA11y = nullptr;
};

}  // namespace quenmar
