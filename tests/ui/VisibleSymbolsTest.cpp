/*
 * Runs a table of strings through visibleSymbols and compares each result with the text expected
 * on screen.
 */
#include "ui/VisibleSymbols.h"

#include "support/QtPrint.h"

#include <gtest/gtest.h>

namespace {

TEST(VisibleSymbols, ControlsAreDrawnAsSymbolsAndTheRestStays)
{
    // The length 8 keeps the text going past its embedded NUL. Some literals are split in two
    // because a hex escape swallows every hex digit after it: "\x9b2J" would read the 2 as part of
    // the number.
    const struct {
        const char* name;
        QString text;
        QString shown;
    } cases[] = {
        {"OSC 52 and BEL", QStringLiteral("\x1b]52;c;QUJD\x07Name"), QStringLiteral("␛]52;c;QUJD␇Name")},
        {"line feed, CR, tab, NUL", QString::fromUtf16(u"a\nb\r\tc\0d", 8), QStringLiteral("a␊b␍␉c␀d")},
        {"DEL and C1 CSI", QString::fromUtf16(u"x\x7f\x9b" "2J"), QString::fromUtf16(u"x␡\xfffd" "2J")},
        {"letters, no-break space", QStringLiteral("Grüße\u00a0🔑"), QStringLiteral("Grüße\u00a0🔑")},
        {"bidirectional override and isolate", QString::fromUtf16(u"Rechnung\u202efdp.exe\u2067x"),
         QString::fromUtf16(u"Rechnung\xfffd" "fdp.exe\xfffdx")},
        {"marks and hyphens stay", QString::fromUtf16(u"a\u200fb\u2010c"), QString::fromUtf16(u"a\u200fb\u2010c")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quenmar::visibleSymbols(c.text), c.shown);
    }
}

}  // namespace
