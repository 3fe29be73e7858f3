// A line drawn from a kept layout must be the very pixels QPainter::drawText
// gives, first time and from memory, in every case the rows meet.
#include "ui/CachedTextLine.h"

#include "ui/MonoFont.h"

#include "Render.h"
#include "support/QtPrint.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace quenmar;
using quenmar::test::render;

namespace {

// One line to draw both ways. The name only labels failures; scale goes to the render helper and
// direction to the painter, and most cases leave both at their defaults.
struct Case {
    const char* name;
    QString text;
    int flags;
    QRectF rect;
    double scale = 1;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

// Both ways share the image size, scale, direction, font and pen, so a differing pixel can only
// come from how the text itself was drawn.
QImage draw(const Case& c, const QFont& font, bool cached)
{
    return render(120, 40, c.scale, [&](QPainter& painter) {
        painter.setLayoutDirection(c.direction);
        painter.setFont(font);
        painter.setPen(QColor(30, 200, 90));
        if (cached)
            drawCachedTextLine(painter, c.rect, c.flags, c.text);
        else
            painter.drawText(c.rect, c.flags, c.text);
    });
}

}  // namespace

TEST(CachedTextLineTest, DrawsWhatDrawTextDraws)
{
    const int top = Qt::AlignLeft | Qt::AlignTop;
    const int centred = Qt::AlignLeft | Qt::AlignVCenter;
    const QRectF wide(4.3, 3.6, 110, 18);
    const Case cases[] = {
        {"top left", u"vor 3 Min."_qs, top, wide},
        {"single line", u"a title…"_qs, top | Qt::TextSingleLine, wide},
        {"vertically centred", u"GRUPPE"_qs, centred, QRectF(2, 1.3, 110, 23)},
        {"cut by a short rect", u"~/dev/app"_qs, top, QRectF(2, 2, 30, 6)},
        {"cut at its descenders", u"gjpqy"_qs, top, QRectF(2, 2, 110, 14)},
        {"at a fractional scale", u"vor 3 Min."_qs, top, QRectF(1.7, 2.2, 70, 13), 1.5},
        {"at scale two", u"1128d"_qs, top, QRectF(3.5, 1.25, 50, 16), 2},
        {"running as the text runs", u"שלום abc"_qs, top, wide, 1, Qt::LayoutDirectionAuto},
        {"right to left painter", u"abc"_qs, top, wide, 1, Qt::RightToLeft},
        {"right aligned", u"abc"_qs, Qt::AlignRight | Qt::AlignTop, wide},
        {"two lines", u"one\ntwo"_qs, top, QRectF(2, 2, 110, 36)},
        {"a tab", u"a\tb"_qs, top, wide},
        {"nothing", QString(), top, wide},
    };
    for (const QFont& font : {monoFont(false, 11.5), monoFont(true, 10.5)}) {
        // Exactly as tall as the text says it is, the way drawTextAt sizes its rect.
        const QSizeF box = QFontMetricsF(font).boundingRect(QRectF(0, 0, 1e6, 1e6), top, u"gjpqy"_qs).size();
        // The extra 1 goes to the width alone. The height stays exactly the measured one, so a
        // layout placed even slightly lower than drawText's could lose the bottoms of its
        // descenders.
        const Case fitting{"in its own box", u"gjpqy"_qs, top, QRectF(QPointF(3, 2.5), box + QSizeF(1, 0))};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const QImage expected = draw(c, font, false);
            // The order matters: the first cached drawing of this text and font may have to lay it
            // out, and the second can then use what was kept. Comparing both with drawText catches
            // a layout that is right when made but wrong when reused.
            EXPECT_EQ(draw(c, font, true), expected) << "laid out now";
            EXPECT_EQ(draw(c, font, true), expected) << "from the kept layout";
        }
        EXPECT_EQ(draw(fitting, font, true), draw(fitting, font, false)) << fitting.name;
    }
    // Text, rect and size are equal here and only the face differs. If layouts were kept by text
    // alone, the second drawing would reuse the first one's glyphs and the images would match.
    EXPECT_NE(draw(cases[0], monoFont(false, 11.5), true), draw(cases[0], monoFont(true, 11.5), true))
        << "each face keeps its own layout";
}
