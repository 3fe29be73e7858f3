#pragma once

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
    virtual void setFilter(ListFilter* filter) = 0;
    // The rows shown while the filter is active, else 0.
    int hits() const { return m_hits; }
    // True while the search leaves nothing of the block.
    bool hiddenBySearch() const { return m_hidden; }

signals:
    void hitsChanged(int hits);
    // The block's height may have changed.
    void shapeChanged();

protected:
    void publish(int hits, bool hidden);

private:
    int m_hits = 0;
    bool m_hidden = false;
};

}  // namespace quenmar
