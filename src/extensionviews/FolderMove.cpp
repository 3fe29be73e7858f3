/*
 * Moves and deletes whole folder trees and turns failures into InstallError values with a
 * localized text. moveFolder tries a rename first and copies the tree when source and target lie
 * on different file systems; removeFolderTree clears a copy that broke off. After a successful
 * copy the source still exists, so the caller has to clear it, as TemporaryFolder does for an
 * installation.
 */
#include "extensionviews/FolderMove.h"

#include "platform/Localized.h"
#include "platform/LocalizedSystemError.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace quenmar {

namespace fs = std::filesystem;

namespace {

fs::path nativePath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

InstallError moveError(const QString& path, const QString& reason)
{
    return fileError("„%1“ ließ sich nicht verschieben: %2", path, reason);
}

}  // namespace

InstallError fileError(const char* what, const QString& path, const QString& reason)
{
    return InstallError{InstallError::Kind::system, localized(what).arg(path, reason)};
}

std::expected<void, InstallError> moveFolder(const QString& source, const QString& target)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    if (std::rename(from.constData(), to.constData()) == 0)
        return {};
    if (errno != EXDEV)
        return std::unexpected(moveError(source, localizedSystemError(errno)));
    std::error_code error;
    // Links are copied as links; following them would pull in whatever they point to.
    fs::copy(nativePath(source), nativePath(target), fs::copy_options::recursive | fs::copy_options::copy_symlinks,
             error);
    if (error) {
        removeFolderTree(target);
        return std::unexpected(moveError(source, localizedSystemError(error)));
    }
    return {};
}

void removeFolderTree(const QString& path)
{
    const fs::path root = nativePath(path);
    std::error_code ignored;
    // A folder unpacked without write permission would keep its contents.
    if (!fs::is_symlink(root, ignored))
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    // The iterator hands out a folder before it descends, so the permission added in the body is
    // in place when increment opens it. Links are skipped because the change would reach their
    // target.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (!it->is_symlink(ignored) && it->is_directory(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root, ignored);
}

}  // namespace quenmar
