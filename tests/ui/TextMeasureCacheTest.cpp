// Remembered text measures must answer exactly what measuring again would,
// for every face, text and width, and forget once full.
#include "ui/TextMeasureCache.h"

#include "ui/CapsText.h"
#include "ui/MonoFont.h"
#include "ui/PathAbbreviation.h"

#include "support/QtPrint.h"

#include <QDir>
#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace quenmar;

namespace {

// The first face differs from the second by the flag alone and from the third by the size alone,
// so a key that dropped either would give one face the measure of another.
QList<QFont> faces()
{
    QFont caps = monoFont(true, 10.5);
    caps.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return {monoFont(false, 11.5), monoFont(true, 11.5), monoFont(false, 10.5), caps};
}

}  // namespace

TEST(TextMeasureCacheTest, AnswersAsMeasuringAgainForEachFaceTextAndWidth)
{
    const QStringList texts{u"vor 3 Min."_qs, u"~/dev/quenmar"_qs, u"a rather long custom title"_qs, QString()};
    // Twice round, the faces interleaved, so an answer kept for the wrong key would show.
    for (int round = 0; round < 2; ++round) {
        for (const QString& text : texts) {
            for (const QFont& font : faces()) {
                const QFontMetricsF metrics(font);
                SCOPED_TRACE(text.toStdString() + " in " + font.toString().toStdString());
                EXPECT_EQ(TextMeasureCache::advance(font, text), metrics.horizontalAdvance(text));
                EXPECT_EQ(TextMeasureCache::box(font, text),
                          metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text).size());
                // One face and text at four widths: the width has to be part of what an elided
                // text is remembered by, or the uncut answer for 1000 would come back for 20.
                for (double width : {1000.0, 60.0, 20.0, 0.0})
                    EXPECT_EQ(TextMeasureCache::elided(font, text, width),
                              metrics.elidedText(text, Qt::ElideRight, width))
                        << "width " << width;
            }
        }
    }
}

TEST(TextMeasureCacheTest, StoreForgetsEverythingOnceFull)
{
    TextMeasureCache::Store<int> store(3);
    int made = 0;
    // The inner function runs only when the store has no answer and returns the running count. The
    // number therefore tells which run made a value: a second 1 for "a" was remembered, a 5 was
    // made anew.
    auto get = [&](const QString& text) { return store.get({QFont(), text, 0}, [&] { return ++made; }); };
    EXPECT_EQ(get(u"a"_qs), 1);
    EXPECT_EQ(get(u"b"_qs), 2);
    EXPECT_EQ(get(u"c"_qs), 3);
    EXPECT_EQ(get(u"a"_qs), 1) << "remembered while there is room";
    EXPECT_EQ(get(u"d"_qs), 4) << "the fourth key empties the store";
    EXPECT_EQ(get(u"a"_qs), 5) << "so the first is worked out again";
}

TEST(TextMeasureCacheTest, AbbreviatedPathFollowsAChangedHomeFolder)
{
    const QByteArray home = qgetenv("HOME");
    const QFont font = monoFont(false, 12);
    qputenv("HOME", "/home/anna");
    EXPECT_EQ(abbreviatePath(u"/home/anna/dev/app"_qs, font, 1000), "~/dev/app");
    qputenv("HOME", "/home/bert");
    // Path, font and width are the same as in the first call and only HOME has moved, so an answer
    // remembered for the old home would come back as ~/dev/app.
    EXPECT_EQ(abbreviatePath(u"/home/anna/dev/app"_qs, font, 1000), "/home/anna/dev/app");
    // The environment belongs to the whole process, so the old value goes back for the tests that
    // follow.
    qputenv("HOME", home);
}
