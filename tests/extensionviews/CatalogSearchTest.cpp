/*
 * Checks the catalogue search from both ends: the request it sends, and what it makes of each kind
 * of answer. A test scripts the local server with answer, calls run, which waits for the search to
 * finish, and looks at the hits or the error. Three outcomes are kept apart: a list of hits, an
 * empty list for a body that does not decode, and an error for a bad status or a failed transfer.
 */
#include "CatalogFixture.h"

#include "support/AwaitFuture.h"
#include "support/EndlessServer.h"

#include <QUrlQuery>

namespace quenmar::test {
namespace {

using GitHubExtensions::search;

class CatalogSearch : public CatalogFixture {
protected:
    // Sets what the search path replies from now on; a later call replaces it, which lets tests go
    // through several answers in a loop.
    void answer(int status, const QByteArray& body)
    {
        server.setReply("/search/repositories", HttpTestServer::json(status, body));
    }

    GitHubExtensions::Outcome<QList<RemoteExtension>> run(const QString& query = QStringLiteral("lua"))
    {
        return await(search(query));
    }
};

const QByteArray oneItem = R"j({"total_count": 1, "items": [
    {"name": "timer", "html_url": "https://github.com/alice/timer", "description": "Ein Timer",
     "stargazers_count": 7, "owner": {"login": "alice", "id": 1}, "topics": ["quenmar-extension"]}]})j";

TEST_F(CatalogSearch, SendsTheTopicAndTheBlankSeparatedWordsWithTheFixedParameters)
{
    // The cases show that doubled and outer blanks leave no empty words: "lua  timer" is sent with
    // a single blank between its words. A tab does not separate, so it stays inside its word.
    const struct {
        QString query;
        QString q;
    } cases[] = {
        {QString(), QStringLiteral("topic:quenmar-extension")},
        {QStringLiteral("lua  timer"), QStringLiteral("topic:quenmar-extension lua timer")},
        {QStringLiteral(" Lua "), QStringLiteral("topic:quenmar-extension Lua")},
        // Only the space separates; "+" and "&" stay part of their word.
        {QStringLiteral("c++ a&b\tx"), QStringLiteral("topic:quenmar-extension c++ a&b\tx")},
    };
    answer(200, oneItem);
    for (const auto& [query, q] : cases) {
        // Forgets the earlier cases, so that the count of one below belongs to this query alone.
        server.clearRequests();
        ASSERT_TRUE(run(query).has_value()) << query.toStdString();
        const auto requests = server.requests("/search/repositories");
        ASSERT_EQ(requests.size(), 1);
        // Taken in encoded form, so that an "&" inside a word is not mistaken for the start of the
        // next parameter. It is decoded only when the value of q is read.
        const QUrlQuery sent(QUrl::fromEncoded(requests[0].path).query(QUrl::FullyEncoded));
        EXPECT_EQ(sent.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), q) << query.toStdString();
        const QList<std::pair<QString, QString>> items = sent.queryItems();
        // The exact count catches an additional parameter as well as one split off by a badly
        // encoded query.
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items[0].first, QStringLiteral("q"));
        EXPECT_EQ(items[1], std::pair(QStringLiteral("sort"), QStringLiteral("stars")));
        EXPECT_EQ(items[2], std::pair(QStringLiteral("per_page"), QStringLiteral("20")));
        EXPECT_EQ(requests[0].header("Accept"), "application/vnd.github+json");
        EXPECT_EQ(requests[0].header("User-Agent"), "Quenmar");
    }
}

TEST_F(CatalogSearch, KeepsTheServiceOrderAndSkipsHitsThatCannotBeUsed)
{
    // Of ten items three survive. The others fail on their address (wrong scheme, no host, a blank
    // in the host) or on an owner or name that cannot serve as one path part: "..", "a/b" and an
    // empty one. Plain http is accepted for the page address.
    answer(200, R"j({"items": [
        {"name": "b", "html_url": "https://github.com/bob/b", "description": null, "stargazers_count": 90,
         "owner": {"login": "bob"}},
        {"name": "a", "html_url": "http://github.com/alice/a", "stargazers_count": 3, "owner": {"login": "alice"}},
        {"name": "local", "html_url": "file:///etc/passwd", "stargazers_count": 1, "owner": {"login": "eve"}},
        {"name": "scheme", "html_url": "javascript:alert(1)", "stargazers_count": 1, "owner": {"login": "eve"}},
        {"name": "hostless", "html_url": "https:/nohost", "stargazers_count": 1, "owner": {"login": "eve"}},
        {"name": "broken", "html_url": "https://exa mple.com/x", "stargazers_count": 1, "owner": {"login": "eve"}},
        {"name": "..", "html_url": "https://github.com/eve/x", "stargazers_count": 1, "owner": {"login": "eve"}},
        {"name": "x", "html_url": "https://github.com/eve/x", "stargazers_count": 1, "owner": {"login": "a/b"}},
        {"name": "x", "html_url": "https://github.com/eve/x", "stargazers_count": 1, "owner": {"login": ""}},
        {"name": "c", "html_url": "https://github.com/carol/c", "description": "Drei", "stargazers_count": 5,
         "owner": {"login": "carol"}, "license": {"key": "mit"}}
    ]})j");
    const auto hits = run();
    ASSERT_TRUE(hits.has_value());
    // The stars run 90, 3, 5, so a list sorted again on this side would not match. A null
    // description and a missing one both become an empty string.
    const QList<RemoteExtension> expected{
        {QStringLiteral("bob"), QStringLiteral("b"), QString(), 90, QUrl(QStringLiteral("https://github.com/bob/b"))},
        {QStringLiteral("alice"), QStringLiteral("a"), QString(), 3, QUrl(QStringLiteral("http://github.com/alice/a"))},
        {QStringLiteral("carol"), QStringLiteral("c"), QStringLiteral("Drei"), 5,
         QUrl(QStringLiteral("https://github.com/carol/c"))},
    };
    EXPECT_EQ(*hits, expected);
    EXPECT_EQ(expected[0].id(), QStringLiteral("bob/b"));
}

TEST_F(CatalogSearch, AppliesNoCapOfItsOwn)
{
    QByteArray items;
    // Thirty items are more than the 20 the request asks for, and all must come through. They are
    // numbered from 0, so the last is r29; the comma goes before every item but the first.
    for (int i = 0; i < 30; ++i) {
        items += (i ? "," : "") + QStringLiteral(R"j({"name": "r%1", "html_url": "https://github.com/o/r%1",
            "stargazers_count": %1, "owner": {"login": "o"}})j").arg(i).toUtf8();
    }
    answer(200, "{\"items\": [" + items + "]}");
    const auto hits = run();
    ASSERT_TRUE(hits.has_value());
    ASSERT_EQ(hits->size(), 30);
    EXPECT_EQ(hits->last().repo, QStringLiteral("r29"));
}

TEST_F(CatalogSearch, AnAnswerThatDoesNotDecodeGivesNoHitsAndNoError)
{
    // These differ from the skipped hits above: there the item decodes but cannot be used, here a
    // field is missing or has the wrong type. The cases go on with a fractional star count, an
    // owner without login, a number as description, no items at all, an array at the top and a
    // body that is not JSON.
    const QByteArray answers[] = {
        // One item without its star count voids the whole answer.
        R"j({"items": [{"name": "a", "html_url": "https://github.com/o/a", "stargazers_count": 1, "owner": {"login": "o"}},
                      {"name": "b", "html_url": "https://github.com/o/b", "owner": {"login": "o"}}]})j",
        R"j({"items": [{"name": "a", "html_url": "https://github.com/o/a", "stargazers_count": 1.5, "owner": {"login": "o"}}]})j",
        R"j({"items": [{"name": "a", "html_url": "https://github.com/o/a", "stargazers_count": 1, "owner": {}}]})j",
        R"j({"items": [{"name": "a", "html_url": "https://github.com/o/a", "stargazers_count": 1, "owner": {"login": "o"},
                       "description": 4}]})j",
        R"j({"total_count": 0})j",
        R"j([])j",
        "<html>rate limited</html>",
    };
    for (const QByteArray& body : answers) {
        answer(200, body);
        const auto hits = run();
        // The status was 200, so the search counts as successful and merely has nothing to show.
        ASSERT_TRUE(hits.has_value()) << body.toStdString();
        EXPECT_TRUE(hits->isEmpty()) << body.toStdString();
    }
}

TEST_F(CatalogSearch, AnyStatusButTwoHundredFailsAsADownload)
{
    // The body is a valid hit each time, so the status alone decides. 201 is among them to show
    // that other success codes are refused too.
    for (int status : {403, 422, 429, 500, 201}) {
        answer(status, oneItem);
        const auto hits = run();
        ASSERT_FALSE(hits.has_value()) << status;
        EXPECT_EQ(hits.error().kind, InstallError::Kind::download);
        EXPECT_EQ(hits.error().description(), QStringLiteral("Download von GitHub fehlgeschlagen"));
    }
}

TEST_F(CatalogSearch, ATransportFailureIsPassedOn)
{
    HttpTestServer::Reply silence;
    // The server drops the connection instead of answering, so there is no status to judge. The
    // error is therefore of kind system and not download, and only the presence of a message is
    // checked.
    silence.hangUp = true;
    server.setReply("/search/repositories", silence);
    const auto hits = run();
    ASSERT_FALSE(hits.has_value());
    EXPECT_EQ(hits.error().kind, InstallError::Kind::system);
    EXPECT_FALSE(hits.error().description().isEmpty());
}

TEST_F(CatalogSearch, AnEndlessAnswerFailsAtItsLimit)
{
    // Must outlive the search, which is pointed here by overwriting the address the fixture has
    // set. Its answer has no end, so without the limit of 4 MiB the search would not finish.
    const EndlessServer endless;
    settings->setValue(QString::fromLatin1(GitHubExtensions::catalogAPIKey), endless.baseUrl());
    const auto hits = run();
    ASSERT_FALSE(hits.has_value());
    EXPECT_EQ(hits.error().kind, InstallError::Kind::system);
    EXPECT_EQ(hits.error().description(), QStringLiteral("Antwort zu groß (über 4 MiB)"));
}

TEST_F(CatalogSearch, GoesOnlyToHttpsOrToThisMachine)
{
    // Plain http to another host is refused with an error of kind system. The fixture's own server
    // is reached all the same because it runs on this machine.
    settings->setValue(QString::fromLatin1(GitHubExtensions::catalogAPIKey), QStringLiteral("http://example.org/"));
    const auto hits = run();
    ASSERT_FALSE(hits.has_value());
    EXPECT_EQ(hits.error().kind, InstallError::Kind::system);
    // With the fixture's value gone, the address falls back to the built-in one; nothing is sent
    // to it here.
    settings->remove(QString::fromLatin1(GitHubExtensions::catalogAPIKey));
    EXPECT_EQ(GitHubExtensions::catalogAPI(), QStringLiteral("https://api.github.com/"));
}

}  // namespace
}  // namespace quenmar::test
