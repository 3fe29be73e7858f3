/*
 * Installs crafted archives and checks that a bad one is refused with the expected message and
 * leaves nothing behind, while unusual but permitted ones are unpacked. Each archive is a working
 * extension with the members under test appended, so a refusal must come from those additions. The
 * state of the extensions folder and the home folder is recorded once, before the first case, and
 * compared after each one. A change left by one case would therefore show up in the later ones
 * too.
 */
#include "CatalogFixture.h"
#include "CraftedTarball.h"

#include "extensionviews/ArchiveCheck.h"
#include "support/Fixtures.h"

#include <unistd.h>

namespace quenmar::test {
namespace {

namespace fs = std::filesystem;
using Type = CraftedMember::Type;

// A sound extension plus the members under test.
QByteArray extensionWith(std::vector<CraftedMember> extra)
{
    std::vector<CraftedMember> members{
        {.name = "top", .type = Type::folder, .mode = 0755},
        {.name = "top/quenmar.json", .content = CatalogFixture::manifest("timer")},
        {.name = "top/init.lua", .content = "-- timer\n"},
    };
    // Appended last, so links in the extra members can point at top/init.lua, which already
    // precedes them in the archive.
    members.insert(members.end(), extra.begin(), extra.end());
    return craftedTarball(members);
}

using HostileArchive = CatalogFixture;

TEST_F(HostileArchive, IsRefusedBeforeAnythingIsUnpacked)
{
    // The process id makes it unlikely that this path already exists, which would fail the last
    // check for no reason.
    const std::string outside = "/quenmar-evil-" + std::to_string(::getpid());
    const QString unsafe = QStringLiteral("Archiv enthält unzulässige Einträge");
    const QString huge = QStringLiteral("Repo ist entpackt zu groß (über 100 MB)");
    std::vector<CraftedMember> many;
    // The three base members come on top, so the archive holds mostArchiveMembers + 3.
    for (int i = 0; i < mostArchiveMembers; ++i)
        many.push_back({.name = "top/m" + std::to_string(i) + ".lua", .content = "-- \n"});
    // Two cases look harmless when paths are compared as text. "sub/root/../x" reads as top/sub/x,
    // but sub/root leads to top, so the ".." after it leaves the archive's folder. Likewise
    // top/here/escape is really top/escape, since here points to its own folder, and "../x" from
    // there is outside.
    const struct {
        const char* what;
        std::vector<CraftedMember> members;
        QString refusal;
    } cases[] = {
        {"a link to /etc/passwd", {{.name = "top/passwd", .type = Type::symlink, .target = "/etc/passwd"}}, unsafe},
        {"a link to ../../x", {{.name = "top/up", .type = Type::symlink, .target = "../../x"}}, unsafe},
        {"a member ../evil.lua", {{.name = "top/../evil.lua", .content = "os.exit()"}}, unsafe},
        {"an absolute member", {{.name = outside + "/init.lua", .content = "os.exit()"}}, unsafe},
        {"a hard link", {{.name = "top/copy.lua", .type = Type::hardlink, .target = "top/init.lua"}}, unsafe},
        {"a FIFO", {{.name = "top/pipe", .type = Type::fifo}}, unsafe},
        {"1 GB of zeros", {{.name = "top/zeros", .zeros = std::int64_t(1) << 30}}, huge},
        {"more members than an extension needs", many, huge},
        {"a link leaving through another link",
         {{.name = "top/sub", .type = Type::folder, .mode = 0755},
          {.name = "top/sub/root", .type = Type::symlink, .target = ".."},
          {.name = "top/away", .type = Type::symlink, .target = "sub/root/../x"}},
         unsafe},
        {"a member written through a link",
         {{.name = "top/here", .type = Type::symlink, .target = "."},
          {.name = "top/here/escape", .type = Type::symlink, .target = "../x"}},
         unsafe},
        {"a link replaced by a folder of the same name",
         {{.name = "top/lib", .type = Type::symlink, .target = "init.lua"},
          {.name = "top/lib", .type = Type::folder, .mode = 0755}},
         unsafe},
    };
    // An installed neighbour gives the snapshot something to lose, so damage to another extension
    // is noticed.
    writeFile(extensions / "other/init.lua", "-- other\n");
    const auto installedBefore = snapshot(extensions);
    const auto homeBefore = snapshot(home.root() / "home");
    for (const auto& [what, members, refusal] : cases) {
        const auto installed = installTarball(extensionWith(members));
        ASSERT_FALSE(installed.has_value()) << what;
        EXPECT_EQ(installed.error().description(), refusal) << what;
        EXPECT_TRUE(leftovers().empty()) << what;
        EXPECT_EQ(snapshot(extensions), installedBefore) << what;
        EXPECT_EQ(snapshot(home.root() / "home"), homeBefore) << what;
        // Places where escaped members could land that the two snapshots need not cover.
        EXPECT_FALSE(fs::exists(temporary / "evil.lua")) << what;
        EXPECT_FALSE(fs::exists(home.root() / "x")) << what;
        EXPECT_FALSE(fs::exists(outside)) << what;
    }
}

// The link self points to top itself, the outermost target still allowed. The link util.lua takes
// a detour through ".." but ends at lib/util.lua.
TEST_F(HostileArchive, LinksThatStayInsideAndNamesWithBlanksOrLineEndsAreAccepted)
{
    const auto installed = installTarball(extensionWith({
        {.name = "top/lib", .type = Type::folder, .mode = 0755},
        {.name = "top/lib/util.lua", .content = "return 1\n"},
        {.name = "top/util.lua", .type = Type::symlink, .target = "./lib/../lib/util.lua"},
        {.name = "top/lib/self", .type = Type::symlink, .target = ".."},
        {.name = "top/a name\nwith a line end.lua", .content = "-- odd\n"},
    }));
    // The message is evaluated only when the assertion fails, so error() is not called on a
    // success.
    ASSERT_TRUE(installed.has_value()) << installed.error().description().toStdString();
    EXPECT_EQ(readFile(extensions / "timer/util.lua"), "return 1\n");
    EXPECT_EQ(readFile(extensions / "timer/a name\nwith a line end.lua"), "-- odd\n");
}

}  // namespace
}  // namespace quenmar::test
