// The model library search of OllamaClient: the library has no programming
// interface, so its public search page is read.
#include "localmodels/OllamaClient.h"

#include "localmodels/LocalRequest.h"
#include "localmodels/OllamaLauncher.h"
#include "model/SettingsDefaults.h"
#include "platform/Localized.h"

#include <QRegularExpression>

#include <algorithm>

namespace quenmar {

using namespace std::chrono_literals;

namespace {

// Key of the setting that replaces the default address below; a value that is missing, blank or
// not a text leaves the default in force.
constexpr auto searchURLKey = "ollama.searchURL";
constexpr auto defaultSearchURL = "https://ollama.com/search";

// Text of the first paragraph in a block, or an empty text when the paragraph or one of its tags
// is incomplete. `<p class="x">Fast &amp; small</p>` gives "Fast & small".
QString pageSummary(const QString& block)
{
    const qsizetype open = block.indexOf(QLatin1StringView("<p"));
    if (open < 0)
        return {};
    // Looks for the end of the opening tag separately, since the tag may carry attributes.
    const qsizetype tagEnd = block.indexOf(u'>', open + 2);
    if (tagEnd < 0)
        return {};
    const qsizetype close = block.indexOf(QLatin1StringView("</p>"), tagEnd);
    if (close < 0)
        return {};
    QString text = block.mid(tagEnd + 1, close - tagEnd - 1);
    const std::pair<const char*, const char*> entities[] = {{"&amp;", "&"},   {"&lt;", "<"},  {"&gt;", ">"},
                                                            {"&quot;", "\""}, {"&#39;", "'"}, {"&#x27;", "'"}};
    for (const auto& [entity, character] : entities)
        text.replace(QLatin1StringView(entity), QLatin1StringView(character));
    return text.trimmed();
}

}  // namespace

LocalResult<QUrl> OllamaClient::searchURL()
{
    const QVariant stored = quenmarSettingsDefaults().value(QString::fromLatin1(searchURLKey));
    const QString text = stored.typeId() == QMetaType::QString && !stored.toString().trimmed().isEmpty()
                             ? stored.toString().trimmed()
                             : QString::fromLatin1(defaultSearchURL);
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Strict parsing alone accepts addresses without a host and with other schemes, so both are
    // checked here. Plain http passes only for a loopback host.
    const bool safe = url.isValid() && !url.host().isEmpty() &&
                      (scheme == QLatin1StringView("https") ||
                       (scheme == QLatin1StringView("http") && OllamaLauncher::isLoopbackHost(url.host())));
    if (!safe)
        return localFailure(LocalModelError::invalid(localized("Adresse ungültig")));
    return url;
}

QFuture<LocalResult<QList<OllamaSearchHit>>> OllamaClient::search(const QString& query, QNetworkAccessManager& network)
{
    // A bad address still comes back as a future, already finished, so callers handle each failure
    // in the same way. No request is sent then.
    LocalResult<QUrl> url = searchURL();
    if (!url)
        return QtFuture::makeReadyFuture(LocalResult<QList<OllamaSearchHit>>(std::unexpected(url.error())));
    // Encoded whole: a "+" left as it is would reach the site as a blank.
    url->setQuery(QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(query)), QUrl::StrictMode);
    return thenAbortable(fetchChecked(network, localRequest(*url, 10s, false), "GET", ReplyLimit::page),
                         [](const LocalResult<QByteArray>& body) -> LocalResult<QList<OllamaSearchHit>> {
                             if (!body)
                                 return localFailure(body.error());
                             return parseSearchPage(QString::fromUtf8(*body));
                         });
}

QList<OllamaSearchHit> OllamaClient::parseSearchPage(const QString& html)
{
    static const QRegularExpression namePattern(QStringLiteral("^[A-Za-z0-9._/-]+$"));
    // Each piece after the first begins with a model name, as in `llama3" class=...`; the first is
    // the page before any link, so the loop starts at 1.
    const QStringList pieces = html.split(QStringLiteral("href=\"/library/"));
    QList<OllamaSearchHit> hits;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        const qsizetype quote = piece.indexOf(u'"');
        if (quote < 0)
            continue;
        const QString name = piece.left(quote);
        // A page can link the same model more than once; the first link wins and keeps its place.
        // Names with other characters, such as "?" or a blank, are skipped.
        if (name.isEmpty() || !namePattern.match(name).hasMatch() ||
            std::ranges::any_of(hits, [&name](const OllamaSearchHit& hit) { return hit.name == name; }))
            continue;
        // The block ends with the list entry, so that the summary and sizes are not taken from
        // what follows it. Without an end tag it runs to the next link or the end of the page.
        const qsizetype end = piece.indexOf(QLatin1StringView("</li>"));
        const QString block = end < 0 ? piece : piece.left(end);
        hits.append({name, pageSummary(block), sizeTags(block)});
    }
    return hits;
}

// Finds spans whose whole text is a size: "7b", "1.7B" and "8x7b" match, "tools" does not. The
// span must have a class attribute, and blanks around the text are ignored.
QStringList OllamaClient::sizeTags(const QString& html)
{
    static const QRegularExpression tag(
        QStringLiteral(R"(<span[^>]*class="[^"]*"[^>]*>\s*([0-9]+(?:\.[0-9]+)?(?:x[0-9]+)?[bm])\s*</span>)"));
    QStringList tags;
    if (!tag.isValid())
        return tags;
    for (const QRegularExpressionMatch& match : tag.globalMatch(html)) {
        // Lower case comes before the duplicate test, so "7B" and "7b" give one tag, in the place
        // of the first.
        const QString value = match.captured(1).toLower();
        if (!tags.contains(value))
            tags.append(value);
    }
    return tags;
}

}  // namespace quenmar
