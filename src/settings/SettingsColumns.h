#pragma once

#include <QList>
#include <QWidget>

namespace quenmar {

// The sections of the settings overlay in one column, or in two once the
// overlay is wide enough, divided so that the taller column is as short as
// possible. It also sets the control width of every row below it.
class SettingsColumns : public QWidget {
    Q_OBJECT
public:
    static constexpr double twoColumnWidth = 1200;
    static constexpr int gap = 4;
    static constexpr double widestControl = 300;
    static constexpr double narrowestControl = 120;

    static int columnCount(double width, double scale);
    // Before any width is known (0) the widest.
    static int controlWidth(double width, double scale);

    explicit SettingsColumns(QWidget* parent = nullptr);

    // Takes the blocks, in display order.
    void setBlocks(const QList<QWidget*>& blocks);
    const QList<QWidget*>& blocks() const { return m_blocks; }
    int columns() const { return columnCount(width(), m_scale); }
    int currentControlWidth() const { return controlWidth(width(), m_scale); }
    // How many blocks stand in the first column.
    int splitIndex() const { return m_split; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void relayout();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placement {
        QList<QRect> frames;
        int split = 0;
        int height = 0;
    };
    Placement place(int width) const;
    void applyControlWidth();

    QList<QWidget*> m_blocks;
    double m_scale = 1;
    int m_split = 0;
    int m_appliedControlWidth = -1;
};

// The height of the blocks `from` up to, not including, `to` in one column.
double settingsStackHeight(const QList<double>& heights, qsizetype from, qsizetype to);
// How many blocks go into the first of two columns.
qsizetype settingsSplitIndex(const QList<double>& heights);

}  // namespace quenmar
