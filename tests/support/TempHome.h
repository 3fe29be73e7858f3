#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quenmar::test {

// A fresh home folder for one test: HOME and the XDG_* folders point into
// it while the object lives; the old values come back and the folder goes
// away afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path home() const { return m_root / "home"; }
    std::filesystem::path dataHome() const { return home() / ".local/share"; }
    std::filesystem::path configHome() const { return home() / ".config"; }
    std::filesystem::path cacheHome() const { return home() / ".cache"; }
    // The default profile's data folder.
    std::filesystem::path dataFolder() const { return dataHome() / "de.ostrel.quenmar"; }

private:
    void setVariable(const char* name, const std::string& value);

    std::filesystem::path m_root;
    std::map<std::string, std::optional<std::string>> m_saved;
};

}  // namespace quenmar::test
