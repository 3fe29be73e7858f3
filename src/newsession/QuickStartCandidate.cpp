/*
 * Scores how strongly the words of an idea point to a project folder. Aliases and idea words pass
 * through the same normalisation, so that plain string comparison is enough afterwards. `strength`
 * first looks for a full name among the joined word runs and falls back to a shared beginning.
 */
#include "newsession/QuickStartCandidate.h"

#include "history/FoldedText.h"
#include "newsession/QuickStartModel.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <string>

namespace quenmar {

namespace {

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

QString keepLettersAndNumbers(QStringView folded)
{
    QString kept;
    kept.reserve(folded.size());
    // Walks code points rather than UTF-16 units, so a letter outside the basic plane is tested
    // and kept as a whole, not as two surrogates.
    for (const char32_t character : folded.toUcs4())
        if (QChar::isLetterOrNumber(character))
            kept += QString::fromUcs4(&character, 1);
    return kept.toLower();
}

}  // namespace

std::optional<QuickStartCandidate::Source> QuickStartCandidate::sourceFromRaw(int raw)
{
    // The bounds mirror the enumerators 0 to 3; the cast itself would accept a number that no
    // enumerator has.
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return Source(raw);
}

QString QuickStartCandidate::normalizeName(QStringView text)
{
    // Pure ASCII needs no folding table: "My-App 2" becomes "myapp2" in one pass.
    if (isAscii(text)) {
        QString kept;
        kept.reserve(text.size());
        for (const QChar c : text) {
            const char16_t unit = c.unicode();
            if (unit >= 'A' && unit <= 'Z')
                kept += QChar(unit + ('a' - 'A'));
            else if ((unit >= 'a' && unit <= 'z') || (unit >= '0' && unit <= '9'))
                kept += c;
        }
        return kept;
    }
    std::string folded;
    FoldedText::appendFolded(folded, text);
    return keepLettersAndNumbers(QString::fromStdString(folded));
}

qsizetype QuickStartCandidate::characterCount(QStringView text)
{
    // Empty text also leaves here, with 0, since it holds no character outside ASCII.
    if (isAscii(text))
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.toString());
    qsizetype count = 0;
    // `toNextBoundary` gives -1 once the end is passed, which ends the loop.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

const QSet<QString>& QuickStartCandidate::stopWords()
{
    // Entries must be in normalised form, as they are compared with normalised names: a folder
    // "Docs" arrives as "docs".
    static const QSet<QString> words{
        u"app"_qs,     u"apps"_qs,    u"api"_qs,      u"docs"_qs,     u"doc"_qs,      u"test"_qs,   u"tests"_qs,
        u"web"_qs,     u"src"_qs,     u"code"_qs,     u"lib"_qs,      u"tmp"_qs,      u"der"_qs,    u"die"_qs,
        u"das"_qs,     u"und"_qs,     u"the"_qs,      u"and"_qs,      u"for"_qs,      u"neu"_qs,    u"new"_qs,
        u"idee"_qs,    u"idea"_qs,    u"main"_qs,     u"home"_qs,     u"projekt"_qs,  u"project"_qs,
        u"projects"_qs, u"projekte"_qs, u"dev"_qs,    u"data"_qs,     u"site"_qs,     u"server"_qs, u"client"_qs};
    return words;
}

bool QuickStartCandidate::isMatchableName(const QString& name)
{
    return characterCount(name) >= 3 && !stopWords().contains(name);
}

int QuickStartCandidate::strength(const QStringList& ideaWords, const QuickStartCandidate& candidate)
{
    return strength(ideaWords, QuickStartModel::ngrams(ideaWords, 3), candidate);
}

int QuickStartCandidate::strength(const QStringList& ideaWords, const QSet<QString>& ideaRuns,
                                  const QuickStartCandidate& candidate)
{
    if (ideaWords.isEmpty())
        return 0;
    QStringList names;
    for (const QString& alias : candidate.aliases) {
        // Aliases that differ just in case or punctuation, such as "Foto-Planer" and "fotoplaner",
        // collapse into one name.
        QString name = normalizeName(alias);
        if (!names.contains(name) && isMatchableName(name))
            names.append(std::move(name));
    }
    // Full matches are tried for all names before any partial one, so a weak hit on an early word
    // cannot hide a 2.
    for (const QString& name : std::as_const(names))
        if (ideaRuns.contains(name))
            return 2;
    for (const QString& word : ideaWords) {
        const qsizetype wordLength = characterCount(word);
        if (wordLength < 4)
            continue;
        for (const QString& name : std::as_const(names)) {
            const qsizetype nameLength = characterCount(name);
            // A word that starts the name must cover at least half of it: for "tinkerbot" (9),
            // "tinke" counts (10 >= 9) but "tink" does not (8 < 9). The other way round, "quen"
            // matches the word "quenmar".
            if ((name.startsWith(word) && 2 * wordLength >= nameLength) || (nameLength >= 4 && word.startsWith(name)))
                return 1;
        }
    }
    return 0;
}

}  // namespace quenmar
