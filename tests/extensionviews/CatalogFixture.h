#pragma once

#include "extensionviews/GitHubExtensions.h"
#include "model/SettingsDefaults.h"
#include "support/GitHubStandIn.h"
#include "support/HttpTestServer.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quenmar::test {

// A temporary home with its own settings and temporary folder, and a local
// server standing in for GitHub's REST API: it answers searches as scripted
// and redirects each repository's tarball request to the archive that
// `git archive` made of a local repository, as GitHub's API does.
class CatalogFixture : public ::testing::Test {
public:
    // A minimal extension manifest with this name.
    static std::string manifest(const std::string& name);

protected:
    CatalogFixture();
    ~CatalogFixture() override;

    // A commit of `files` in a fresh local repository, as GitHub serves it.
    QByteArray gitTarball(const std::string& owner, const std::string& repo, const RepoFiles& files);
    // Makes the server serve `files` as the tarball of owner/repo.
    void publish(const std::string& owner, const std::string& repo, const RepoFiles& files);
    // A scripted answer of the stand-in server.
    static HttpTestServer::Reply reply(int status, const QByteArray& body,
                                       QList<std::pair<QByteArray, QByteArray>> headers = {});
    static RemoteExtension hit(const QString& owner, const QString& repo);
    GitHubExtensions::Outcome<GitHubExtensions::Installed> install(const RemoteExtension& remote,
                                                                     const GitHubExtensions::Origins& origins = {});
    GitHubExtensions::Outcome<GitHubExtensions::Installed> installTarball(
        const QByteArray& tarball, const GitHubExtensions::Origins& origins = {},
        const GitHubExtensions::Tools& tools = {});

    // Every path below `folder` with its kind and content, to compare before and after.
    static std::map<std::string, std::string> snapshot(const std::filesystem::path& folder);
    // Installation folders left in the temporary folder.
    std::vector<std::string> leftovers() const;

    QString extensionsFolder() const { return QString::fromStdString(extensions.string()); }

    TempHome home;
    std::unique_ptr<SettingsDefaults> settings;
    std::optional<SettingsDefaults::Redirect> redirect;
    std::filesystem::path temporary;
    std::filesystem::path extensions;
    HttpTestServer server;
    GitHubStandIn github{server, home.root() / "repos"};

private:
    std::optional<std::string> m_savedTemporary;
};

}  // namespace quenmar::test
