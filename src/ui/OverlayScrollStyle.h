#pragma once

#include <QProxyStyle>

namespace quenmar {

// The application's style: Fusion, with the Linux form of overlay scroll
// bars. A bar lies over the edge of its view instead of taking room beside
// it, has no arrow buttons, is a thin rounded thumb in the current theme's
// colours, and shows only while its view scrolls or the pointer is over it
// (see `OverlayScroller`); a view whose content fits shows none.
class OverlayScrollStyle : public QProxyStyle {
    Q_OBJECT
public:
    OverlayScrollStyle();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    using QProxyStyle::polish;
    void polish(QWidget* widget) override;
};

}  // namespace quenmar
