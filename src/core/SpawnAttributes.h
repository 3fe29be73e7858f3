#pragma once

#include <spawn.h>

namespace quenmar {

// posix_spawn attributes under which a child starts with every signal at its
// default and none blocked, whatever this process ignores or masks. Extra
// flags (such as POSIX_SPAWN_SETSID) are added to those two.
class SpawnAttributes {
public:
    explicit SpawnAttributes(short extraFlags = 0);
    ~SpawnAttributes();
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

}  // namespace quenmar
