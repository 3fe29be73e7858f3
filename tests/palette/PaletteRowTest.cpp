// The drawn line of the palette: where its parts go, what it paints, and
// what assistive technology hears.
#include "palette/PaletteList.h"
#include "palette/PaletteRow.h"
#include "ui/A11yElement.h"
#include "ui/ColorTheme.h"

#include "PaletteFixture.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>

using namespace quenmar;

namespace {

// Fixes theme and scale, so positions can be given as plain pixel numbers and colours compared
// with the current theme.
class PaletteRowTest : public test::PaletteTest {
protected:
    PaletteRowTest() { applyLook("mocha", 1); }

    // The first column from the left in the label's band (y 7 to 23) that
    // holds a pixel of nearly the label colour.
    static int firstLabelColumn(const PaletteRow& row)
    {
        // The black ground is far from the label colour, so an unpainted pixel is not taken for
        // text. The painter has to end before the image is read.
        QImage image(640, 44, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        row.paint(painter, QRectF(0, 0, 640, 44), 1);
        painter.end();
        const QColor fg = ColorTheme::current().fg;
        // Goes column by column, so the first hit is the leftmost one whatever its height.
        for (int x = 0; x < image.width(); ++x)
            for (int y = 7; y < 23; ++y) {
                const QColor c = image.pixelColor(x, y);
                // The three channel differences are added up: 19 off in each gives 57 and counts,
                // 20 in each gives 60 and does not. That lets slightly smoothed glyph edges
                // through.
                if (std::abs(c.red() - fg.red()) + std::abs(c.green() - fg.green()) + std::abs(c.blue() - fg.blue()) < 60)
                    return x;
            }
        // Below every expected position, so a label that was not drawn fails the lower bound.
        return -1;
    }
};

TEST_F(PaletteRowTest, LabelStartsBehindIndentAndDot)
{
    PaletteItem item;
    item.label = "MMMM";
    item.indent = 2;
    item.status = SessionStatus::waiting;
    // With the same indent of 2 the label starts at 66 behind a dot and at 48 without one, so the
    // dot takes 18. The drawn glyph may begin up to 2 pixels later, because a letter has some
    // blank space on its left.
    EXPECT_EQ(PaletteRow(item, false).layout(640).label.left(), 66);
    const int withDot = firstLabelColumn(PaletteRow(item, false));
    EXPECT_GE(withDot, 66);
    EXPECT_LE(withDot, 68);

    item.status.reset();
    EXPECT_EQ(PaletteRow(item, false).layout(640).label.left(), 48);
    const int without = firstLabelColumn(PaletteRow(item, false));
    EXPECT_GE(without, 48);
    EXPECT_LE(without, 50);
}

TEST_F(PaletteRowTest, LongLabelEndsBeforeTheGroup)
{
    PaletteItem item;
    // Far wider than the row, so the label has to be shortened.
    item.label = QString(200, u'x');
    item.sub = "kurz";
    item.group = "eine-gruppe";
    const PaletteRow::Layout layout = PaletteRow(item, false).layout(640);
    ASSERT_TRUE(layout.groupOrigin);
    EXPECT_TRUE(layout.labelText.endsWith(u'…'));
    // Measures the shortened text and not the label's rectangle: where the text ends must not pass
    // where the group begins.
    EXPECT_LE(QFontMetricsF(PaletteRow::labelFont()).horizontalAdvance(layout.labelText) + layout.label.left(),
              layout.groupOrigin->x());
    // The group takes its own text width out of the label's, measured in the sub line's font.
    // Without a group 640 - 16 - 32 = 592 remain.
    EXPECT_EQ(layout.label.width(), 640 - 16 - QFontMetricsF(PaletteRow::subFont()).horizontalAdvance("eine-gruppe") - 32);
    EXPECT_EQ(layout.subText, "kurz");

    item.group.reset();
    EXPECT_EQ(PaletteRow(item, false).layout(640).label.width(), 640 - 16 - 32) << "without a group the full width";
}

// A session's or a catalogue entry's text must not turn what follows it
// around on screen.
TEST_F(PaletteRowTest, BidirectionalOverridesAreDrawnAsSymbols)
{
    PaletteItem item;
    // U+202E turns the following text around, so this name would read as if it ended in "exe.pdf".
    // The other two strings hold an isolate and an embedding character, which also change
    // direction.
    item.label = QString::fromUtf16(u"Rechnung\u202efdp.exe");
    item.sub = QString::fromUtf16(u"~/p\u2066x");
    item.group = QString::fromUtf16(u"g\u202bruppe");
    const PaletteRow::Layout layout = PaletteRow(item, false).layout(640);
    // One symbol replaces one control character. The literal is split because a hex escape takes
    // in every hex digit after it, and "fd" would become part of the number; "x" and "r" are no
    // hex digits and need no split.
    EXPECT_EQ(layout.labelText, QString::fromUtf16(u"Rechnung\xfffd" "fdp.exe"));
    EXPECT_EQ(layout.subText, QString::fromUtf16(u"~/p\xfffdx"));
    EXPECT_EQ(layout.groupText, QString::fromUtf16(u"g\xfffdruppe"));
}

TEST_F(PaletteRowTest, SpokenDescriptionKeepsAnEmptySubLine)
{
    // Spoken in the order label, status, group, sub line. An empty sub line still leaves its
    // separator at the end, while a missing status or group leaves nothing, as the second check
    // shows.
    PaletteItem item{"build", "", QString("web"), SessionStatus::waiting, QString("k"), 0, {}};
    EXPECT_EQ(item.spokenDescription(), "build, wartet, web, ");
    item.status.reset();
    item.group.reset();
    item.sub = "~/p";
    EXPECT_EQ(item.spokenDescription(), "build, ~/p");
}

TEST_F(PaletteRowTest, NoMatchRowIsReadAndDrawnWithoutDot)
{
    PaletteList list;
    list.resize(640, 300);
    list.show();
    // An empty result still gives one row, without an item behind it, so the message can be drawn
    // and read aloud.
    list.reload({}, 0);
    EXPECT_EQ(list.rowCount(), 1);
    EXPECT_FALSE(list.rowAt(0).item());
    const QList<A11yElement*> rows = list.accessibleElements();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->text(QAccessible::Name), "Keine Treffer");
    // Plain text, because there is nothing to choose in this row.
    EXPECT_EQ(rows[0]->role(), QAccessible::StaticText);

    PaletteItem item{"alpha", "~/a", std::nullopt, SessionStatus::running, QString("a"), 0, {}};
    // The second argument is the selected index. The same item three times shows that selection
    // goes by position and not by content.
    list.reload({item, item, item}, 1);
    EXPECT_TRUE(list.rowAt(1).selected());
    EXPECT_FALSE(list.rowAt(0).selected());
    const QList<A11yElement*> three = list.accessibleElements();
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[2]->text(QAccessible::Name), "alpha, arbeitet, ~/a");
}

TEST_F(PaletteRowTest, SelectionIsDrawnInsetWithTheThemesColours)
{
    QImage image(640, 44, QImage::Format_ARGB32);
    // A transparent ground lets an alpha of 0 stand for a pixel that was not painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // No item is needed for the selection. The points checked lie at the left edge or above the
    // label's band, which starts at 7, so text cannot cover them.
    PaletteRow(std::nullopt, true).paint(painter, QRectF(0, 0, 640, 44), 1);
    painter.end();
    const ColorTheme theme = ColorTheme::current();
    EXPECT_EQ(image.pixelColor(3, 22).alpha(), 0) << "6 left of the selection stays clear";
    EXPECT_EQ(image.pixelColor(320, 0).alpha(), 0) << "1 above it";
    // The mask drops the alpha byte, so just the colour is compared.
    EXPECT_EQ(image.pixelColor(320, 1).rgb() & 0xffffff, theme.fg.rgb() & 0xffffff) << "the stroke";
    EXPECT_EQ(image.pixelColor(320, 5).rgb() & 0xffffff, theme.bg.rgb() & 0xffffff) << "the fill";
}

}  // namespace
