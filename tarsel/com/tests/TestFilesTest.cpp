// ctest-label: subsystem-1
// The tests' own temporary folders: each one new and of its own name, whatever its prefix holds;
// gone with all it holds when the test ends, also when the test failed or took rights away; and
// the whole-file reads that tests compare files with.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarsel/com/testing/TestFiles.h"

namespace tempFolderTest {

namespace fs = std::filesystem;
using tarsel::com::testing::fileBytes;
using tarsel::com::testing::fileText;
using tarsel::com::testing::TempFolder;

// Creates temporary folders, notes their paths in variables that outlive them, and looks at those
// paths once the folder objects are gone. Three ways out of a scope are covered: its normal end, a
// fatal assertion and an exception. The last test writes through a folder and reads back with the
// whole-file helpers.
TEST(TempFolder, EachIsANewFolderOfItsOwnBelowTheTemporaryFolder) {
    // Blanks, quotes, a backslash and brackets must reach the folder's name unchanged.
    for (const std::string prefix : {"gw-test", "gridwell 'odd\\ \"folder\"]] ", "plain"}) {
        SCOPED_TRACE(prefix);
        TempFolder one(prefix), other(prefix);
        EXPECT_TRUE(fs::is_directory(one.path));
        EXPECT_TRUE(fs::is_empty(one.path));
        EXPECT_NE(one.path, other.path);
        EXPECT_EQ(one.path.parent_path(), fs::temp_directory_path());
        // Searching backwards from position 0 can match only at the very start, so this is a
        // starts-with check.
        EXPECT_EQ(one.path.filename().string().rfind(prefix + "-", 0), 0u) << one.path;
    }
}

TEST(TempFolder, GoesWithEverythingInItEvenWithoutRights) {
    fs::path kept;
    {
        TempFolder folder;
        kept = folder.path;
        // The folders a and b do not exist yet; write has to create them.
        EXPECT_EQ(folder.write("a/b/c.txt", "deep"), (folder.path / "a" / "b" / "c.txt").string());
        folder.write("locked/file", "x");
        // A removal that followed this link would empty the whole temporary folder.
        fs::create_symlink(fs::temp_directory_path(), folder.path / "outside");
        // The file goes first: once its folder has no rights, the file can no longer be reached by
        // path.
        fs::permissions(folder.path / "locked" / "file", fs::perms::none);
        fs::permissions(folder.path / "locked", fs::perms::none);
        ASSERT_TRUE(fs::exists(kept));
    }
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_TRUE(fs::is_directory(fs::temp_directory_path())) << "the link was removed, not what it named";
}

// Kept at namespace scope because the statement inside EXPECT_FATAL_FAILURE cannot use local
// variables of the test.
fs::path leftByAFailure;

void failWithAFolder() {
    TempFolder folder("gw-failing");
    leftByAFailure = folder.path;
    folder.write("file", "x");
    // FAIL returns from this function, so the folder's destructor runs on that early return.
    FAIL() << "a failed assertion";
}

TEST(TempFolder, GoesWhenTheTestFails) {
    EXPECT_FATAL_FAILURE(failWithAFolder(), "a failed assertion");
    // An empty path does not exist either, so without this check the next one would pass even if
    // no folder had been made.
    ASSERT_FALSE(leftByAFailure.empty());
    EXPECT_FALSE(fs::exists(leftByAFailure));

    fs::path thrownPast;
    EXPECT_THROW(
        {
            TempFolder folder;
            thrownPast = folder.path;
            throw std::runtime_error("out of the test");
        },
        std::runtime_error);
    EXPECT_FALSE(fs::exists(thrownPast));
}

TEST(TempFolder, ReadsGiveEveryByteBackAndNothingForAMissingFile) {
    TempFolder folder;
    // The length is given because the text holds a zero byte, at which a plain literal would end:
    // a, zero, b, carriage return, newline and 0xff make 6.
    const std::string bytes("a\0b\r\n\xff", 6);
    const std::string written = folder.write("bytes.bin", bytes);
    EXPECT_EQ(fileText(written), bytes);
    EXPECT_EQ(fileBytes(written), std::vector<char>(bytes.begin(), bytes.end()));
    folder.write("bytes.bin", "shorter");
    EXPECT_EQ(fileText(folder.file("bytes.bin")), "shorter") << "a write replaces what was there";
    // A missing file and an empty one read alike, so comparing contents does not prove that a file
    // exists.
    EXPECT_EQ(fileText(folder.path / "missing"), "");
    EXPECT_TRUE(fileBytes(folder.path / "missing").empty());
}

}  // namespace tempFolderTest
