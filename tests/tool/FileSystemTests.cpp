/*
 * Runs the file helpers against real files in a scratch folder that each test makes for itself.
 * Besides the results on disk, the tests pin which exception type stands for which failure, since
 * a missing file, a missing folder and an unusable path are told apart. Files are prepared and
 * read back through TestSupport, so a helper is not checked by means of itself.
 */
#include "tool/FileSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Tarnvale.Common/Exceptions.h"
#include "support/TestSupport.h"

namespace SwshDezuv {
namespace {

using namespace Tarnvale::Common;
namespace fs = std::filesystem;

// A view, not a copy: the text must outlive the call it is passed to. String literals do.
std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(FileSystem, ReadsWholeFiles) {
    TestSupport::ScratchDir dir;
    // Long enough to show up a read that stops after one small block; the leading NUL shows up
    // code that treats the content as a C string.
    std::string content(200000, 'x');
    content[0] = '\0';
    TestSupport::WriteFile(dir.Path() / "code.bin", content);
    std::vector<uint8_t> bytes = ReadAllBytes(dir.Path() / "code.bin");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
    TestSupport::WriteFile(dir.Path() / "empty.bin", "");
    EXPECT_TRUE(ReadAllBytes(dir.Path() / "empty.bin").empty());
}

TEST(FileSystem, ReadErrorsNameTheirKindAndPath) {
    TestSupport::ScratchDir dir;
    try {
        ReadAllBytes(dir.Path() / "missing.bin");
        FAIL();
    } catch (const FileNotFoundException& e) {
        EXPECT_EQ(e.Message(), "Could not find file \"" + (dir.Path() / "missing.bin").string() + "\".");
    }
    // Here the parent is missing too, which is a different kind from a missing file in an existing
    // folder.
    EXPECT_THROW(ReadAllBytes(dir.Path() / "no" / "missing.bin"), DirectoryNotFoundException);
    EXPECT_THROW(ReadAllBytes(dir.Path()), UnauthorizedAccessException);
    TestSupport::WriteFile(dir.Path() / "file", "x");
    // A regular file in the middle of the path counts as a missing folder.
    EXPECT_THROW(ReadAllBytes(dir.Path() / "file" / "below"), DirectoryNotFoundException);
    // The explicit length keeps the NUL in the path; without it the path would be just "a".
    EXPECT_THROW(ReadAllBytes(fs::path(std::string("a\0b", 3))), ArgumentException);
}

TEST(FileSystem, CreatesFoldersWithTheirParents) {
    TestSupport::ScratchDir dir;
    fs::path folder = dir.Path() / "a" / "b" / "c";
    CreateFolder(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    CreateFolder(folder); // already there
    TestSupport::WriteFile(dir.Path() / "file", "x");
    EXPECT_THROW(CreateFolder(dir.Path() / "file"), IOException);
    EXPECT_THROW(CreateFolder(dir.Path() / "file" / "below"), IOException);
    EXPECT_THROW(CreateFolder(""), ArgumentException);
    EXPECT_THROW(CreateFolder(fs::path(std::string("o\0ut", 4))), ArgumentException);
}

TEST(FileSystem, ReplacesFilesWithoutLeavingTemporaries) {
    TestSupport::ScratchDir dir;
    ReplaceFile(dir.Path(), "a.spv", Bytes("first, longer content"));
    // Shorter than the first content, 6 bytes against 21, so a tail left from the old file would
    // show.
    ReplaceFile(dir.Path(), "a.spv", Bytes("second"));
    EXPECT_EQ(TestSupport::ReadFile(dir.Path() / "a.spv"), "second");
    ReplaceFile(dir.Path(), "empty", Bytes(""));
    EXPECT_EQ(TestSupport::ReadFile(dir.Path() / "empty"), "");
    // A name that cannot be written fails and leaves nothing behind.
    fs::create_directory(dir.Path() / "folder.spv");
    EXPECT_THROW(ReplaceFile(dir.Path(), "folder.spv", Bytes("x")), IOException);
    EXPECT_THROW(ReplaceFile(dir.Path() / "missing", "a.spv", Bytes("x")), DirectoryNotFoundException);
    // Listing the whole folder, after successes and failures alike, exposes a leftover temporary
    // under whatever name. The names are sorted because directory_iterator gives no fixed order.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.spv", "empty", "folder.spv"}));
}

TEST(FileSystem, ReplacedFilesGetOrdinaryPermissions) {
    TestSupport::ScratchDir dir;
    ReplaceFile(dir.Path(), "a.spv", Bytes("x"));
    // umask can be read only by setting it, so it is set to 0 and put back at once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 this expects 0644, as for a file created in the usual way. A temporary
    // made with owner-only rights would fail here.
    EXPECT_EQ(fs::status(dir.Path() / "a.spv").permissions(), static_cast<fs::perms>(0666 & ~mask));
}

TEST(FileSystem, RemovesFilesThatAreThere) {
    TestSupport::ScratchDir dir;
    TestSupport::WriteFile(dir.Path() / "a.res.json", "{}");
    RemoveFileIfPresent(dir.Path() / "a.res.json");
    EXPECT_FALSE(fs::exists(dir.Path() / "a.res.json"));
    // The file is already gone, and that is no error.
    RemoveFileIfPresent(dir.Path() / "a.res.json");
    fs::create_directory(dir.Path() / "b.res.json");
    // The folder is empty, so a plain std::filesystem::remove would delete it; the helper has to
    // refuse.
    EXPECT_THROW(RemoveFileIfPresent(dir.Path() / "b.res.json"), IOException);
}

} // namespace
} // namespace SwshDezuv
