#include "sidebar/SidebarText.h"

#include "ui/MonoFont.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace quenmar {

namespace {

// A character is rarely longer than this many code units; looking further
// back than `count` of them keeps long messages cheap.
constexpr qsizetype unitsPerCharacter = 8;

}  // namespace

// Finding the face is the dearest part of drawing a row; the faces do not
// change while the program runs.
QFont sidebarSmallFont()
{
    static const QFont font = monoFont(false, 10.5);
    return font;
}

QFont sidebarTitleFont(bool bold)
{
    static const QFont regular = monoFont(false, 12);
    static const QFont boldFont = monoFont(true, 12);
    return bold ? boldFont : regular;
}

QFont sidebarBadgeFont()
{
    static const QFont font = monoFont(true, 10);
    return font;
}

QFont sidebarWaitingFont()
{
    static const QFont font = monoFont(true, 10.5);
    return font;
}

double sidebarTextWidth(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

QString lastCharacters(const QString& text, int count)
{
    if (count <= 0)
        return {};
    qsizetype start = std::max<qsizetype>(0, text.size() - qsizetype(count) * unitsPerCharacter);
    if (start > 0 && text.at(start).isLowSurrogate())
        --start;
    const QString tail = text.mid(start);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, tail);
    finder.toEnd();
    qsizetype cut = 0;
    for (int taken = 0; taken < count; ++taken) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous <= 0) {
            cut = 0;
            break;
        }
        cut = previous;
    }
    return tail.mid(cut);
}

}  // namespace quenmar
