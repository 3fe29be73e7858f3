#include "ui/ElidedLabel.h"
#include "ui/InstrumentKeyStyle.h"

#include "support/QtPrint.h"
#include "UiFixture.h"

#include <QAccessible>
#include <QFontMetricsF>

#include <cmath>

using quenmar::ElidedLabel;

namespace {

using ElidedLabelTest = quenmar::test::UiTest;

QString accessibleName(QWidget& widget)
{
    return QAccessible::queryAccessibleInterface(&widget)->text(QAccessible::Name);
}

// Given the room it asks for, the text shows whole; given less, it ends in
// "…" and keeps the whole text for the tool tip and a screen reader.
TEST_F(ElidedLabelTest, OneLineEndsInAnEllipsisOnlyWhereTheRoomEnds)
{
    const QString text = QStringLiteral("Rechte Sidebar: Tastatur hierher, ↑↓ wählt Einträge");
    ElidedLabel label(text);
    label.resize(label.sizeHint());
    EXPECT_FALSE(label.isElided());
    EXPECT_EQ(label.shownLines(), QStringList{text});
    EXPECT_EQ(label.effectiveToolTip(), QString());

    label.resize(label.sizeHint().width() / 2, label.sizeHint().height());
    ASSERT_TRUE(label.isElided());
    ASSERT_EQ(label.shownLines().size(), 1);
    EXPECT_TRUE(label.shownLines()[0].endsWith(u'…'));
    EXPECT_LE(QFontMetricsF(label.font()).horizontalAdvance(label.shownLines()[0]), label.width());
    EXPECT_EQ(label.effectiveToolTip(), text);
    EXPECT_EQ(accessibleName(label), text);

    label.setToolTip(QStringLiteral("eigener Hinweis"));
    EXPECT_EQ(label.effectiveToolTip(), "eigener Hinweis") << "a tool tip of its own stays";

    label.setMode(Qt::ElideLeft);
    EXPECT_TRUE(label.shownLines()[0].startsWith(u'…'));
    EXPECT_TRUE(label.shownLines()[0].endsWith(QStringLiteral("Einträge")));
}

// More lines wrap at words, break a word longer than the line, and end the
// last line in "…"; the label asks for as many lines as it shows.
TEST_F(ElidedLabelTest, WrapsOntoItsLinesAndCutsOnlyTheLast)
{
    ElidedLabel label(QStringLiteral("Beim Wechsel der Session mit dem Ablageordner synchronisieren"));
    label.setMaxLines(2);
    const int lineHeight = label.fontMetrics().lineSpacing();
    const int wide = label.sizeHint().width();
    EXPECT_EQ(label.heightForWidth(wide), lineHeight);

    const int narrow = int(std::ceil(QFontMetricsF(label.font()).horizontalAdvance(QStringLiteral("Beim Wechsel der "))));
    label.resize(narrow, label.heightForWidth(narrow));
    EXPECT_EQ(label.height(), 2 * lineHeight);
    ASSERT_EQ(label.shownLines().size(), 2);
    EXPECT_EQ(label.shownLines()[0], QStringLiteral("Beim Wechsel der"));
    EXPECT_TRUE(label.shownLines()[1].endsWith(u'…'));
    EXPECT_TRUE(label.isElided());

    label.setText(QStringLiteral("/tmp/quenmar-test/home/extensions/lint/init.lua:1: boom"));
    label.resize(narrow, label.heightForWidth(narrow));
    ASSERT_EQ(label.shownLines().size(), 2);
    EXPECT_TRUE(label.shownLines()[0].startsWith(QStringLiteral("/tmp/quenmar")))
        << "a path without blanks is broken, not pushed out";
}

// A key cap squeezed below its width by a row too narrow ends its label in
// "…" rather than cutting both ends of it.
TEST_F(ElidedLabelTest, ASqueezedKeyCapEndsInAnEllipsis)
{
    quenmar::InstrumentKeyStyle key(QStringLiteral("qwen3:1.7b laden und einschalten"));
    key.resize(key.sizeHint());
    EXPECT_FALSE(key.isElided());
    EXPECT_EQ(key.effectiveToolTip(), QString());
    key.resize(key.sizeHint().width() - 20, key.sizeHint().height());
    EXPECT_TRUE(key.shownText().endsWith(u'…'));
    EXPECT_TRUE(key.shownText().startsWith(QStringLiteral("qwen3")));
    EXPECT_EQ(key.effectiveToolTip(), key.text());
    EXPECT_EQ(accessibleName(key), key.text());
}

}  // namespace
