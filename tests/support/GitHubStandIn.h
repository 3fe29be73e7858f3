#pragma once

#include "support/HttpTestServer.h"

#include <QByteArray>

#include <filesystem>
#include <map>
#include <string>

namespace quenmar::test {

// Files of a repository: path → content; a content starting with "->" makes
// a symbolic link to the rest.
using RepoFiles = std::map<std::string, std::string>;

// GitHub's REST API as a local server: it redirects each repository's
// tarball request to the archive that `git archive` made of a local
// repository, as GitHub does. Searches are scripted on the server itself.
class GitHubStandIn {
public:
    // Repositories are made in `folder`.
    GitHubStandIn(HttpTestServer& server, std::filesystem::path folder);

    // A commit of `files` in a fresh local repository, as GitHub serves it.
    QByteArray gitTarball(const std::string& owner, const std::string& repo, const RepoFiles& files);
    // Makes the server serve `files` as the tarball of owner/repo.
    void publish(const std::string& owner, const std::string& repo, const RepoFiles& files);
    static HttpTestServer::Reply reply(int status, const QByteArray& body,
                                       QList<std::pair<QByteArray, QByteArray>> headers = {});
    // A search answer listing owner/repo as one hit with the extensions' topic.
    static QByteArray searchAnswer(const std::string& owner, const std::string& repo, const std::string& description);

private:
    HttpTestServer& m_server;
    std::filesystem::path m_folder;
    int m_repositories = 0;
};

}  // namespace quenmar::test
