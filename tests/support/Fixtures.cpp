/*
 * Provides file helpers and generated input for the tests. Failures to read or write surface as
 * exceptions, so a test does not go on with missing data; fixture() inherits this from readFile().
 * The two folders come from macros that the build must define.
 */
#include "support/Fixtures.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace quenmar::test {

void writeFile(const std::filesystem::path& path, const std::string& content)
{
    // A bare file name has no parent, so there is no folder to create.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string fixture(const std::string& name)
{
    return readFile(std::filesystem::path(QUENMAR_FIXTURE_DIR) / name);
}

// Writes each index as four base-36 digits, so names stay distinct up to a count of 1,679,616 (36
// to the fourth); a larger count would index past the digits. Index 37 becomes "0011".
std::string sshHostLines(int count)
{
    static constexpr std::string_view digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string lines;
    lines.reserve(static_cast<std::size_t>(count) * 5 + 8 * static_cast<std::size_t>(count / 100 + 1));
    for (int i = 0; i < count; ++i) {
        lines += i % 100 == 0 ? (i == 0 ? "Host" : "\nHost") : "";
        lines += ' ';
        // The remainder must be taken before the place shrinks, since it removes the digit just
        // written.
        for (int place = 36 * 36 * 36, rest = i; place > 0; rest %= place, place /= 36)
            lines += digits[static_cast<std::size_t>(rest / place)];
    }
    return lines + "\n";
}

std::filesystem::path binaryFolder()
{
    return QUENMAR_BINARY_DIR;
}

}  // namespace quenmar::test
