#pragma once

#include <filesystem>
#include <string>

namespace quenmar::test {

// Writes `content` to `path`, creating missing folders.
void writeFile(const std::filesystem::path& path, const std::string& content);
std::string readFile(const std::filesystem::path& path);
// A file of tests/fixtures, by its path below that folder.
std::string fixture(const std::string& name);

// Host lines of an ssh client configuration declaring `count` different
// hosts of four letters or digits, a hundred to a line: 185,600 of them
// stay just under 1 MiB.
std::string sshHostLines(int count);

// The folder holding the built executable and application library.
std::filesystem::path binaryFolder();

}  // namespace quenmar::test
