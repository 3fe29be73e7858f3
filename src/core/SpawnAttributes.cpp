/*
 * Fills the attributes on construction and releases them on destruction, so the object must
 * outlive its pointer's use.
 */
#include "core/SpawnAttributes.h"

#include <csignal>

namespace quenmar {

SpawnAttributes::SpawnAttributes(short extraFlags)
{
    posix_spawnattr_init(&m_attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&m_attributes, &all);
    posix_spawnattr_setsigmask(&m_attributes, &none);
    // Without these flags posix_spawn ignores both signal sets.
    posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | extraFlags);
}

SpawnAttributes::~SpawnAttributes()
{
    posix_spawnattr_destroy(&m_attributes);
}

}  // namespace quenmar
