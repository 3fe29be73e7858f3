#pragma once

#include <QPointer>
#include <QWidget>

namespace quenmar {

// A panel laid over a main window's content (overlays, sheets, the
// palette): a child widget of the content that follows it and dims it with
// the backdrop while shown. Subclasses place themselves in `fitToHost`.
class ChildPanel : public QWidget {
    Q_OBJECT
public:
    explicit ChildPanel(QSize contentSize, QWidget* parent = nullptr);
    ~ChildPanel() override;

    QWidget* host() const { return m_host; }
    void setHost(QWidget* host) { m_host = host; }

    // Places the panel on its host; the base places nothing.
    virtual void fitToHost(QWidget* host);
    // Takes the panel off its host.
    virtual void hidePanel();
    // On its way out (sliding away): still on screen, no longer taking keys.
    virtual bool isLeaving() const { return false; }
    // Follows the host's resizes (and moves) until told to stop.
    void observeHost(QWidget* host);
    void stopObservingHost();

    // Adds or removes the host's dimming backdrop, by whether any panel is
    // visible on it.
    static void updateBackdrop(QWidget* host);
    // The panels shown over `host`.
    static QList<ChildPanel*> shownOn(const QWidget* host);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_observed;
};

}  // namespace quenmar
