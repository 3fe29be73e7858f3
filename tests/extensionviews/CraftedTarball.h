#pragma once

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

namespace quenmar::test {

// One member of an archive made by hand, for what `git archive` never writes.
struct CraftedMember {
    enum class Type { file, folder, symlink, hardlink, fifo };
    std::string name;
    Type type = Type::file;
    std::string content;      // a file's bytes
    std::string target;       // where a link points
    std::int64_t zeros = 0;   // a file of this many zero bytes instead of `content`
    int mode = 0644;
    int owner = 0;
};

// A gzip-compressed tar archive of the members in order.
QByteArray craftedTarball(const std::vector<CraftedMember>& members);

}  // namespace quenmar::test
