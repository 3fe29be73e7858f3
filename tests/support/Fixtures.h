#pragma once

#include <filesystem>
#include <string>

namespace quenmar::test {

// Writes `content` to `path`, creating missing folders.
void writeFile(const std::filesystem::path& path, const std::string& content);
std::string readFile(const std::filesystem::path& path);
// A file of tests/fixtures, by its path below that folder.
std::string fixture(const std::string& name);

// The folder holding the built executable and application library.
std::filesystem::path binaryFolder();

}  // namespace quenmar::test
