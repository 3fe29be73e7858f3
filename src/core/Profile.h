#pragma once

#include "core/Error.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quenmar {

// The profile one process runs under: its name, its data folder and the
// settings domain it reads. A process settles its profile once
// (`Profile::current`); other values of this type serve tools and tests that
// look at another process's profile.
class Profile {
public:
    static constexpr std::string_view folderName = "de.ostrel.quenmar";
    static constexpr std::string_view standardDomain = "de.ostrel.quenmar";
    static constexpr std::string_view suitePrefix = "de.ostrel.quenmar.profile.";
    static constexpr std::string_view temporaryName = "tmp";
    static constexpr std::string_view temporaryFolderPrefix = "quenmar-tmp-";
    static constexpr std::string_view domainSuffix = ".json";

    Profile(std::optional<std::string> name, int pid);

    // The name chosen at launch: the first "--profile" with a value after
    // it decides (an invalid value selects the default profile); without
    // one, QUENMAR_PROFILE. `arguments` include the program path.
    static std::optional<std::string> nameFromLaunch(std::span<const std::string> arguments,
                                                     const char* environmentValue);

    const std::optional<std::string>& name() const { return m_name; }
    int pid() const { return m_pid; }
    bool isTemporary() const { return m_name && *m_name == temporaryName; }

    std::filesystem::path dataFolder() const;
    // The settings domain; nothing for the default profile.
    std::optional<std::string> defaultsSuiteName() const;
    // The file holding this profile's settings.
    std::filesystem::path settingsFile() const;

    // Creates the data folder. The temporary profile's folder sits in the
    // shared temporary folder under a name anyone can predict, so it is made
    // 0700 and an existing one is used only when it is a real folder of this
    // user that nobody else can enter.
    Result<std::filesystem::path> createDataFolder() const;

    // For the temporary profile only: deletes its settings file and data folder.
    void removeTemporary() const;

    // $XDG_DATA_HOME/de.ostrel.quenmar, the default profile's data folder.
    static std::filesystem::path defaultDataFolder();
    // $XDG_CONFIG_HOME/de.ostrel.quenmar, where every settings domain lives.
    static std::filesystem::path settingsFolder();
    static std::filesystem::path domainFile(std::string_view domain);
    static std::filesystem::path temporaryFolder();

    // Removes the settings files and data folders of temporary profiles whose
    // process has ended. Links are never followed, and folders of other users
    // are left alone.
    static void cleanUpStaleTemporaryProfiles(int ownPid);

    // This process's profile, settled on first use from /proc/self/cmdline
    // and the environment.
    static const Profile& current();
    // The outcome of creating the current profile's data folder (once).
    static const Result<std::filesystem::path>& currentDataFolder();

private:
    std::optional<std::string> m_name;
    int m_pid;
};

// The trimmed name when it is a usable profile name, else nothing.
std::optional<std::string> validProfileName(std::string_view text);

std::optional<std::string> launchProfileName();
// The data folder of this process's profile, created on first use; see
// `Profile::currentDataFolder` for whether that worked.
const std::filesystem::path& profileDataFolder();
std::optional<std::string> profileDefaultsSuiteName();
void cleanUpStaleTemporaryProfiles();
void removeTemporaryProfile();

}  // namespace quenmar
