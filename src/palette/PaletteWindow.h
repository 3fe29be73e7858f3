#pragma once

#include "core/Clock.h"
#include "palette/PaletteItem.h"
#include "palette/PaletteModes.h"
#include "palette/PaletteSource.h"
#include "ui/ChildPanel.h"

#include <QList>
#include <QSet>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace quenmar {

class InstrumentSurfaceView;
class PaletteList;

// The command palette over a window's content: a search field, the drawn
// list of lines its text chooses, and a line of key hints. Theme, scale and
// language are read when it is made; the owner makes a new one when they
// change.
class PaletteWindow : public ChildPanel {
    Q_OBJECT
public:
    explicit PaletteWindow(const Clock& clock = Clock::system(), QWidget* parent = nullptr);
    ~PaletteWindow() override;

    // Opens over `host` (a window's content) with `text` in the field.
    void present(QWidget* host, const QString& text);
    // Hides; `restore` clears the highlight. Calls `onClose` in any case.
    void dismiss(bool restore);
    // Switches the field to ">" unless it already shows commands.
    void showCommands();
    void fitToHost(QWidget* host) override;
    void hidePanel() override { dismiss(true); }

    // Builds the lines from the field's text at once.
    void refresh();
    // A refresh 50 ms after the last of a burst of edits.
    void scheduleRefresh();
    void move(int delta);
    void runRow(int row);

    QString text() const;
    const QList<PaletteItem>& items() const { return m_items; }
    int selected() const { return m_selected; }
    bool hasPendingRefresh() const { return m_searchTask.has_value(); }
    QSize fullSize() const { return m_fullSize; }
    QLineEdit* field() const { return m_field; }
    PaletteList* list() const { return m_list; }

    PaletteSource source;
    // Told which sessions the lines point at; none when there are none to
    // tell or the palette closes.
    std::function<void(const std::optional<QSet<QString>>& keys)> onHighlight;
    std::function<void()> onClose;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutViews();
    bool fieldCommand(int key);
    void confirm();
    void storeHosts(QStringList hosts);
    void storeRemoteSessions(const QString& host, std::optional<QStringList> names);
    void historyDidRefresh(bool changed);

    const Clock& m_clock;
    InstrumentSurfaceView* m_raised;
    InstrumentSurfaceView* m_well;
    QLineEdit* m_field;
    InstrumentSurfaceView* m_topSeam;
    PaletteList* m_list;
    QLabel* m_foot;
    InstrumentSurfaceView* m_bottomSeam;

    QList<PaletteItem> m_items;
    int m_selected = 0;
    PaletteCaches m_caches;
    // The pending delayed refresh, by the number of the edit that started it.
    std::optional<quint64> m_searchTask;
    quint64 m_edits = 0;
    QSize m_fullSize;
    double m_scale;
};

}  // namespace quenmar
