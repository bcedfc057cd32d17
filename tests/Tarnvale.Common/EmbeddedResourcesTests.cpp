/*
 * Tests the lookup of embedded files by a slash-separated path whose first part may name a
 * registered module. The path is resolved to a module and a remainder, which is then matched
 * against dotted resource names. Registration goes through static functions, so what one test
 * registers can still be there for the next.
 */
#include "Tarnvale.Common/EmbeddedResources.h"

#include <gtest/gtest.h>

namespace Tarnvale::Common {
namespace {

constexpr uint8_t Plain[] = {'a', 'b', '\n', 'c'};
// Starts with EF BB BF, the UTF-8 byte-order mark, to show that reading as text drops it.
constexpr uint8_t WithMark[] = {0xEF, 0xBB, 0xBF, 'x', 'y'};
const EmbeddedResource Resources[] = {
    {"Test.Module.Folder.Sub.plain.txt", std::span<const uint8_t>(Plain)},
    {"Test.Module.marked.txt", std::span<const uint8_t>(WithMark)},
};
const EmbeddedModule Module{"Test.Module", Resources};
const EmbeddedModule Impostor{"Test.Module", {}};

TEST(EmbeddedResources, ReadsAResourceOfARegisteredModuleByItsPath) {
    EXPECT_TRUE(EmbeddedResources::RegisterModule(Module));
    // A second module of the same name does not hide the first.
    EXPECT_TRUE(EmbeddedResources::RegisterModule(Impostor));
    // The module name and the rest are joined with dots, giving "Test.Module.Folder.Sub.plain.txt"
    // in the table above.
    EXPECT_EQ(EmbeddedResources::ReadAllText("Test.Module/Folder/Sub/plain.txt"), "ab\nc");
    // A leading byte-order mark is not part of the text.
    EXPECT_EQ(EmbeddedResources::ReadAllText("Test.Module/marked.txt"), "xy");
    EXPECT_FALSE(EmbeddedResources::ReadAllText("Test.Module/Folder/missing.txt").has_value());
}

TEST(EmbeddedResources, ResolvesPathsWithoutAModuleInTheCommonHelpers) {
    // Registered here too, so that the test does not depend on another having run first.
    EmbeddedResources::RegisterModule(Module);
    EmbeddedResources::ResolvedPath resolved = EmbeddedResources::ResolveManifestPath("Test.Module/Folder/a.txt");
    EXPECT_EQ(resolved.Module->Name, "Test.Module");
    EXPECT_EQ(resolved.Path, "Folder/a.txt");
    resolved = EmbeddedResources::ResolveManifestPath("plain.txt");
    EXPECT_EQ(resolved.Module, &EmbeddedResources::ResourceModule);
    EXPECT_EQ(resolved.Path, "plain.txt");
    // No module of this name is registered, so the first part is not split off and the whole path
    // goes to the default module.
    resolved = EmbeddedResources::ResolveManifestPath("Other.Module/Folder/Sub/plain.txt");
    EXPECT_EQ(resolved.Module, &EmbeddedResources::ResourceModule);
    EXPECT_EQ(resolved.Path, "Other.Module/Folder/Sub/plain.txt");
    EXPECT_FALSE(EmbeddedResources::ReadAllText("Other.Module/Folder/Sub/plain.txt").has_value());
    // The stream of a module is found under its name and the dotted path.
    EXPECT_TRUE(EmbeddedResources::GetStream(Module, "Folder/Sub/plain.txt").has_value());
    EXPECT_FALSE(EmbeddedResources::GetStream(Module, "Folder.Sub.plain.txt.x").has_value());
}

} // namespace
} // namespace Tarnvale::Common
