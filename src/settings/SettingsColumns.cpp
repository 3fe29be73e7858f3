/*
 * Lays out a list of blocks in one or two columns and gives the setting rows inside them one
 * common control width. A resize, a layout request, a theme change, a block's shapeChanged or a
 * new list all lead to relayout(), which pushes the control width down first and then asks place()
 * for the frames. place() only computes, so heightForWidth() and sizeHint() can use it for widths
 * the widget does not have. Hidden blocks keep their index in the list and the frames but take up
 * no space.
 */
#include "settings/SettingsColumns.h"

#include "settings/HotkeyRow.h"
#include "settings/SettingRow.h"
#include "settings/SettingsBlock.h"
#include "ui/ColorTheme.h"
#include "ui/ThemeNotifier.h"

#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quenmar {

// One gap per neighbouring pair: heights 10, 20 and 30 give 60 + 2 * 4 = 68. An empty range gives
// 0.
double settingsStackHeight(const QList<double>& heights, qsizetype from, qsizetype to)
{
    double sum = 0;
    for (qsizetype i = from; i < to; ++i)
        sum += heights[i];
    if (to - from >= 2)
        sum += SettingsColumns::gap * static_cast<double>(to - from - 1);
    return sum;
}

// Tries every split and keeps the one whose taller column is shortest. Heights 100, 50, 60 cost
// 218, 114, 154 and 218 for k = 0 to 3, so one block goes first. An empty list gives 0.
qsizetype settingsSplitIndex(const QList<double>& heights)
{
    const qsizetype n = heights.size();
    qsizetype best = 0;
    double bestCost = 0;
    for (qsizetype k = 0; k <= n; ++k) {
        const double cost = std::max(settingsStackHeight(heights, 0, k), settingsStackHeight(heights, k, n));
        // Equal costs go to the larger first column.
        if (k == 0 || cost <= bestCost) {
            best = k;
            bestCost = cost;
        }
    }
    return best;
}

int SettingsColumns::columnCount(double width, double scale)
{
    return width >= twoColumnWidth * scale ? 2 : 1;
}

// At scale 1 a width of 1300 has columns of 650, so controls get (650 - 64) * 0.45, rounded to
// 264. A width of 800 has one column and 331, cut to 300.
int SettingsColumns::controlWidth(double width, double scale)
{
    const double column = width / columnCount(width, scale);
    if (column <= 0)
        return static_cast<int>(std::round(widestControl * scale));
    double w = std::round((column - 64) * 0.45);
    w = std::min(w, widestControl * scale);
    w = std::max(w, narrowestControl * scale);
    return static_cast<int>(std::round(w));
}

SettingsColumns::SettingsColumns(QWidget* parent) : QWidget(parent), m_scale(currentUIScale())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        m_scale = currentUIScale();
        // After the rows took their new fonts.
        QTimer::singleShot(0, this, &SettingsColumns::relayout);
    });
}

void SettingsColumns::setBlocks(const QList<QWidget*>& blocks)
{
    m_blocks = blocks;
    for (QWidget* block : m_blocks) {
        block->setParent(this);
        // A block placed into columns already shown shows only when told.
        auto* settings = qobject_cast<SettingsBlock*>(block);
        block->setVisible(!settings || !settings->hiddenBySearch());
        if (settings)
            connect(settings, &SettingsBlock::shapeChanged, this, &SettingsColumns::relayout);
    }
    // Rows in the new blocks have no width yet; with the old value kept, applyControlWidth() would
    // return early and skip them.
    m_appliedControlWidth = -1;
    relayout();
}

SettingsColumns::Placement SettingsColumns::place(int width) const
{
    Placement placement;
    const int count = columnCount(width, m_scale);
    // The second column takes the odd pixel: 1301 becomes 650 and 651. Every block is measured at
    // the first width, since the split depends on the heights.
    const int first = width / count;
    const int columnWidths[2] = {first, width - first};
    QList<double> heights;
    for (QWidget* block : m_blocks) {
        // A hidden block gives back the gap before it.
        if (block->isHidden())
            heights.append(-gap);
        else
            heights.append(block->hasHeightForWidth() ? block->heightForWidth(first) : block->sizeHint().height());
    }
    // With one column the split is the block count, so the second column's width of 0 is not used.
    placement.split = count == 2 ? static_cast<int>(settingsSplitIndex(heights)) : static_cast<int>(m_blocks.size());
    int y[2] = {0, 0};
    bool started[2] = {false, false};
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        const int column = i < placement.split ? 0 : 1;
        if (m_blocks[i]->isHidden()) {
            // Keeps frames parallel to m_blocks, which relayout() reads by the same index.
            placement.frames.append(QRect());
            continue;
        }
        if (started[column])
            y[column] += gap;
        started[column] = true;
        // A plain widget without a layout hints a height of -1, which counts as 0 here.
        const int height = static_cast<int>(std::max(0.0, heights[i]));
        placement.frames.append(QRect(column * first, y[column], columnWidths[column], height));
        y[column] += height;
    }
    placement.height = std::max(y[0], y[1]);
    return placement;
}

void SettingsColumns::applyControlWidth()
{
    const int w = currentControlWidth();
    if (w == m_appliedControlWidth)
        return;
    m_appliedControlWidth = w;
    for (SettingRow* row : findChildren<SettingRow*>())
        row->setControlWidth(w);
    for (HotkeyRow* row : findChildren<HotkeyRow*>())
        row->setControlWidth(w);
}

void SettingsColumns::relayout()
{
    // Comes before place(), so that the blocks are measured with the control width they will keep.
    applyControlWidth();
    const Placement placement = place(width());
    m_split = placement.split;
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        if (!m_blocks[i]->isHidden())
            m_blocks[i]->setGeometry(placement.frames[i]);
    }
    updateGeometry();
}

int SettingsColumns::heightForWidth(int width) const
{
    return place(width).height;
}

QSize SettingsColumns::sizeHint() const
{
    // 900 lies below the two-column limit at the same scale, so the hint is the height of a single
    // column.
    const int width = static_cast<int>(std::round(900 * m_scale));
    return {width, heightForWidth(width)};
}

QSize SettingsColumns::minimumSizeHint() const
{
    return {0, 0};
}

// No QLayout manages the blocks, so a child's updateGeometry() arrives here as a request and has
// to be answered by hand.
bool SettingsColumns::event(QEvent* event)
{
    // A block's size hint changed.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

void SettingsColumns::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

}  // namespace quenmar
