#pragma once

#include <QPointer>
#include <QWidget>

namespace quenmar {

class ListFilter;

// One block of the settings overlay: a page, or a local-model block. It
// narrows itself to what the overlay's search filter matches, reports how
// many of its rows match, and hides itself when nothing of it is left.
class SettingsBlock : public QWidget {
    Q_OBJECT
public:
    explicit SettingsBlock(QWidget* parent = nullptr);

    // The overlay's filter; without one everything shows.
    void setFilter(ListFilter* filter);
    // The rows shown while the filter is active, else 0.
    int hits() const { return m_hits; }
    // True while the search leaves nothing of the block.
    bool hiddenBySearch() const { return m_hidden; }

signals:
    void hitsChanged(int hits);
    // The block's height may have changed.
    void shapeChanged();

protected:
    ListFilter* filter() const;
    // Narrows the block to the filter's query, then publishes.
    virtual void refilter() = 0;
    void publish(int hits, bool hidden);

private:
    QPointer<ListFilter> m_filter;
    int m_hits = 0;
    bool m_hidden = false;
};

}  // namespace quenmar
