/*
 * Renders a widget into a paint device that draws nothing and notes its text instead, so a test
 * can ask what was painted, where, and how much of it stays visible. paintedTexts() builds the
 * device and lets the widget render into it; QPainter then reports to the engine. updateState()
 * keeps the transform and clip current, and drawTextItem() measures the text that follows against
 * them. cutShort() and elided() judge a finished entry.
 */
#include "PaintedTexts.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRegion>
#include <QTextItem>
#include <QWidget>

#include <optional>

namespace quenmar::test {

namespace {

// Keeps every line of text the painter hands it, with where the transform
// puts it and what the clip leaves of it; draws nothing.
class TextRecorder : public QPaintEngine {
public:
    explicit TextRecorder(QRect device) : QPaintEngine(QPaintEngine::AllFeatures), m_device(device) {}

    QList<PaintedText> texts;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawLines(const QLineF*, int) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}

    // Values whose dirty flag is not set keep what an earlier call stored. The transform is taken
    // first because clip shapes arrive in logical coordinates and are mapped with it.
    void updateState(const QPaintEngineState& state) override
    {
        const QPaintEngine::DirtyFlags dirty = state.state();
        if (dirty & DirtyTransform)
            m_transform = state.transform();
        if (dirty & DirtyClipEnabled)
            m_clipEnabled = state.isClipEnabled();
        if (dirty & DirtyClipRegion)
            clip(m_transform.map(state.clipRegion()), state.clipOperation());
        // A path clip is reduced to its bounding rectangle, widened to whole pixels.
        if (dirty & DirtyClipPath)
            clip(QRegion(m_transform.map(state.clipPath()).boundingRect().toAlignedRect()), state.clipOperation());
    }

    void drawTextItem(const QPointF& point, const QTextItem& item) override
    {
        if (item.text().isEmpty())
            return;
        // The point lies on the baseline, so the box starts one ascent above it: y 20, ascent 12
        // and descent 4 give a box from 8 to 24.
        const QRectF laid(point.x(), point.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        const QRectF box = m_transform.mapRect(laid);
        QRectF shown = box.intersected(QRectF(m_device));
        if (m_clipEnabled && m_clip)
            shown = shown.intersected(QRectF(m_clip->boundingRect()));
        // Lines QPainter split into runs (a symbol from another face) join.
        if (!texts.isEmpty() && std::abs(texts.last().box.bottom() - box.bottom()) < 0.5 &&
            std::abs(texts.last().box.right() - box.left()) < 1.0) {
            // After a run ending at x 50, one starting at 50.4 on the same bottom edge joins it;
            // one starting at 52 gets its own entry.
            PaintedText& last = texts.last();
            last.text += item.text();
            last.box = last.box.united(box);
            last.shown = last.shown.isEmpty() ? shown : shown.isEmpty() ? last.shown : last.shown.united(shown);
            return;
        }
        texts.append({item.text(), box, shown});
    }

private:
    // Intersects only when there is a clip to intersect with; otherwise the region becomes the
    // clip. NoClip drops it, so the device rectangle alone limits what shows.
    void clip(const QRegion& region, Qt::ClipOperation operation)
    {
        if (operation == Qt::NoClip)
            m_clip.reset();
        else if (operation == Qt::IntersectClip && m_clip)
            m_clip = m_clip->intersected(region);
        else
            m_clip = region;
        m_clipEnabled = operation != Qt::NoClip;
    }

    QRect m_device;
    QTransform m_transform;
    std::optional<QRegion> m_clip;
    bool m_clipEnabled = false;
};

// A device as large as the widget, with the widget's resolution, so text
// lays out as it does on the screen.
class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(const QWidget& widget) : m_widget(widget), m_engine(widget.rect()) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    TextRecorder& recorder() { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_widget.width();
        case PdmHeight:
            return m_widget.height();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        case PdmDpiX:
            return m_widget.logicalDpiX();
        case PdmDpiY:
            return m_widget.logicalDpiY();
        case PdmPhysicalDpiX:
            return m_widget.physicalDpiX();
        case PdmPhysicalDpiY:
            return m_widget.physicalDpiY();
        case PdmWidthMM:
            return m_widget.widthMM();
        case PdmHeightMM:
            return m_widget.heightMM();
        case PdmNumColors:
            return m_widget.colorCount();
        case PdmDepth:
            return m_widget.depth();
        }
        return 0;
    }

private:
    const QWidget& m_widget;
    // Mutable because paintEngine() is const but has to hand out a writable engine.
    mutable TextRecorder m_engine;
};

}  // namespace

bool PaintedText::cutShort() const
{
    // One unit of slack absorbs rounding: of a box 100 wide, 99 showing is whole and 98.5 is cut
    // short.
    return shown.width() < box.width() - 1 || shown.height() < box.height() - 1;
}

bool PaintedText::elided() const
{
    return text.endsWith(u'…') || text.startsWith(u'…');
}

QList<PaintedText> paintedTexts(QWidget& widget)
{
    RecordingDevice device(widget);
    // Leaving DrawChildren out of the flags keeps the children's texts away; the empty region
    // stands for the whole widget.
    widget.render(&device, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return device.recorder().texts;
}

}  // namespace quenmar::test
