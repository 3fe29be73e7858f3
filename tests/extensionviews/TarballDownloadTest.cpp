#include "CatalogFixture.h"

#include "support/AwaitFuture.h"

namespace quenmar::test {
namespace {

using GitHubExtensions::downloadTarball;
using GitHubExtensions::largestTarball;

class TarballDownload : public CatalogFixture {
protected:
    GitHubExtensions::Outcome<QByteArray> fetch(const QByteArray& path)
    {
        return await(downloadTarball(QUrl(server.baseUrl() + QString::fromLatin1(path))));
    }
};

TEST_F(TarballDownload, KeepsTheLimitAndRefusesOneByteMoreDeclaredOrCounted)
{
    const struct {
        const char* what;
        qint64 size;
        std::optional<qint64> declared;
        bool accepted;
    } cases[] = {
        {"exactly the limit, declared", largestTarball, std::nullopt, true},
        {"exactly the limit, undeclared", largestTarball, -1, true},
        {"one byte more, declared", largestTarball + 1, std::nullopt, false},
        {"one byte more, streamed without a length", largestTarball + 1, -1, false},
        {"a declared length above the limit, whatever follows", 10, largestTarball + 1, false},
    };
    for (const auto& [what, size, declared, accepted] : cases) {
        HttpTestServer::Reply big = reply(200, QByteArray(size, 'z'));
        big.contentLength = declared;
        server.setReply("/big", big);
        const auto body = fetch("/big");
        if (accepted) {
            ASSERT_TRUE(body.has_value()) << what << ": " << body.error().description().toStdString();
            EXPECT_EQ(body->size(), size) << what;
        } else {
            ASSERT_FALSE(body.has_value()) << what;
            EXPECT_EQ(body.error().kind, InstallError::Kind::tooLarge) << what;
            EXPECT_EQ(body.error().description(), QStringLiteral("Repo ist zu groß (über 25 MB)"));
        }
    }
}

TEST_F(TarballDownload, FollowsRedirectsAndJudgesTheFinalAnswer)
{
    server.setReply("/final", reply(200, "archive bytes"));
    server.setReply("/gone", reply(404, "no such archive"));
    server.setReply("/to-final", reply(302, {}, {{"Location", server.baseUrl().toUtf8() + "/final"}}));
    server.setReply("/to-gone", reply(302, {}, {{"Location", "/gone"}}));

    const auto followed = fetch("/to-final");
    ASSERT_TRUE(followed.has_value());
    EXPECT_EQ(*followed, "archive bytes");
    EXPECT_EQ(server.requests("/final").value(0).header("User-Agent"), "Quenmar");

    const auto missing = fetch("/to-gone");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, InstallError::Kind::download);
}

TEST_F(TarballDownload, ABodyCutOffBeforeItsDeclaredEndIsNoTarball)
{
    HttpTestServer::Reply cut = reply(200, QByteArray(500, 'z'));
    cut.contentLength = 1000;
    server.setReply("/cut", cut);
    const auto body = fetch("/cut");
    ASSERT_FALSE(body.has_value());
    EXPECT_EQ(body.error().kind, InstallError::Kind::system);
}

TEST_F(TarballDownload, AnUnsafeAddressIsNotAsked)
{
    const auto body = await(downloadTarball(QUrl(QStringLiteral("http://example.org/repos/a/b/tarball"))));
    ASSERT_FALSE(body.has_value());
    EXPECT_EQ(body.error().kind, InstallError::Kind::system);
}

}  // namespace
}  // namespace quenmar::test
