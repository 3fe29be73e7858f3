// Finding the libraries the executable loads itself, in the build tree and
// in an installed tree.
#include "core/DesktopLoader.h"

#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using quenmar::DesktopLoader;

namespace {

// One arrangement of the two places. The test writes the words "beside" and "installed" into the
// copies themselves, so expected is both the name of a place and the text that the file found
// there must hold.
struct LibraryPlace {
    const char* name;
    bool beside;     // a copy beside the executable, as in the build tree
    bool installed;  // a copy in the installed library folder
    const char* expected;  // "beside", "installed" or "" when not found
};

void PrintTo(const LibraryPlace& place, std::ostream* out) { *out << place.name; }

class FindLibrary : public ::testing::TestWithParam<LibraryPlace> {};

TEST_P(FindLibrary, LooksBesideTheExecutableThenInTheInstalledFolder)
{
    const LibraryPlace& place = GetParam();
    quenmar::test::TempHome home;
    const fs::path bin = home.root() / "prefix/bin";
    // The folder is given relative to the executable's folder. Normalizing removes the steps
    // upwards from the text, and the check of the error message below needs this form because it
    // searches for the path as plain text.
    const fs::path installed = (bin / DesktopLoader::installedLibraryFolder).lexically_normal();
    fs::create_directories(bin);
    if (place.beside)
        quenmar::test::writeFile(bin / "libquenmar-x.so", "beside");
    if (place.installed)
        quenmar::test::writeFile(installed / "libquenmar-x.so", "installed");
    // A folder of the same name is not a library.
    fs::create_directories(installed / "libquenmar-x.so.d");

    const auto found = DesktopLoader::findLibrary("libquenmar-x.so", bin);
    // When no copy exists, the error has to name the library and both folders that were searched.
    if (std::string(place.expected).empty()) {
        ASSERT_FALSE(found);
        EXPECT_NE(found.error().find("libquenmar-x.so"), std::string::npos) << found.error();
        EXPECT_NE(found.error().find(bin.string()), std::string::npos) << found.error();
        EXPECT_NE(found.error().find(installed.string()), std::string::npos) << found.error();
        // The folder libquenmar-x.so.d does exist at this point, so a lookup that only asked
        // whether the path exists would return it.
        EXPECT_FALSE(DesktopLoader::findLibrary("libquenmar-x.so.d", bin));
        return;
    }
    ASSERT_TRUE(found) << found.error();
    // The content tells which copy was found, where a mere success would not.
    EXPECT_EQ(quenmar::test::readFile(*found), place.expected);
}

// Only BothPreferBeside proves the order of the search. The other rows hold at most one copy and
// would pass with either order.
INSTANTIATE_TEST_SUITE_P(Places, FindLibrary,
                         ::testing::Values(LibraryPlace{"BuildTree", true, false, "beside"},
                                           LibraryPlace{"InstalledTree", false, true, "installed"},
                                           LibraryPlace{"BothPreferBeside", true, true, "beside"},
                                           LibraryPlace{"Nowhere", false, false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopLoader, InstalledFoldersAreQuenmarsOwnBelowTheSamePrefix)
{
    // This is path arithmetic alone, so /prefix need not exist. The check for a beginning of
    // /prefix/lib also admits folders such as /prefix/lib64.
    const fs::path libraries = (fs::path("/prefix/bin") / DesktopLoader::installedLibraryFolder).lexically_normal();
    EXPECT_EQ(libraries.filename(), "quenmar");
    EXPECT_TRUE(libraries.string().starts_with("/prefix/lib")) << libraries;
    const fs::path data = (fs::path("/prefix/bin") / DesktopLoader::installedDataFolder).lexically_normal();
    EXPECT_EQ(data, "/prefix/share/quenmar");
}

TEST(DesktopLoader, FindsRunTimeFilesInTheBuildTreeThenInTheInstalledTree)
{
    quenmar::test::TempHome home;
    const fs::path bin = home.root() / "prefix/bin";
    const fs::path installed = (bin / DesktopLoader::installedDataFolder).lexically_normal();
    // Only the installed copy exists so far, so the lookup has to go on after finding nothing
    // beside the executable.
    quenmar::test::writeFile(installed / "prelude.lua", "installed");
    auto found = DesktopLoader::findResource("prelude.lua", bin);
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(quenmar::test::readFile(*found), "installed");

    // The installed copy stays in place. The second lookup therefore shows that the resources
    // folder beside the executable wins, and that the earlier answer is not kept.
    quenmar::test::writeFile(bin / "resources/prelude.lua", "beside");
    found = DesktopLoader::findResource("prelude.lua", bin);
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(quenmar::test::readFile(*found), "beside");

    const auto missing = DesktopLoader::findResource("dkjson.lua", bin);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("Die Datei dkjson.lua wurde nicht gefunden"), std::string::npos) << missing.error();
    EXPECT_NE(missing.error().find(installed.string()), std::string::npos) << missing.error();
}

TEST(DesktopLoader, AMissingLibraryIsAGermanErrorNotACrash)
{
    // The failure must come back as a value with a readable message.
    const auto symbol = DesktopLoader::loadSymbol("libquenmar-missing.so", "entry");
    ASSERT_FALSE(symbol);
    EXPECT_NE(symbol.error().find("Die Bibliothek libquenmar-missing.so wurde nicht gefunden"), std::string::npos)
        << symbol.error();
}

}  // namespace
