#pragma once

#include "statusbar/StatusBarView.h"
#include "ui/ColorTheme.h"
#include "ui/Render.h"
#include "ui/UiFixture.h"

#include <QImage>

#include <cmath>

namespace quenmar::test {

// A bar on the test's clock, painted offscreen the way a window paints it.
class BarTest : public UiTest {
protected:
    BarTest() { bar.setClock(&m_clock); }

    // Paints the bar `width` logical points wide at the current scale.
    QImage paint(double width)
    {
        const double scale = currentUIScale();
        bar.resize(int(std::lround(width * scale)), int(std::lround(StatusBarView::logicalHeight * scale)));
        QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        bar.render(&image);
        return image;
    }

    // Everything the bar can show at once.
    void load()
    {
        bar.counts = {.running = 3, .waiting = 2, .idle = 1, .error = 0, .detached = 1};
        bar.waitingCount = 2;
        bar.detachableCount = 3;
        bar.updateAvailable = UpdateManifest{"2.4.0", "https://example.org/2.4.0", "ab12", {"Neu"}};
        bar.tip = QStringLiteral("Strg+K öffnet die Befehle");
        bar.versionWarning = QStringLiteral("claude 1.0.3 ist älter als 2.0.0");
        bar.extensionItems = {{"git", "main ↑2", ThemeColor::ok, "open"},
                              {"todo", "3 offen", ThemeColor::warn, std::nullopt},
                              {"ci", "grün", ThemeColor::accent, "runs"}};
    }

    const HitRegion* region(const QString& label) const
    {
        for (const HitRegion& region : bar.hitRects())
            if (region.label == label)
                return &region;
        return nullptr;
    }

    QStringList labels() const
    {
        QStringList list;
        for (const HitRegion& region : bar.hitRects())
            list << region.label;
        return list;
    }

    // The pixel under a logical point.
    static QColor at(const QImage& image, QPointF point)
    {
        const double scale = currentUIScale();
        return image.pixelColor(int(point.x() * scale), int(point.y() * scale));
    }

    StatusBarView bar;
};

}  // namespace quenmar::test
