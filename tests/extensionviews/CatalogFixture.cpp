/*
 * Gives each catalogue test surroundings of its own: settings in a file under a temporary home,
 * the catalogue address pointing at a local server, and a temporary folder inside that home. Tests
 * publish files as a repository, install them through the real functions, and compare the folders
 * with snapshot and leftovers. The constructor changes TMPDIR for the whole process and the
 * destructor puts it back.
 */
#include "CatalogFixture.h"

#include "support/AwaitFuture.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>

namespace quenmar::test {

namespace fs = std::filesystem;

CatalogFixture::CatalogFixture()
{
    settings = std::make_unique<SettingsDefaults>(QString::fromStdString((home.configHome() / "test.json").string()));
    // Refers to the settings object, so it is declared after it in the class and thus destroyed
    // before it.
    redirect.emplace(*settings);
    settings->setValue(QString::fromLatin1(GitHubExtensions::catalogAPIKey), server.baseUrl() + u'/');
    // On disk before a test looks at what the home folder holds.
    settings->flush();
    temporary = home.root() / "tmp";
    extensions = home.configHome() / "quenmar/extensions";
    fs::create_directories(temporary);
    // An unset TMPDIR leaves the saved value empty, which the destructor tells apart from one that
    // was set to an empty string.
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
    return github.gitTarball(owner, repo, files);
}

void CatalogFixture::publish(const std::string& owner, const std::string& repo, const RepoFiles& files)
{
    github.publish(owner, repo, files);
}

HttpTestServer::Reply CatalogFixture::reply(int status, const QByteArray& body,
                                            QList<std::pair<QByteArray, QByteArray>> headers)
{
    return GitHubStandIn::reply(status, body, std::move(headers));
}

// Description and star count stay empty and 0; the page address is built from owner and repo.
RemoteExtension CatalogFixture::hit(const QString& owner, const QString& repo)
{
    return RemoteExtension{owner, repo, {}, 0, QUrl(QStringLiteral("https://github.com/%1/%2").arg(owner, repo))};
}

// The name goes into the JSON as it is, so it must not contain quotes or backslashes.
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
    // The archive is installed as if it came from alice/timer, whatever it contains.
    return GitHubExtensions::installTarball(tarball, hit(QStringLiteral("alice"), QStringLiteral("timer")),
                                            extensionsFolder(), origins, tools);
}

std::map<std::string, std::string> CatalogFixture::snapshot(const fs::path& folder)
{
    // Sorted by path, so two snapshots compare equal whatever order the file system lists entries
    // in. A folder that does not exist gives an empty map.
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const std::string name = fs::relative(it->path(), folder).string();
        // Links are tested first because is_directory follows them and would record a link to a
        // folder as a folder.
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
    // Qt takes its temporary path from TMPDIR, so this lists the fixture's own folder and not that
    // of the machine.
    for (const auto& entry : fs::directory_iterator(fs::path(QFile::encodeName(QDir::tempPath()).toStdString()))) {
        if (entry.path().filename().string().starts_with("quenmar-install-"))
            names.push_back(entry.path().filename().string());
    }
    return names;
}

}  // namespace quenmar::test
