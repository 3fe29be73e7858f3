/*
 * Works out which profile this process uses and where its data and settings lie. The name comes
 * from the command line or the environment and is fixed once in Profile::current(); the data
 * folder, suite name and settings file all follow from that name and, for a temporary profile,
 * from the pid. Temporary profiles are removed by their own process, or by a later sweep that
 * reads the pid back out of the file and folder names, so building and parsing those names must
 * stay in step.
 */
#include "core/Profile.h"

#include "core/FileText.h"
#include "core/PrivateFolder.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace quenmar {

namespace fs = std::filesystem;

namespace {

fs::path homeFolder()
{
    // An empty HOME counts as unset, and the user database is asked next.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback below the home folder.
fs::path xdgFolder(const char* variable, const char* fallback)
{
    if (const char* value = std::getenv(variable); value && *value == '/')
        return value;
    return homeFolder() / fallback;
}

// A process id as written in a folder or file name: decimal, positive,
// nothing else around it. Zero and negative values would address process
// groups when signalled.
std::optional<int> parsePid(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so "12x" gives 12 with the end
    // before the x and is refused here. A number too large for int is reported as an error.
    if (error != std::errc() || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

// Signal 0 delivers nothing and only tests whether the process exists. EPERM means it runs under
// another user, so only ESRCH counts as ended. A pid taken over by an unrelated process also
// counts as alive, which keeps the leftovers for now.
bool processHasEnded(int pid)
{
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// The kernel ends each argument with a NUL, so "quenmar\0--profile\0work\0" gives three words, the
// program path first. An empty argument stays as an empty word, and an unreadable file gives an
// empty list.
std::vector<std::string> ownArguments()
{
    const std::string raw = readFileText("/proc/self/cmdline").value_or(std::string());
    std::vector<std::string> arguments;
    std::string::size_type start = 0;
    while (start < raw.size()) {
        const auto end = raw.find('\0', start);
        arguments.push_back(raw.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return arguments;
}

}  // namespace

// Trims spaces and tabs at both ends, then refuses the whole name on one foreign character: " work
// " becomes "work", while "a/b" and "my work" give nothing. The name becomes part of a path, so a
// slash must not get through.
std::optional<std::string> validProfileName(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    const auto last = text.find_last_not_of(" \t");
    const std::string_view name = text.substr(first, last - first + 1);
    for (const char c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                             c == '.' || c == '_' || c == '-';
        if (!allowed)
            return std::nullopt;
    }
    // "." and ".." would make profiles/<name> the profiles folder itself or
    // the default profile's folder.
    if (name == "." || name == "..")
        return std::nullopt;
    return std::string(name);
}

Profile::Profile(std::optional<std::string> name, int pid) : m_name(std::move(name)), m_pid(pid) {}

std::optional<std::string> Profile::nameFromLaunch(std::span<const std::string> arguments,
                                                   const char* environmentValue)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != "--profile")
            continue;
        // The first --profile decides: if its value is invalid the result is nothing, and the
        // environment is not asked. Only a --profile with no word after it falls through to the
        // environment.
        if (i + 1 < arguments.size())
            return validProfileName(arguments[i + 1]);
        break;
    }
    if (environmentValue)
        return validProfileName(environmentValue);
    return std::nullopt;
}

fs::path Profile::defaultDataFolder()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share") / folderName;
}

fs::path Profile::settingsFolder()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config") / folderName;
}

fs::path Profile::domainFile(std::string_view domain)
{
    return settingsFolder() / (std::string(domain) + std::string(domainSuffix));
}

fs::path Profile::temporaryFolder()
{
    std::error_code error;
    fs::path folder = fs::temp_directory_path(error);
    return error ? fs::path("/tmp") : folder;
}

fs::path Profile::dataFolder() const
{
    if (!m_name)
        return defaultDataFolder();
    // The pid in the name keeps temporary profiles of processes running side by side apart.
    if (isTemporary())
        return temporaryFolder() / (std::string(temporaryFolderPrefix) + std::to_string(m_pid));
    return defaultDataFolder() / "profiles" / *m_name;
}

std::optional<std::string> Profile::defaultsSuiteName() const
{
    if (!m_name)
        return std::nullopt;
    // cleanUpStaleTemporaryProfiles looks for this "tmp-" and the pid after it; change both
    // together.
    if (isTemporary())
        return std::string(suitePrefix) + "tmp-" + std::to_string(m_pid);
    return std::string(suitePrefix) + *m_name;
}

fs::path Profile::settingsFile() const
{
    return domainFile(defaultsSuiteName().value_or(std::string(standardDomain)));
}

Result<fs::path> Profile::createDataFolder() const
{
    const fs::path folder = dataFolder();
    if (!isTemporary()) {
        // The folder holds the control socket and the session lists: only
        // its owner may enter a folder we create.
        (void)createPrivateFolders(folder);
        return folder;
    }
    // mkdir either makes a new folder or fails, even on a link, so success proves that nobody
    // prepared the folder beforehand.
    if (mkdir(folder.c_str(), 0700) == 0)
        return folder;
    struct stat info {};
    // An existing folder is accepted only if it is a real folder, belongs to this user and is
    // closed to all others. lstat looks at a link itself, so a link fails the test even when its
    // target would pass.
    if (errno == EEXIST && lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == geteuid() && (info.st_mode & 077) == 0)
        return folder;
    return failure("Der temporäre Profilordner " + folder.string() +
                   " lässt sich nicht sicher anlegen: er existiert schon und gehört jemand anderem, ist ein "
                   "Link oder ist für andere offen.");
}

void Profile::removeTemporary() const
{
    // Without this check the lines below would delete the settings and all data of a lasting
    // profile.
    if (!isTemporary())
        return;
    std::error_code ignored;
    fs::remove(settingsFile(), ignored);
    const fs::path folder = dataFolder();
    struct stat info {};
    // Only a folder this process may have made: never a link, never someone else's.
    if (lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid())
        fs::remove_all(folder, ignored);
}

void Profile::cleanUpStaleTemporaryProfiles(int ownPid)
{
    std::error_code error;
    const std::string suiteStart = std::string(suitePrefix) + "tmp-";
    for (auto it = fs::directory_iterator(settingsFolder(), error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(suiteStart) || !name.ends_with(domainSuffix))
            continue;
        // What remains between prefix and suffix must be a pure number; a name with anything else
        // there is not one of these files and is left alone.
        const auto pid = parsePid(std::string_view(name).substr(
            suiteStart.size(), name.size() - suiteStart.size() - domainSuffix.size()));
        if (!pid || *pid == ownPid || !processHasEnded(*pid))
            continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);  // removes a link itself, never its target
    }

    // The second sweep does not depend on the first: a missing settings folder ends only the loop
    // above.
    error.clear();
    for (auto it = fs::directory_iterator(temporaryFolder(), error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(temporaryFolderPrefix))
            continue;
        const auto pid = parsePid(std::string_view(name).substr(temporaryFolderPrefix.size()));
        if (!pid || *pid == ownPid || !processHasEnded(*pid))
            continue;
        struct stat info {};
        // The shared temporary folder: a link or another user's folder with
        // that name is not ours to delete.
        if (lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
            continue;
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

const Profile& Profile::current()
{
    // Set up once, on first use, so later changes to the environment have no effect and every
    // caller sees the same profile.
    static const Profile profile = [] {
        const std::vector<std::string> arguments = ownArguments();
        return Profile(nameFromLaunch(arguments, std::getenv("QUENMAR_PROFILE")), static_cast<int>(getpid()));
    }();
    return profile;
}

const Result<fs::path>& Profile::currentDataFolder()
{
    // The folder is created on the first call only. A failure is kept as well, so later calls
    // return the same error without another try.
    static const Result<fs::path> folder = current().createDataFolder();
    return folder;
}

std::optional<std::string> launchProfileName()
{
    return Profile::current().name();
}

const fs::path& profileDataFolder()
{
    // Asks for the folder to be created before handing out its path. The result is dropped here; a
    // caller that must know about a failure asks currentDataFolder, which still holds it.
    static const fs::path folder = [] {
        (void)Profile::currentDataFolder();
        return Profile::current().dataFolder();
    }();
    return folder;
}

std::optional<std::string> profileDefaultsSuiteName()
{
    return Profile::current().defaultsSuiteName();
}

void cleanUpStaleTemporaryProfiles()
{
    Profile::cleanUpStaleTemporaryProfiles(static_cast<int>(getpid()));
}

void removeTemporaryProfile()
{
    Profile::current().removeTemporary();
}

}  // namespace quenmar
