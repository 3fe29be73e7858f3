#pragma once

#include <QObject>

#include <limits>

namespace quenmar {

// The limits an overlay panel gives the view it hosts, and the slide state
// of a full-window overlay. Setters signal only on a real change, since the
// panel writes them on every move and resize of its window.
class OverlayLimit : public QObject {
    Q_OBJECT
public:
    static constexpr double unlimited = std::numeric_limits<double>::infinity();

    OverlayLimit(bool fill, bool shown, QObject* parent = nullptr);

    double maxHeight() const { return m_maxHeight; }
    void setMaxHeight(double height);
    double maxWidth() const { return m_maxWidth; }
    void setMaxWidth(double width);
    int themeGeneration() const { return m_themeGeneration; }
    void setThemeGeneration(int generation);
    // The overlay fills its panel; fixed when made.
    bool fill() const { return m_fill; }
    double topInset() const { return m_topInset; }
    void setTopInset(double inset);
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    // The limit of the nearest overlay around `widget`, or none.
    static OverlayLimit* around(const QObject* widget);

signals:
    void maxHeightChanged();
    void maxWidthChanged();
    void themeGenerationChanged();
    void topInsetChanged();
    void shownChanged();

private:
    double m_maxHeight = unlimited;
    double m_maxWidth = unlimited;
    int m_themeGeneration = 0;
    bool m_fill;
    double m_topInset = 0;
    bool m_shown;
};

}  // namespace quenmar
