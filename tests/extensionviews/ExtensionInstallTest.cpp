/*
 * Runs the installation of extensions from repository archives against a throwaway extensions
 * folder and checks both the returned value and what is left on disk. A test feeds an archive in
 * one of two ways: `publish` followed by `install` goes through the local server and so covers the
 * download, while `installTarball` starts from bytes already in memory. On success the result
 * carries the folder's name and whether it was an update; on failure it carries an error kind.
 * Most tests then compare the disk, since a refused or failed installation has to leave the
 * extensions folder as it was and no working folder behind.
 */
#include "CatalogFixture.h"
#include "CraftedTarball.h"

#include "extensions/ExtensionDiscovery.h"
#include "extensions/ExtensionManifest.h"
#include "support/Fixtures.h"

#include <sys/stat.h>

#include <cstdlib>

namespace quenmar::test {
namespace {

namespace fs = std::filesystem;
using GitHubExtensions::Installed;
using GitHubExtensions::Origins;

// What discovery would say of the installed folder: nothing when it may run.
std::optional<QString> problemOf(const fs::path& folder)
{
    const auto manifest = ExtensionManifest::decode(QByteArray::fromStdString(readFile(folder / "quenmar.json")));
    const auto problem = validateExtension(QString::fromStdString(folder.filename().string()),
                                           QString::fromStdString(folder.string()), manifest);
    return problem ? std::optional(problem->shown()) : std::nullopt;
}

// A small repository whose manifest names the extension `timer`. The version goes into `init.lua`
// alone, so two versions can be told apart by reading that one file. Content beginning with `->`
// makes the entry a symlink to the path after it, which is why the tests read `lib.lua` back with
// `read_symlink` and expect `src/lib.lua`.
RepoFiles timer(const std::string& version = "1")
{
    return {{"quenmar.json", CatalogFixture::manifest("timer")},
            {"init.lua", "-- timer " + version + "\nrequire('lib')\n"},
            {"src/lib.lua", "return {}\n"},
            {"lib.lua", "->src/lib.lua"},
            {"README.md", "Ein Timer\n"}};
}

// Looks at the top level only, which is where a working folder beside the target would stand. The
// folder has to exist, because `directory_iterator` throws otherwise; the callers ask after a
// successful installation.
std::vector<std::string> hiddenEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with('.'))
            names.push_back(entry.path().filename().string());
    }
    return names;
}

using ExtensionInstall = CatalogFixture;

TEST_F(ExtensionInstall, InstallsARepositoryThatPassesValidationAndLeavesNoTemporaryFolder)
{
    publish("alice", "timer-ext", timer());
    const auto installed = install(hit(QStringLiteral("alice"), QStringLiteral("timer-ext")));
    ASSERT_TRUE(installed.has_value()) << installed.error().description().toStdString();
    // The second member is the update flag: false here, because no `timer` folder existed before.
    EXPECT_EQ(*installed, (Installed{QStringLiteral("timer"), false}));

    const fs::path folder = extensions / "timer";
    EXPECT_EQ(readFile(folder / "init.lua"), "-- timer 1\nrequire('lib')\n");
    EXPECT_EQ(fs::read_symlink(folder / "lib.lua"), "src/lib.lua");
    EXPECT_EQ(problemOf(folder), std::nullopt);
    EXPECT_TRUE(leftovers().empty());
    EXPECT_TRUE(hiddenEntries(extensions).empty());

    const auto requests = server.requests("/repos/alice/timer-ext/tarball");
    // Must stop the test when the count differs, as the next lines index into the list. It also
    // shows that one installation asks for the archive once.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].header("Accept"), "application/vnd.github+json");
    EXPECT_EQ(requests[0].header("User-Agent"), "Quenmar");
}

// Each case is installed from a repository named `timer`, so a result of `timer` for an empty,
// numeric, absent or unreadable name shows the fallback to the repository's name. A name that has
// characters but loses them all, such as `...`, is refused instead.
TEST_F(ExtensionInstall, NamesTheFolderAfterTheManifestMadeSafe)
{
    const struct {
        std::string manifest;
        std::optional<QString> folder;  // nothing: refused as `empty`
    } cases[] = {
        {R"({"name": "my ext!"})", QStringLiteral("myext")},
        {R"({"name": ".hidden"})", QStringLiteral("hidden")},
        {R"({"name": "..."})", std::nullopt},
        // The repository's name is only taken when the manifest names nothing.
        {R"({"name": "ÄÖÜ日本"})", std::nullopt},
        {R"({"name": "Über-Uhr_2.0"})", QStringLiteral("ber-Uhr_2.0")},
        {R"({"name": ""})", QStringLiteral("timer")},
        {R"({"name": 42})", QStringLiteral("timer")},
        {R"({"version": "1"})", QStringLiteral("timer")},
        {"not json", QStringLiteral("timer")},
    };
    for (const auto& [manifest, folder] : cases) {
        const auto installed = installTarball(gitTarball("alice", "timer", {{"quenmar.json", manifest}}));
        if (folder) {
            ASSERT_TRUE(installed.has_value()) << manifest << ": " << installed.error().description().toStdString();
            EXPECT_EQ(installed->name, *folder) << manifest;
            EXPECT_TRUE(fs::is_directory(extensions / folder->toStdString())) << manifest;
            // Four of the cases end in the folder `timer`. Without this removal the second of them
            // would meet the first one's folder and, with no origins passed, be refused as
            // `occupied`.
            fs::remove_all(extensions / folder->toStdString());
        } else {
            ASSERT_FALSE(installed.has_value()) << manifest;
            EXPECT_EQ(installed.error().kind, InstallError::Kind::empty) << manifest;
        }
        EXPECT_TRUE(leftovers().empty()) << manifest;
    }
}

// A manifest one level down does not count: the archive holds `sub/quenmar.json`, yet the result
// is the same `empty` error as for a repository that has none.
TEST_F(ExtensionInstall, ARepositoryWithoutManifestIsNoExtension)
{
    const auto installed = installTarball(gitTarball("alice", "timer", {{"init.lua", "-- code\n"},
                                                                        {"sub/quenmar.json", manifest("timer")}}));
    ASSERT_FALSE(installed.has_value());
    EXPECT_EQ(installed.error().kind, InstallError::Kind::empty);
    EXPECT_EQ(installed.error().description(), QStringLiteral("Repo enthält keine Extension (quenmar.json fehlt)"));
    EXPECT_TRUE(leftovers().empty());
    EXPECT_FALSE(fs::exists(extensions / "timer"));
}

TEST_F(ExtensionInstall, ReplacesOnlyACopyFromTheSameRepository)
{
    // Origins map an installed folder's name to the `owner/repository` it came from. The caller
    // supplies them, so this entry is what makes the second installation from alice an update.
    const Origins fromAlice{{QStringLiteral("timer"), QStringLiteral("alice/timer-ext")}};
    publish("alice", "timer-ext", timer("1"));
    ASSERT_TRUE(install(hit(QStringLiteral("alice"), QStringLiteral("timer-ext"))).has_value());

    publish("alice", "timer-ext", timer("2"));
    const auto update = install(hit(QStringLiteral("alice"), QStringLiteral("timer-ext")), fromAlice);
    ASSERT_TRUE(update.has_value()) << update.error().description().toStdString();
    EXPECT_EQ(*update, (Installed{QStringLiteral("timer"), true}));
    EXPECT_EQ(readFile(extensions / "timer/init.lua"), "-- timer 2\nrequire('lib')\n");
    EXPECT_TRUE(hiddenEntries(extensions).empty());

    // Taken after the update, so the comparison further down expects version 2 to survive, not
    // version 1.
    const auto before = snapshot(extensions);
    publish("mallory", "timer", timer("evil"));
    // The manifest again names `timer`, so the target folder is the same, but `mallory/timer`
    // differs from the recorded `alice/timer-ext`. The error carries the folder's name for the
    // message.
    const auto stranger = install(hit(QStringLiteral("mallory"), QStringLiteral("timer")), fromAlice);
    ASSERT_FALSE(stranger.has_value());
    EXPECT_EQ(stranger.error(), (InstallError{InstallError::Kind::occupied, QStringLiteral("timer")}));
    EXPECT_EQ(stranger.error().description(),
              QStringLiteral("Name timer ist schon von einer anderen Extension belegt, erst entfernen"));
    EXPECT_EQ(snapshot(extensions), before);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ExtensionInstall, AFolderMadeByHandIsNeverReplaced)
{
    writeFile(extensions / "timer/init.lua", "-- mine\n");
    const auto before = snapshot(extensions);
    // Two ways for the folder not to belong to `alice/timer`: no origin recorded at all, and one
    // that records `bob/timer`. Both are refused, and the snapshot covers the two attempts
    // together.
    for (const Origins& origins : {Origins{}, Origins{{QStringLiteral("timer"), QStringLiteral("bob/timer")}}}) {
        const auto installed = installTarball(gitTarball("alice", "timer", timer()), origins);
        ASSERT_FALSE(installed.has_value());
        EXPECT_EQ(installed.error().kind, InstallError::Kind::occupied);
    }
    EXPECT_EQ(snapshot(extensions), before);
}

TEST_F(ExtensionInstall, AnOriginWithoutItsFolderIsNoUpdate)
{
    // The folder was deleted by hand; a name left switched on must not start
    // the new code without the warning.
    const auto installed = installTarball(gitTarball("alice", "timer", timer()),
                                          {{QStringLiteral("timer"), QStringLiteral("alice/timer")}});
    ASSERT_TRUE(installed.has_value());
    EXPECT_FALSE(installed->updated);
}

TEST_F(ExtensionInstall, AFailedMoveKeepsTheOldCopy)
{
    writeFile(extensions / "timer/init.lua", "-- old\n");
    const auto before = snapshot(extensions);
    // Calls the last step of an installation directly, with a source folder that does not exist.
    // The origin matches the repository, so the ownership check lets the call pass and the failure
    // comes from the move itself, reported as `system` rather than `occupied`.
    const auto moved = GitHubExtensions::moveIntoPlace(QString::fromStdString((temporary / "vanished").string()),
                                                       extensionsFolder(), QStringLiteral("timer"),
                                                       QStringLiteral("alice/timer"),
                                                       {{QStringLiteral("timer"), QStringLiteral("alice/timer")}});
    ASSERT_FALSE(moved.has_value());
    EXPECT_EQ(moved.error().kind, InstallError::Kind::system);
    EXPECT_EQ(snapshot(extensions), before);
}

TEST_F(ExtensionInstall, UnpackingAndProtectionFailures)
{
    const QByteArray tarball = gitTarball("alice", "timer", timer());
    // A chmod that fails does not stop the installation.
    const auto unprotected = installTarball(tarball, {}, {QStringLiteral("/usr/bin/tar"), QStringLiteral("/bin/false")});
    ASSERT_TRUE(unprotected.has_value()) << unprotected.error().description().toStdString();
    // The first installation succeeded, so its folder has to go: the closing check expects that
    // none of the failures below leaves a `timer` folder.
    fs::remove_all(extensions / "timer");

    const auto untarred = installTarball(tarball, {}, {QStringLiteral("/bin/false"), QStringLiteral("/bin/chmod")});
    ASSERT_FALSE(untarred.has_value());
    EXPECT_EQ(untarred.error().kind, InstallError::Kind::extract);
    EXPECT_EQ(untarred.error().description(), QStringLiteral("Archiv ließ sich nicht entpacken"));

    // One input is a real archive cut in half, which begins correctly and then ends too soon; the
    // other is not gzip at all. Both count as a failed extraction.
    for (const QByteArray& broken : {tarball.left(tarball.size() / 2), QByteArray("no archive at all")}) {
        const auto refused = installTarball(broken);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().kind, InstallError::Kind::extract);
    }
    // A tool that cannot be started is told apart from one that ran and failed: `system` here,
    // `extract` for `/bin/false` above.
    const auto missingTool = installTarball(tarball, {}, {QStringLiteral("/nonexistent/tar"), QStringLiteral("/bin/chmod")});
    ASSERT_FALSE(missingTool.has_value());
    EXPECT_EQ(missingTool.error().kind, InstallError::Kind::system);
    EXPECT_TRUE(leftovers().empty());
    EXPECT_FALSE(fs::exists(extensions / "timer"));
}

TEST_F(ExtensionInstall, AFailedDownloadChangesNothing)
{
    server.setReply("/repos/alice/timer/tarball", reply(404, "Not Found"));
    const auto installed = install(hit(QStringLiteral("alice"), QStringLiteral("timer")));
    ASSERT_FALSE(installed.has_value());
    EXPECT_EQ(installed.error().kind, InstallError::Kind::download);
    // Not even the empty extensions folder is created when the download fails.
    EXPECT_FALSE(fs::exists(extensions));
    EXPECT_TRUE(leftovers().empty());

    // An owner of `..` cannot form a usable repository path and ends in the same error kind as the
    // 404.
    const auto unusable = install(hit(QStringLiteral(".."), QStringLiteral("timer")));
    ASSERT_FALSE(unusable.has_value());
    EXPECT_EQ(unusable.error().kind, InstallError::Kind::download);
}

// The members carry a foreign owner, write permission for everyone, the set-user-id bit on a file
// (04777) and the set-group-id bit on a folder (02777). After installation the owner must be the
// user running the test and these bits must be gone.
TEST_F(ExtensionInstall, ForeignOwnersAndSetUserIdBitsAreNotKept)
{
    // As root, tar would keep both unless told otherwise, and the owner check
    // would then refuse the extension.
    const QByteArray tarball = craftedTarball({
        {.name = "top", .type = CraftedMember::Type::folder, .mode = 0777, .owner = 4321},
        {.name = "top/quenmar.json", .content = manifest("timer"), .mode = 0666, .owner = 4321},
        {.name = "top/init.lua", .content = "-- timer\n", .mode = 04777, .owner = 4321},
        {.name = "top/src", .type = CraftedMember::Type::folder, .mode = 02777, .owner = 4321},
        {.name = "top/src/lib.lua", .content = "return {}\n", .mode = 0666, .owner = 4321},
    });
    const auto installed = installTarball(tarball);
    ASSERT_TRUE(installed.has_value()) << installed.error().description().toStdString();
    EXPECT_EQ(problemOf(extensions / "timer"), std::nullopt);
    for (const auto& entry : fs::recursive_directory_iterator(extensions / "timer")) {
        struct stat status;
        // `lstat` reads an entry itself and does not follow a symlink. The iterator visits what
        // lies below `timer`, not that folder.
        ASSERT_EQ(::lstat(entry.path().c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, ::getuid()) << entry.path();
        EXPECT_EQ(status.st_mode & (S_ISUID | S_ISGID | S_IWGRP | S_IWOTH), 0u) << entry.path();
    }
}

// A rename cannot cross file systems, so the installation has to copy the unpacked files first.
// The test needs two folders on different devices and skips itself where the machine offers none.
TEST_F(ExtensionInstall, AnUnpackFolderOnAnotherFileSystemIsCopiedBesideTheTarget)
{
    // /dev/shm is a tmpfs; the extensions folder goes into the build tree on disk.
    std::string shared = "/dev/shm/quenmar-test-XXXXXX";
    std::string onDisk = (binaryFolder() / "quenmar-test-XXXXXX").string();
    // Removes the folders at every exit, including the early returns hidden in `GTEST_SKIP` and
    // `ASSERT_`. Each folder is entered right after it was created, so a skip in between still
    // cleans up the first one.
    struct Cleanup {
        std::vector<std::string> folders;
        ~Cleanup()
        {
            for (const auto& folder : folders)
                fs::remove_all(folder);
        }
    } cleanup;
    // `mkdtemp` writes the generated name over the six X's in the string's own buffer, so `onDisk`
    // holds the real path afterwards.
    if (!mkdtemp(onDisk.data()))
        GTEST_SKIP() << "the build tree is not writable";
    cleanup.folders.push_back(onDisk);
    if (!fs::is_directory("/dev/shm") || !mkdtemp(shared.data()))
        GTEST_SKIP() << "no /dev/shm";
    cleanup.folders.push_back(shared);
    struct stat a, b;
    ASSERT_EQ(::stat(shared.c_str(), &a), 0);
    ASSERT_EQ(::stat(onDisk.c_str(), &b), 0);
    if (a.st_dev == b.st_dev)
        GTEST_SKIP() << "the build tree lies on /dev/shm's file system";
    // Has to be set before the installation, since it sends the unpacking to the other file
    // system.
    setenv("TMPDIR", shared.c_str(), 1);
    const fs::path folder = fs::path(onDisk) / "extensions";
    const QByteArray tarball = gitTarball("alice", "timer", timer());
    // The first round installs into a fresh folder. The second finds that copy and, with the
    // matching origin, replaces it, so both the plain and the replacing move are done across file
    // systems.
    for (const Origins& origins : {Origins{}, Origins{{QStringLiteral("timer"), QStringLiteral("alice/timer")}}}) {
        const auto installed = GitHubExtensions::installTarball(tarball, hit(QStringLiteral("alice"), QStringLiteral("timer")),
                                                                QString::fromStdString(folder.string()), origins);
        ASSERT_TRUE(installed.has_value()) << installed.error().description().toStdString();
        EXPECT_EQ(problemOf(folder / "timer"), std::nullopt);
        EXPECT_EQ(fs::read_symlink(folder / "timer/lib.lua"), "src/lib.lua");
        EXPECT_TRUE(hiddenEntries(folder).empty());
        EXPECT_TRUE(leftovers().empty());
    }
}

}  // namespace
}  // namespace quenmar::test
