#include "support/Fixtures.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quenmar::test {

void writeFile(const std::filesystem::path& path, const std::string& content)
{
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

std::filesystem::path binaryFolder()
{
    return QUENMAR_BINARY_DIR;
}

}  // namespace quenmar::test
