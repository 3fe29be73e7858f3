/*
 * Downloads tarballs from test servers and checks that the result is either the complete body or
 * an InstallError of the right kind. A test first sets the replies, then calls fetch(), which
 * appends a path to the local server's address and waits for the future. Tests that need another
 * server or host call downloadTarball() themselves. The kinds separate a body over the limit, an
 * error status in the final answer, and a transfer that was refused or broke off.
 */
#include "CatalogFixture.h"

#include "support/AwaitFuture.h"
#include "support/EndlessServer.h"
#include "support/PeakMemory.h"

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
    // An empty declared leaves the length header to the server, -1 sends none, and another number
    // is sent as it stands. The last case has a body of only 10 bytes, so its refusal must come
    // from the declared length rather than from counting.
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
        // Replaces the reply of the previous case under the same path.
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

// Counted as the bytes arrive: an archive without end is refused at the
// limit, holding little more than the limit meanwhile.
TEST_F(TarballDownload, AnEndlessArchiveIsRefusedAtTheLimit)
{
    const EndlessServer endless;
    // Created after the server and right before the download, so setting up the server is not part
    // of the measured rise.
    const PeakMemory memory;
    const auto body = await(downloadTarball(QUrl(endless.baseUrl() + QStringLiteral("/endless"))));
    ASSERT_FALSE(body.has_value());
    EXPECT_EQ(body.error().kind, InstallError::Kind::tooLarge);
    // The bytes kept so far may fill the limit; 8 << 20 allows another 8,388,608 for buffers and
    // everything else.
    EXPECT_LT(memory.rise(), largestTarball + (8 << 20)) << "peak rise in bytes";
}

TEST_F(TarballDownload, FollowsRedirectsAndJudgesTheFinalAnswer)
{
    server.setReply("/final", reply(200, "archive bytes"));
    server.setReply("/gone", reply(404, "no such archive"));
    // One redirect gives a full address and the next only a path, which has to be resolved against
    // the address just asked.
    server.setReply("/to-final", reply(302, {}, {{"Location", server.baseUrl().toUtf8() + "/final"}}));
    server.setReply("/to-gone", reply(302, {}, {{"Location", "/gone"}}));

    const auto followed = fetch("/to-final");
    ASSERT_TRUE(followed.has_value());
    EXPECT_EQ(*followed, "archive bytes");
    // Looks at the request made after the redirect, so the header must be sent again on the second
    // hop.
    EXPECT_EQ(server.requests("/final").value(0).header("User-Agent"), "Quenmar");

    const auto missing = fetch("/to-gone");
    ASSERT_FALSE(missing.has_value());
    // The redirect itself succeeded; the 404 behind it decides the kind.
    EXPECT_EQ(missing.error().kind, InstallError::Kind::download);
}

// A redirect may lead on to https, or stay on this machine when the
// download began there; plain http elsewhere is refused unasked.
TEST_F(TarballDownload, ARedirectToPlainHttpElsewhereIsRefused)
{
    server.setReply("/final", reply(200, "archive bytes"));
    server.setReply("/away", reply(302, {}, {{"Location", "http://example.org/final"}}));
    // Carries the test server's own port, so following it really reaches the reply set for /final.
    server.setReply("/loopback", reply(302, {}, {{"Location", "http://localhost:" + QByteArray::number(server.port()) + "/final"}}));

    const auto refused = fetch("/away");
    ASSERT_FALSE(refused.has_value());
    // The same kind as for a refused first address, not the one used for an error status.
    EXPECT_EQ(refused.error().kind, InstallError::Kind::system);
    EXPECT_EQ(refused.error().description(),
              u"Weiterleitung nach „http://example.org/final“ abgelehnt: nur https oder http auf dieser Maschine"_qs);

    const auto followed = fetch("/loopback");
    ASSERT_TRUE(followed.has_value()) << followed.error().description().toStdString();
    EXPECT_EQ(*followed, "archive bytes");
}

// 500 bytes arrive where 1000 were announced. Both are far below the limit, so the failure is
// about completeness, and the partial body must not be returned as a success.
TEST_F(TarballDownload, ABodyCutOffBeforeItsDeclaredEndIsNoTarball)
{
    HttpTestServer::Reply cut = reply(200, QByteArray(500, 'z'));
    cut.contentLength = 1000;
    server.setReply("/cut", cut);
    const auto body = fetch("/cut");
    ASSERT_FALSE(body.has_value());
    EXPECT_EQ(body.error().kind, InstallError::Kind::system);
}

// The rule for redirects holds for the first address as well: plain http to another machine gives
// an error of kind system.
TEST_F(TarballDownload, AnUnsafeAddressIsNotAsked)
{
    const auto body = await(downloadTarball(QUrl(QStringLiteral("http://example.org/repos/a/b/tarball"))));
    ASSERT_FALSE(body.has_value());
    EXPECT_EQ(body.error().kind, InstallError::Kind::system);
}

}  // namespace
}  // namespace quenmar::test
