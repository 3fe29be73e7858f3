#pragma once

#include "model/Settings.h"
#include "ui/OverlayPanel.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quenmar {

class ChildPanel;
class MainWindowController;

// The one place that shows anything modal over a main window:
// confirmations, messages, sheets and the three panels the user toggles.
// One overlay at a time; while one of the panels is open, any other
// presentation waits, and only the latest waiting one is shown when the
// panel closes. Dismissing gives the keyboard back to what had it before:
// the tile or the tree row the user was typing into.
class SheetPresenter : public QObject {
    Q_OBJECT
public:
    enum class Panel { about, stats, extensions };

    // How a panel is built when toggled open; the folders that own the
    // panels register them. A panel without one only beeps.
    struct PanelContent {
        std::function<QWidget*()> make;
        OverlayPanel::Placement placement = OverlayPanel::Placement::centered;
        bool primaryOnPlainReturn = true;
    };

    SheetPresenter(std::function<MainWindowController*()> host, std::function<ChildPanel*()> palette,
                   QObject* parent = nullptr);
    ~SheetPresenter() override;

    // Takes `content`; `onCancel` defaults to dismissing.
    void present(QWidget* content, OverlayPanel::Placement placement = OverlayPanel::Placement::centered,
                 bool primaryOnPlainReturn = true, std::optional<Panel> panel = std::nullopt,
                 std::function<void()> onCancel = nullptr, std::function<void()> onPrimary = nullptr);
    void confirm(const QString& title, const QString& info, const QString& button, bool destructive = false,
                 bool infoOnly = false, std::optional<Settings::Ask> ask = std::nullopt,
                 std::function<void()> action = nullptr);
    void showMessage(const QString& title, const QString& info);
    void showError(const QString& message, const QString& title);
    void toggle(Panel panel);
    void dismiss();

    void setPanelContent(Panel panel, PanelContent content);

    OverlayPanel* overlay() const { return m_overlay; }
    std::optional<Panel> openPanel() const { return m_openPanel; }
    bool hasPending() const { return static_cast<bool>(m_pending); }

signals:
    // `openPanel` changed: the panels' models start or stop their work.
    void openPanelChanged();

private:
    void setOpenPanel(std::optional<Panel> panel);
    void noteKeyboard(MainWindowController* controller);

    std::function<MainWindowController*()> m_host;
    std::function<ChildPanel*()> m_palette;
    QPointer<OverlayPanel> m_overlay;
    std::function<void()> m_pending;
    std::optional<Panel> m_openPanel;
    // What had the keyboard in the window before the overlay took it.
    QPointer<QWidget> m_keyboardBefore;
    std::map<Panel, PanelContent> m_panelContent;
};

}  // namespace quenmar
