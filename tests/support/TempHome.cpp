/*
 * Builds a home folder tree under the system's temporary folder and redirects the environment
 * variables to it. Each variable's earlier value is kept on its first change, and the destructor
 * restores them all before it deletes the tree.
 */
#include "support/TempHome.h"

#include <cstdlib>
#include <stdexcept>

namespace quenmar::test {

TempHome::TempHome()
{
    // mkdtemp replaces the Xs in place, so the string holds the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "quenmar-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    // Has to come before the folders below, which are derived from it.
    m_root = pattern;
    for (const auto& folder : {home(), dataHome(), configHome(), cacheHome(), home() / ".local/state",
                               m_root / "runtime"})
        std::filesystem::create_directories(folder);
    // The XDG rules ask for a runtime folder that its owner alone can enter.
    std::filesystem::permissions(m_root / "runtime", std::filesystem::perms::owner_all);
    setVariable("HOME", home());
    setVariable("XDG_DATA_HOME", dataHome());
    setVariable("XDG_CONFIG_HOME", configHome());
    setVariable("XDG_CACHE_HOME", cacheHome());
    setVariable("XDG_STATE_HOME", home() / ".local/state");
    setVariable("XDG_RUNTIME_DIR", m_root / "runtime");
}

TempHome::~TempHome()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    // Errors are dropped because a destructor must not throw. The walk reaches a folder before it
    // descends, so the added rights already count when it goes in; nofollow leaves the targets of
    // links alone.
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(m_root, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add |
                                         std::filesystem::perm_options::nofollow,
                                     ignored);
    std::filesystem::remove_all(m_root, ignored);
}

void TempHome::setVariable(const char* name, const std::string& value)
{
    // A second change must not overwrite the original value; nullopt records that the variable was
    // unset.
    if (!m_saved.contains(name)) {
        const char* old = std::getenv(name);
        m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name, value.c_str(), 1);
}

}  // namespace quenmar::test
