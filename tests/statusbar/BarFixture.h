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
        bar.accounts = {{"A", "Arbeit", true, ""}, {"B", "Privat", false, "5h 12%"}};
        Usage usage;
        usage.session = 38;
        usage.weekly = 52;
        usage.fable = 12;
        usage.weeklyResets = m_clock.now() + std::chrono::hours(108);
        bar.setUsage(usage);
        bar.usageMeasured = m_clock.now();
    }

    const HitRegion* region(const QString& label) const
    {
        for (const HitRegion& region : bar.hitRects())
            if (region.label == label)
                return &region;
        return nullptr;
    }

    // The labels of the right-hand pieces, right to left: the layout
    // controls at the left end come first in the list and are left out.
    QStringList labels() const
    {
        QStringList list;
        for (const HitRegion& region : pieceRegions())
            list << region.label;
        return list;
    }

    QList<HitRegion> pieceRegions() const
    {
        const qsizetype controls = controlCount();
        return bar.hitRects().mid(controls);
    }

    // How many regions the layout controls registered: those up to the
    // sort key, and the zoom key while zoomed.
    qsizetype controlCount() const
    {
        qsizetype count = 0;
        for (const HitRegion& region : bar.hitRects()) {
            ++count;
            if (region.label == u"Sortierung")
                break;
        }
        return count + (bar.zoomed ? 1 : 0);
    }

    // L: the right edge of the last layout control.
    double controlsEnd() const { return bar.hitRects().value(controlCount() - 1).rect.right(); }

    // The pixel under a logical point.
    static QColor at(const QImage& image, QPointF point)
    {
        const double scale = currentUIScale();
        return image.pixelColor(int(point.x() * scale), int(point.y() * scale));
    }

    StatusBarView bar;
};

}  // namespace quenmar::test
