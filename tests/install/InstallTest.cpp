// The build installed into a temporary prefix and run from there, the way a
// user installing to ~/.local runs it from the launcher.
#include "core/CommandLineClient.h"
#include "core/QuitMarker.h"
#include "platform/LauncherBadge.h"

#include "support/BackgroundProcess.h"
#include "support/ChildRun.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"
#include "support/VirtualDisplay.h"

#include <QColor>
#include <QImage>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>


#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quenmar::test::runChild;

namespace {

constexpr const char* entryFile = "de.ostrel.quenmar.desktop";
constexpr const char* iconName = "de.ostrel.quenmar";
constexpr std::array<int, 6> iconSizes{16, 32, 48, 64, 128, 256};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The desktop entry's keys of its main group.
std::map<std::string, std::string> entryKeys(const std::string& text)
{
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string line;
    bool mainGroup = false;
    while (std::getline(lines, line)) {
        if (line.starts_with("["))
            mainGroup = line == "[Desktop Entry]";
        else if (const auto equals = line.find('='); mainGroup && equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

class InstalledTree : public ::testing::Test {
protected:
    // Installs into one folder and moves the tree to another, so nothing in
    // it may depend on where it was installed. Every install rule is in the
    // default component; naming it keeps the user's own install_manifest.txt
    // in the build folder untouched.
    void SetUp() override
    {
        const fs::path stage = m_home.root() / "stage";
        const auto result = runChild({QUENMAR_CMAKE_COMMAND, "--install", QUENMAR_BUILD_DIR, "--prefix",
                                      stage.string(), "--component", "Unspecified"},
                                     180s);
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        m_prefix = m_home.root() / "moved";
        fs::rename(stage, m_prefix);
    }

    fs::path executable() const { return m_prefix / QUENMAR_INSTALL_BINDIR / "quenmar"; }
    fs::path entry() const { return m_prefix / QUENMAR_INSTALL_DATADIR / "applications" / entryFile; }
    fs::path icon(int size) const
    {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        return m_prefix / QUENMAR_INSTALL_DATADIR / "icons/hicolor" / folder / "apps" / (std::string(iconName) + ".png");
    }

    std::vector<std::string> installedFiles() const
    {
        std::vector<std::string> files;
        for (const auto& item : fs::recursive_directory_iterator(m_prefix))
            if (!item.is_directory())
                files.push_back(fs::relative(item.path(), m_prefix).string());
        std::ranges::sort(files);
        return files;
    }

    // `argv` run in a mount namespace where the build folder is an empty
    // folder, as if it had been moved away; what argv starts stays there.
    std::vector<std::string> withoutBuildTree(const std::vector<std::string>& argv) const
    {
        const fs::path empty = m_home.root() / "empty";
        fs::create_directories(empty);
        std::vector<std::string> wrapped{"/usr/bin/unshare", "--map-root-user", "--mount", "/bin/sh", "-c",
                                         "mount --bind \"$1\" \"$2\" && shift 2 && exec \"$@\"", "sh",
                                         empty.string(), QUENMAR_BUILD_DIR};
        wrapped.insert(wrapped.end(), argv.begin(), argv.end());
        return wrapped;
    }

    bool canHideBuildFolder() const
    {
        const auto probe = runChild(withoutBuildTree({"/bin/true"}), 10s);
        EXPECT_EQ(probe.exitStatus, 0) << "no mount namespace to hide the build folder in: " << probe.output;
        return probe.exitStatus == 0;
    }

    // Starts the installed program as its launcher entry does, without the
    // build folder, and waits until its control socket answers. Ends it
    // with the returned object.
    std::unique_ptr<quenmar::test::BackgroundProcess> startInstalled()
    {
        if (!canHideBuildFolder())
            return nullptr;
        auto application = std::make_unique<quenmar::test::BackgroundProcess>(
            withoutBuildTree({executable().string()}));
        const bool answers = quenmar::test::waitUntil(
            [this] {
                const auto reply = quenmar::sendControlRequest(quenmar::ControlRequest{{"ls"}, "/"}, socket(), 2s);
                return reply && *reply;
            },
            30s);
        EXPECT_TRUE(answers) << "the installed application does not answer on " << socket();
        // The process is the installed program, with the installed library.
        const std::string maps = quenmar::test::readFile("/proc/" + std::to_string(application->pid()) + "/maps");
        EXPECT_TRUE(contains(maps, (m_prefix / QUENMAR_INSTALL_LIBRARY_FOLDER / "libquenmar-app.so").string()))
            << maps;
        EXPECT_FALSE(contains(maps, QUENMAR_BUILD_DIR)) << maps;
        return answers ? std::move(application) : nullptr;
    }

    std::string socket() const { return (m_home.dataFolder() / "quenmar.sock").string(); }

    quenmar::test::TempHome m_home;
    fs::path m_prefix;
};

TEST_F(InstalledTree, PutsTheProgramItsEntryAndIconsInPlaceAndNothingElse)
{
    std::vector<std::string> expected{std::string(QUENMAR_INSTALL_BINDIR) + "/quenmar",
                                      std::string(QUENMAR_INSTALL_LIBRARY_FOLDER) + "/libquenmar-app.so",
                                      std::string(QUENMAR_INSTALL_LIBRARY_FOLDER) + "/libquenmar-exthost.so",
                                      std::string(QUENMAR_INSTALL_DATA_FOLDER) + "/prelude.lua",
                                      std::string(QUENMAR_INSTALL_DATA_FOLDER) + "/dkjson.lua",
                                      fs::relative(entry(), m_prefix).string(),
                                      std::string(QUENMAR_INSTALL_DATADIR) + "/icons/hicolor/scalable/apps/" +
                                          iconName + ".svg"};
    for (const int size : iconSizes)
        expected.push_back(fs::relative(icon(size), m_prefix).string());
    std::ranges::sort(expected);
    EXPECT_EQ(installedFiles(), expected);

    for (const int size : iconSizes) {
        const QImage image(QString::fromStdString(icon(size).string()));
        EXPECT_EQ(image.size(), QSize(size, size)) << size;
        EXPECT_TRUE(image.hasAlphaChannel()) << size;
    }

    const auto validation = runChild({"/usr/bin/desktop-file-validate", entry().string()}, 10s);
    EXPECT_EQ(validation.exitStatus, 0) << validation.output;
    EXPECT_FALSE(contains(validation.output, "error")) << validation.output;
    EXPECT_FALSE(contains(validation.output, "warning")) << validation.output;

    auto keys = entryKeys(quenmar::test::readFile(entry()));
    EXPECT_EQ(keys["Name"], "Quenmar");
    EXPECT_EQ(keys["Exec"], "quenmar");
    EXPECT_EQ(keys["Icon"], iconName);
    EXPECT_EQ(keys["Terminal"], "false");
    EXPECT_EQ(keys["StartupWMClass"], "Quenmar");
    EXPECT_EQ(keys["Categories"], "Development;TerminalEmulator;");
    EXPECT_FALSE(keys["Comment"].empty());
    // The launcher badge names this entry.
    EXPECT_EQ(quenmar::LauncherBadge::applicationUri().toStdString(), std::string("application://") + entryFile);
}

TEST_F(InstalledTree, ClientRunsFromThePrefixWithoutQt)
{
    const auto libraries = runChild({"/usr/bin/ldd", executable().string()}, 10s);
    ASSERT_EQ(libraries.exitStatus, 0) << libraries.output;
    EXPECT_FALSE(contains(libraries.output, "libQt")) << libraries.output;

    const auto help = runChild({executable().string(), "--help"}, 10s);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.output, quenmar::test::fixture("control/help.txt") + "\n");

    // `ls` with no application running and one that has just quit: the
    // client looks for it and declines to start it, loading no Qt on the way.
    fs::create_directories(m_home.dataFolder());
    quenmar::writeQuitMarker(m_home.dataFolder(), std::chrono::system_clock::now());
    ASSERT_TRUE(fs::exists(m_home.dataFolder() / quenmar::QuitMarker::fileName));
    setenv("LD_DEBUG", "files", 1);
    const auto ls = runChild({executable().string(), "ls"}, 10s);
    unsetenv("LD_DEBUG");
    EXPECT_EQ(ls.exitStatus, 1) << ls.output;
    EXPECT_TRUE(contains(ls.output, "Quenmar wurde gerade beendet")) << ls.output;
    EXPECT_TRUE(contains(ls.output, "file=libc.so")) << ls.output;
    EXPECT_FALSE(contains(ls.output, "libQt")) << ls.output;
}

TEST_F(InstalledTree, ApplicationStartsFromThePrefixWithTheBuildFolderGone)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const auto application = startInstalled();
    ASSERT_TRUE(application);

    // The installed client reaches it and prints the application's answer.
    const auto status = runChild({executable().string(), "status", "idle", "-t", "nosuch"}, 30s);
    EXPECT_EQ(status.exitStatus, 1) << status.output;
    EXPECT_TRUE(contains(status.output, "„nosuch“")) << status.output;
    // Until the application lists its sessions it asks the client to wait;
    // from then on the installed client prints the list.
    const auto listing = quenmar::sendControlRequest(quenmar::ControlRequest{{"ls"}, "/"}, socket(), 5s);
    ASSERT_TRUE(listing && *listing);
    if ((*listing)->status != quenmar::ControlResponse::statusStarting) {
        const auto ls = runChild({executable().string(), "ls"}, 30s);
        EXPECT_EQ(ls.exitStatus, 0) << ls.output;
        EXPECT_EQ(ls.output, (*listing)->standardOutput);
    }
}

TEST_F(InstalledTree, ExtensionHostRunsFromThePrefixWithTheBuildFolderGone)
{
    ASSERT_TRUE(canHideBuildFolder());
    const fs::path extension = m_home.root() / "extensions/probe";
    quenmar::test::writeFile(extension / "init.lua", "");
    const nlohmann::json hello = {{"t", "hello"},
                                  {"api", 1},
                                  {"name", "probe"},
                                  {"dir", extension.string()},
                                  {"storageDir", (extension / "storage").string()},
                                  {"config", nlohmann::json::object()},
                                  {"locale", "de"},
                                  {"sessions", nlohmann::json::array()}};
    // The input stays open, so the host answers before it ends; the process
    // group goes with the object.
    quenmar::test::BackgroundProcess::Options options;
    options.captureOutput = true;
    quenmar::test::BackgroundProcess host(
        withoutBuildTree({"/bin/sh", "-c", "{ printf '%s\\n' \"$1\"; sleep 60; } | exec \"$0\" ext-host \"$2\"",
                          executable().string(), hello.dump(), extension.string()}),
        options);
    bool ready = false;
    while (!ready) {
        const auto line = host.readLine(20s);
        if (!line)
            break;
        ready = nlohmann::json::parse(*line, nullptr, false).value("t", "") == "ready";
    }
    EXPECT_TRUE(ready) << "the installed extension host found no library or prelude";
}

// The pixel rows of each size in a window's _NET_WM_ICON: width, height,
// then that many ARGB values, size after size.
std::map<int, std::vector<QRgb>> windowIcons(const std::string& window)
{
    const auto result = runChild({"/usr/bin/xprop", "-len", "16777216", "-id", window, "-f", "_NET_WM_ICON", "32c", " = $0+\n",
                                  "_NET_WM_ICON"},
                                 30s);
    std::map<int, std::vector<QRgb>> icons;
    const auto equals = result.output.find('=');
    if (result.exitStatus != 0 || equals == std::string::npos)
        return icons;
    std::istringstream numbers(result.output.substr(equals + 1));
    std::vector<unsigned long> values;
    for (std::string value; std::getline(numbers, value, ',');)
        values.push_back(std::stoul(value));
    for (std::size_t at = 0; at + 2 <= values.size();) {
        const auto width = values[at];
        const auto count = width * values[at + 1];
        at += 2;
        if (at + count > values.size())
            break;
        icons[static_cast<int>(width)] = std::vector<QRgb>(values.begin() + static_cast<long>(at),
                                                           values.begin() + static_cast<long>(at + count));
        at += count;
    }
    return icons;
}

// The window whose title is "Quenmar", from the tree of the X server's root.
std::string quenmarWindow()
{
    std::string found;
    quenmar::test::waitUntil([&found] {
        const auto tree = runChild({"/usr/bin/xwininfo", "-root", "-tree"}, 10s);
        std::istringstream lines(tree.output);
        for (std::string line; std::getline(lines, line);) {
            if (contains(line, "\"Quenmar\": (\"")) {
                std::istringstream words(line);
                words >> found;
                return true;
            }
        }
        return false;
    });
    return found;
}

TEST_F(InstalledTree, WindowCarriesTheInstalledIconUnderX)
{
    const quenmar::test::VirtualDisplay server("1400x1000x24");
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const auto application = startInstalled();
    ASSERT_TRUE(application);

    const std::string window = quenmarWindow();
    ASSERT_FALSE(window.empty());
    // The launcher matches the window by its class.
    const auto windowClass = runChild({"/usr/bin/xprop", "-id", window, "WM_CLASS"}, 10s);
    EXPECT_TRUE(contains(windowClass.output, ", \"" + entryKeys(quenmar::test::readFile(entry()))["StartupWMClass"] +
                                                 "\"\n"))
        << windowClass.output;

    const auto icons = windowIcons(window);
    for (const int size : iconSizes) {
        SCOPED_TRACE(size);
        const auto shown = icons.find(size);
        ASSERT_NE(shown, icons.end());
        const QImage installed =
            QImage(QString::fromStdString(icon(size).string())).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(shown->second.size(), static_cast<std::size_t>(size * size));
        // Compared premultiplied: the colour of a nearly clear pixel is not
        // kept exactly on its way through the window system.
        int differing = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb a = qPremultiply(installed.pixel(x, y));
                const QRgb b = qPremultiply(shown->second[static_cast<std::size_t>(y * size + x)]);
                if (qAlpha(a) != qAlpha(b) || std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1 ||
                    std::abs(qBlue(a) - qBlue(b)) > 1)
                    ++differing;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
