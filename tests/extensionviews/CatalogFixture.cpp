#include "CatalogFixture.h"

#include "support/AwaitFuture.h"
#include "support/ChildRun.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>

namespace quenmar::test {

namespace fs = std::filesystem;

namespace {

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

CatalogFixture::CatalogFixture()
{
    settings = std::make_unique<SettingsDefaults>(QString::fromStdString((home.configHome() / "test.json").string()));
    redirect.emplace(*settings);
    settings->setValue(QString::fromLatin1(GitHubExtensions::catalogAPIKey), server.baseUrl() + u'/');
    temporary = home.root() / "tmp";
    extensions = home.configHome() / "quenmar/extensions";
    fs::create_directories(temporary);
    if (const char* old = std::getenv("TMPDIR"))
        m_savedTemporary = old;
    setenv("TMPDIR", temporary.c_str(), 1);
}

CatalogFixture::~CatalogFixture()
{
    if (m_savedTemporary)
        setenv("TMPDIR", m_savedTemporary->c_str(), 1);
    else
        unsetenv("TMPDIR");
}

QByteArray CatalogFixture::gitTarball(const std::string& owner, const std::string& repo, const RepoFiles& files)
{
    const fs::path folder = home.root() / "repos" / std::to_string(++m_repositories);
    fs::create_directories(folder);
    runGit(folder, {"init", "-q"});
    for (const auto& [path, content] : files) {
        const fs::path file = folder / path;
        fs::create_directories(file.parent_path());
        if (content.starts_with("->"))
            fs::create_symlink(content.substr(2), file);
        else
            writeFile(file, content);
    }
    runGit(folder, {"add", "-A"});
    runGit(folder, {"commit", "-q", "--allow-empty", "-m", "files"});
    std::string sha = runGit(folder, {"rev-parse", "--short=7", "HEAD"});
    sha.erase(sha.find_last_not_of(" \n") + 1);
    const fs::path archive = folder.parent_path() / (std::to_string(m_repositories) + ".tar.gz");
    runGit(folder, {"archive", "--format=tar.gz", "--prefix=" + owner + "-" + repo + "-" + sha + "/", "-o",
                    archive.string(), "HEAD"});
    const std::string bytes = readFile(archive);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void CatalogFixture::publish(const std::string& owner, const std::string& repo, const RepoFiles& files)
{
    const QByteArray tarball = gitTarball(owner, repo, files);
    const QByteArray archivePath = QByteArray("/codeload/") + owner.c_str() + '/' + repo.c_str() + "/tar.gz/" +
                                   QByteArray::number(m_repositories);
    server.setReply(archivePath, reply(200, tarball, {{"Content-Type", "application/x-gzip"}}));
    server.setReply(QByteArray("/repos/") + owner.c_str() + '/' + repo.c_str() + "/tarball",
                    reply(302, {}, {{"Location", server.baseUrl().toUtf8() + archivePath}}));
}

HttpTestServer::Reply CatalogFixture::reply(int status, const QByteArray& body,
                                            QList<std::pair<QByteArray, QByteArray>> headers)
{
    HttpTestServer::Reply answer;
    answer.status = status;
    answer.body = body;
    answer.headers = std::move(headers);
    return answer;
}

RemoteExtension CatalogFixture::hit(const QString& owner, const QString& repo)
{
    return RemoteExtension{owner, repo, {}, 0, QUrl(QStringLiteral("https://github.com/%1/%2").arg(owner, repo))};
}

std::string CatalogFixture::manifest(const std::string& name)
{
    return R"({"name": ")" + name + R"(", "version": "1.0", "apiVersion": 1})";
}

GitHubExtensions::Outcome<GitHubExtensions::Installed> CatalogFixture::install(const RemoteExtension& remote,
                                                                                 const GitHubExtensions::Origins& origins)
{
    return await(GitHubExtensions::install(remote, extensionsFolder(), origins), std::chrono::seconds(120));
}

GitHubExtensions::Outcome<GitHubExtensions::Installed> CatalogFixture::installTarball(
    const QByteArray& tarball, const GitHubExtensions::Origins& origins, const GitHubExtensions::Tools& tools)
{
    return GitHubExtensions::installTarball(tarball, hit(QStringLiteral("alice"), QStringLiteral("timer")),
                                            extensionsFolder(), origins, tools);
}

std::map<std::string, std::string> CatalogFixture::snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const std::string name = fs::relative(it->path(), folder).string();
        if (it->is_symlink())
            entries[name] = "link " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            entries[name] = "folder";
        else
            entries[name] = readFile(it->path());
    }
    return entries;
}

std::vector<std::string> CatalogFixture::leftovers() const
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(QFile::encodeName(QDir::tempPath()).toStdString()))) {
        if (entry.path().filename().string().starts_with("quenmar-install-"))
            names.push_back(entry.path().filename().string());
    }
    return names;
}

}  // namespace quenmar::test
