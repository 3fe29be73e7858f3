#pragma once

#include <QString>

namespace quenmar {

// The last component of a file path: a trailing slash does not count, the
// root folder gives "/", and an empty path gives "".
QString lastPathComponent(const QString& path);

// The form in which a folder is stored and compared wherever a group is
// found or made: "/home/u/", "/home//u" and "/home/x/../u" are all
// "/home/u". Symbolic links stay as written.
QString normalizedFolder(const QString& path);

// Home itself as "~" and paths below home as "~/…"; any other path (also a
// sibling such as /home/alice beside /home/al) unchanged. A home of "/" or
// "" shortens nothing.
QString abbreviateHome(const QString& path, const QString& home);
// The same against the user's home folder.
QString abbreviateHome(const QString& path);

}  // namespace quenmar
