/*
 * Builds real git repositories from file maps and scripts an HTTP test server to hand out their
 * archives. publish() goes through gitTarball(), which commits the files and packs them, then
 * registers two replies: the archive itself and a redirect to it. A running counter shared by both
 * names the folders, archives and download paths.
 */
#include "GitHubStandIn.h"

#include "support/ChildRun.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <utility>

namespace quenmar::test {

namespace fs = std::filesystem;

namespace {

// The -c options stand before the subcommand, as git requires, and supply the identity a commit
// needs, so the machine's own settings for these keys do not matter. A non-zero exit is recorded
// as a test failure without stopping, and the output is returned all the same.
std::string runGit(const fs::path& folder, std::vector<std::string> words)
{
    std::vector<std::string> argv{"/usr/bin/git", "-C", folder.string(), "-c", "user.name=Test", "-c", "user.email=test@example.org",
                                  "-c", "init.defaultBranch=main", "-c", "core.autocrlf=false"};
    argv.insert(argv.end(), words.begin(), words.end());
    const ChildResult result = runChild(argv, std::chrono::seconds(60));
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    return result.output;
}

}  // namespace

GitHubStandIn::GitHubStandIn(HttpTestServer& server, fs::path folder) : m_server(server), m_folder(std::move(folder)) {}

QByteArray GitHubStandIn::gitTarball(const std::string& owner, const std::string& repo, const RepoFiles& files)
{
    // Counting up first gives each call a folder of its own: "1", then "2".
    const fs::path folder = m_folder / std::to_string(++m_repositories);
    fs::create_directories(folder);
    runGit(folder, {"init", "-q"});
    for (const auto& [path, content] : files) {
        const fs::path file = folder / path;
        fs::create_directories(file.parent_path());
        // A content of "->docs/a.md" creates a link whose target is "docs/a.md", resolved from the
        // link's own folder.
        if (content.starts_with("->"))
            fs::create_symlink(content.substr(2), file);
        else
            writeFile(file, content);
    }
    runGit(folder, {"add", "-A"});
    // An empty file map still needs a commit, because rev-parse and archive below both read HEAD.
    runGit(folder, {"commit", "-q", "--allow-empty", "-m", "files"});
    std::string sha = runGit(folder, {"rev-parse", "--short=7", "HEAD"});
    // Cuts the newline git prints, which would otherwise end up in the archive's folder name.
    sha.erase(sha.find_last_not_of(" \n") + 1);
    // The archive lies beside the repository folder, not inside its work tree.
    const fs::path archive = folder.parent_path() / (std::to_string(m_repositories) + ".tar.gz");
    runGit(folder, {"archive", "--format=tar.gz", "--prefix=" + owner + "-" + repo + "-" + sha + "/", "-o",
                    archive.string(), "HEAD"});
    const std::string bytes = readFile(archive);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void GitHubStandIn::publish(const std::string& owner, const std::string& repo, const RepoFiles& files)
{
    const QByteArray tarball = gitTarball(owner, repo, files);
    // The counter is read after gitTarball() has raised it, so the path carries this archive's
    // number. Publishing the same repository again replaces the redirect, while the earlier
    // archive keeps its own path.
    const QByteArray archivePath = QByteArray("/codeload/") + owner.c_str() + '/' + repo.c_str() + "/tar.gz/" +
                                   QByteArray::number(m_repositories);
    m_server.setReply(archivePath, reply(200, tarball, {{"Content-Type", "application/x-gzip"}}));
    m_server.setReply(QByteArray("/repos/") + owner.c_str() + '/' + repo.c_str() + "/tarball",
                      reply(302, {}, {{"Location", m_server.baseUrl().toUtf8() + archivePath}}));
}

HttpTestServer::Reply GitHubStandIn::reply(int status, const QByteArray& body,
                                           QList<std::pair<QByteArray, QByteArray>> headers)
{
    HttpTestServer::Reply answer;
    answer.status = status;
    answer.body = body;
    answer.headers = std::move(headers);
    return answer;
}

// The arguments are pasted into the JSON unescaped, so they must not contain quotes, backslashes
// or control characters.
QByteArray GitHubStandIn::searchAnswer(const std::string& owner, const std::string& repo, const std::string& description)
{
    return QByteArray::fromStdString(R"({"total_count": 1, "items": [{"name": ")" + repo +
                                     R"(", "html_url": "https://github.com/)" + owner + "/" + repo +
                                     R"(", "description": ")" + description +
                                     R"(", "stargazers_count": 3, "owner": {"login": ")" + owner +
                                     R"(", "id": 1}, "topics": ["quenmar-extension"]}]})");
}

}  // namespace quenmar::test
