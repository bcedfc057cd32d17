/*
 * Checks the exact IR text that the short texture instructions TEXS, TLDS and TLD4S, and their F16
 * variants, are turned into. Three tables of cases feed one parameterized test, which gives a new
 * fixture the sampler types of the case, emits the one instruction line and compares the listing
 * and the accessor's messages with the case. Sampler types have to be in place before the line is
 * emitted, because the emitter looks them up while it works.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "InstEmitFixture.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using Testing::CaseName;
using Testing::InstEmitFixture;

// Cases are positional aggregates, so the order of the fields is part of every table: a field put
// in the middle would shift the values of existing cases. The last two fields have defaults so
// that a case of three values still compiles.
struct ShortcutCase {
    // Shown in failure output through PrintTo. As a test name it must be unique within its table
    // and hold only letters, digits and underscores. The same name may stand in two tables, as
    // Target0Texture1D does, because the prefixes Texs and Tlds keep the full names apart.
    const char* Name;
    // Register runs start at the two sources: with R2 and R6, run A is R2, R3 and run B is R6, R7.
    // Target picks both the texture shape and the split between the runs: TEXS target 1 takes x
    // from R2 and y from R6, while target 3 takes x and y from R2 and R3 and the level from R6.
    // Fields that do not matter to a case are left out, as MaskIndex is where the target is
    // invalid.
    const char* Line;
    // The index of a TextureSample is a bit mask of the components kept, x being bit 0, and the
    // results are packed without gaps. In TEXS and TLDS, MaskIndex selects it from a row chosen by
    // whether Dest2 is RZ: MaskIndex 5 without a second pair gives mask 9 (1001), so x and w land
    // in R0 and R1; MaskIndex 0 gives mask 1 without a second pair and 7 with one. A result that
    // has no register goes to a temporary, so that later results keep their places.
    const char* Expected;
    // What the accessor must have been told, in order. The empty default makes silence part of the
    // check: BothPairsRz and Target14NamesNothing both emit an empty listing, and only this field
    // tells a plain no-op from a rejected target.
    std::vector<std::string> Messages = {};
    // Keyed by the Handle field of the line. It decides where the instruction alone is ambiguous:
    // the two TLDS cases for target 0 have the same line, but with handle 5 reported as
    // TextureBuffer the sources shrink from x, 0, 0 to x alone and the LodLevel flag goes.
    std::map<int32_t, SamplerType> SamplerTypes = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ShortcutCase. Without it a failing case would be printed as the raw bytes of the structure.
void PrintTo(const ShortcutCase& c, std::ostream* os) { *os << c.Name; }

// Empty, because a case needs no set-up beyond the fixture it makes itself. The suite is
// instantiated once for each instruction family, so one family can be run alone with a filter on
// its prefix.
class ShortcutForms : public ::testing::TestWithParam<ShortcutCase> {};

// Half-precision forms go through this body too: their samples write temporaries, which
// PackHalf2x16 joins in pairs before a Copy to Dest or Dest2. A missing partner is packed as 0,
// and the pack for a Dest2 of RZ is still emitted but has no Copy after it.
TEST_P(ShortcutForms, EmitTheIrSequence) {
    const ShortcutCase& c = GetParam();
    // A new fixture for each case makes temporaries start at %0 and the first texture get binding
    // 1, which is why the listings can spell out %0 and binding 0.1 whatever ran before.
    InstEmitFixture fixture;
    // Set later than Emit, this would come too late for Target0TextureBuffer, which would then
    // give the listing of a 1D texture. The other cases leave the map empty and get ordinary
    // textures.
    fixture.Accessor().SamplerTypes = c.SamplerTypes;
    // The whole listing is compared, so the order of the copies counts as much as the operands. In
    // Target7Array the copies run R2, R3, R6 while the sample takes %1, %2, %0: registers are read
    // in run order and only then put into source order.
    EXPECT_EQ(fixture.Emit(c.Line), c.Expected) << c.Line;
    // Runs even when the listing differs, since EXPECT does not stop the test. A case that was
    // wrongly rejected thus shows both its empty listing and the message that explains it.
    EXPECT_EQ(fixture.Accessor().Messages, c.Messages);
}

// Lines are "Form Dest, Dest2, SrcA, SrcB fields...".

// --- TEXS ----------------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Texs, ShortcutForms,
    ::testing::Values(
        // 1D at level zero, sampled as 2D.
        ShortcutCase{"Target0Texture1D", "Texs R0, RZ, R2, R6 Handle=5 Target=0 MaskIndex=0",
                     "%0 = Copy R2\n"
                     "R0 = TextureSample{index 1, Texture2D, flags LodLevel, binding 0.1} %0, 0, 0\n"},
        ShortcutCase{"Target1", "Texs R0, RZ, R2, R6 Handle=5 Target=1 MaskIndex=4",
                     "%0 = Copy R2\n"
                     "%1 = Copy R6\n"
                     "R0, R1 = TextureSample{index 3, Texture2D, binding 0.1} %0, %1\n"},
        ShortcutCase{"Target2LevelZero", "Texs R0, RZ, R2, R6 Handle=5 Target=2 MaskIndex=1",
                     "%0 = Copy R2\n"
                     "%1 = Copy R6\n"
                     "R0 = TextureSample{index 2, Texture2D, flags LodLevel, binding 0.1} %0, %1, 0\n"},
        ShortcutCase{"Target3Level", "Texs R0, RZ, R2, R6 Handle=5 Target=3 MaskIndex=2",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "R0 = TextureSample{index 4, Texture2D, flags LodLevel, binding 0.1} %0, %1, %2\n"},
        ShortcutCase{"Target4DepthCompare", "Texs R0, RZ, R2, R6 Handle=5 Target=4 MaskIndex=3",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "R0 = TextureSample{index 8, Texture2D|Shadow, binding 0.1} %0, %1, %2\n"},
        // Reference, then level.
        ShortcutCase{"Target5DepthCompareLevel", "Texs R0, RZ, R2, R6 Handle=5 Target=5 MaskIndex=5",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "%3 = Copy R7\n"
                     "R0, R1 = TextureSample{index 9, Texture2D|Shadow, flags LodLevel, binding 0.1} %0, %1, %2, %3\n"},
        ShortcutCase{"Target6DepthCompareLevelZero", "Texs R0, RZ, R2, R6 Handle=5 Target=6 MaskIndex=6",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "R0, R1 = TextureSample{index 10, Texture2D|Shadow, flags LodLevel, binding 0.1} %0, %1, %2, 0\n"},
        // The layer leads run A and follows the coordinates (a1, b0).
        ShortcutCase{"Target7Array", "Texs R0, RZ, R2, R6 Handle=5 Target=7 MaskIndex=4",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "R0, R1 = TextureSample{index 3, Texture2D|Array, binding 0.1} %1, %2, %0\n"},
        ShortcutCase{"Target8ArrayLevelZero", "Texs R0, RZ, R2, R6 Handle=5 Target=8 MaskIndex=7",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "R0, R1 = TextureSample{index 12, Texture2D|Array, flags LodLevel, binding 0.1} %1, %2, %0, 0\n"},
        ShortcutCase{"Target9ArrayDepthCompare", "Texs R0, R8, R2, R6 Handle=5 Target=9 MaskIndex=0",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "%3 = Copy R7\n"
                     "R0, R1, R8 = TextureSample{index 7, Texture2D|Array|Shadow, flags LodLevel, binding 0.1} %1, "
                     "%2, %0, %3, 0\n"},
        ShortcutCase{"Target10Texture3D", "Texs R0, R8, R2, R6 Handle=5 Target=10 MaskIndex=4",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "R0, R1, R8, R9 = TextureSample{index 15, Texture3D, binding 0.1} %0, %1, %2\n"},
        ShortcutCase{"Target11Texture3DLevelZero", "Texs R0, R8, R2, R6 Handle=5 Target=11 MaskIndex=1",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "R0, R1, R8 = TextureSample{index 11, Texture3D, flags LodLevel, binding 0.1} %0, %1, %2, 0\n"},
        ShortcutCase{"Target12Cube", "Texs R0, R8, R2, R6 Handle=5 Target=12 MaskIndex=2",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "R0, R1, R8 = TextureSample{index 13, TextureCube, binding 0.1} %0, %1, %2\n"},
        ShortcutCase{"Target13CubeLevel", "Texs R0, R8, R2, R6 Handle=5 Target=13 MaskIndex=3",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "%3 = Copy R7\n"
                     "R0, R1, R8 = TextureSample{index 14, TextureCube, flags LodLevel, binding 0.1} %0, %1, %2, %3\n"},
        ShortcutCase{"Target14NamesNothing", "Texs R0, RZ, R2, R6 Handle=5 Target=14", "",
                     {"Invalid TEXS target \"14\"."}},
        ShortcutCase{"Target15NamesNothing", "Texs R0, R8, R2, R6 Handle=5 Target=15", "",
                     {"Invalid TEXS target \"15\"."}},
        // x and y have no register; z goes to the second pair.
        ShortcutCase{"FirstPairRz", "Texs RZ, R8, R2, R6 Handle=5 Target=1 MaskIndex=0",
                     "%0 = Copy R2\n"
                     "%1 = Copy R6\n"
                     "%2, %3, R8 = TextureSample{index 7, Texture2D, binding 0.1} %0, %1\n"},
        // The second register of a pair at R254 would be RZ.
        ShortcutCase{"PairAtR254", "Texs R254, R8, R2, R6 Handle=5 Target=1 MaskIndex=4",
                     "%0 = Copy R2\n"
                     "%1 = Copy R6\n"
                     "R254, %2, R8, R9 = TextureSample{index 15, Texture2D, binding 0.1} %0, %1\n"},
        // Row 1 (second pair set) has no mask at indexes 5-7.
        ShortcutCase{"EmptyMask", "Texs R0, R8, R2, R6 Handle=5 Target=1 MaskIndex=6",
                     "%0 = Copy R2\n"
                     "%1 = Copy R6\n"
                     "TextureSample{Texture2D, binding 0.1} %0, %1\n"},
        ShortcutCase{"BothPairsRz", "Texs RZ, RZ, R2, R6 Handle=5 Target=1", ""},
        // Halves: x and y packed into Dest, z and 0 into Dest2.
        ShortcutCase{"HalvesThreeComponents", "TexsF16 R0, R8, R2, R6 Handle=5 Target=1 MaskIndex=0",
                     "%0 = Copy R2\n"
                     "%1 = Copy R6\n"
                     "%2, %3, %4 = TextureSample{index 7, Texture2D, binding 0.1} %0, %1\n"
                     "%5 = PackHalf2x16 %2, %3\n"
                     "R0 = Copy %5\n"
                     "%6 = PackHalf2x16 %4, 0\n"
                     "R8 = Copy %6\n"},
        ShortcutCase{"HalvesFirstPairOnly", "TexsF16 R0, RZ, R2, R6 Handle=5 Target=1 MaskIndex=2",
                     "%0 = Copy R2\n"
                     "%1 = Copy R6\n"
                     "%2 = TextureSample{index 4, Texture2D, binding 0.1} %0, %1\n"
                     "%3 = PackHalf2x16 %2, 0\n"
                     "R0 = Copy %3\n"
                     "%4 = PackHalf2x16 0, 0\n"}),
    CaseName<ShortcutCase>);

// --- TLDS ----------------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Tlds, ShortcutForms,
    ::testing::Values(
        ShortcutCase{"Target0Texture1D", "Tlds R0, RZ, R2, R6 Handle=5 Target=0 MaskIndex=0",
                     "%0 = Copy R2\n"
                     "R0 = TextureSample{index 1, Texture2D, flags IntCoords|LodLevel, binding 0.1} %0, 0, 0\n"},
        // A buffer by the accessor: one coordinate, no level.
        ShortcutCase{"Target0TextureBuffer", "Tlds R0, RZ, R2, R6 Handle=5 Target=0 MaskIndex=0",
                     "%0 = Copy R2\n"
                     "R0 = TextureSample{index 1, TextureBuffer, flags IntCoords, binding 0.1} %0\n",
                     {},
                     {{5, SamplerType::TextureBuffer}}},
        ShortcutCase{"Target1Texture1DLevel", "Tlds R0, RZ, R2, R6 Handle=5 Target=1 MaskIndex=0",
                     "%0 = Copy R2\n"
                     "%1 = Copy R6\n"
                     "R0 = TextureSample{index 1, Texture2D, flags IntCoords|LodLevel, binding 0.1} %0, 0, %1\n"},
        ShortcutCase{"Target2LevelZero", "Tlds R0, RZ, R2, R6 Handle=5 Target=2 MaskIndex=4",
                     "%0 = Copy R2\n"
                     "%1 = Copy R6\n"
                     "R0, R1 = TextureSample{index 3, Texture2D, flags IntCoords|LodLevel, binding 0.1} %0, %1, 0\n"},
        // Offsets: two signed nibbles of run B's next register.
        ShortcutCase{"Target4LevelZeroOffsets", "Tlds R0, RZ, R2, R6 Handle=5 Target=4 MaskIndex=0",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "%3 = BitfieldExtractS32 %2, 0, 4\n"
                     "%4 = BitfieldExtractS32 %2, 4, 4\n"
                     "R0 = TextureSample{index 1, Texture2D, flags IntCoords|LodLevel|Offset, binding 0.1} %0, %1, 0, "
                     "%3, %4\n"},
        ShortcutCase{"Target5Level", "Tlds R0, RZ, R2, R6 Handle=5 Target=5 MaskIndex=0",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "R0 = TextureSample{index 1, Texture2D, flags IntCoords|LodLevel, binding 0.1} %0, %1, %2\n"},
        // The sample index stands where the level does.
        ShortcutCase{"Target6Multisample", "Tlds R0, RZ, R2, R6 Handle=5 Target=6 MaskIndex=0",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "R0 = TextureSample{index 1, Texture2D|Multisample, flags IntCoords|LodLevel, binding 0.1} %0, "
                     "%1, %2\n"},
        ShortcutCase{"Target7Texture3D", "Tlds R0, RZ, R2, R6 Handle=5 Target=7 MaskIndex=0",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "R0 = TextureSample{index 1, Texture3D, flags IntCoords|LodLevel, binding 0.1} %0, %1, %2, 0\n"},
        // Coordinates from run B, layer from run A.
        ShortcutCase{"Target8Array", "Tlds R0, RZ, R2, R6 Handle=5 Target=8 MaskIndex=0",
                     "%0 = Copy R2\n"
                     "%1 = Copy R6\n"
                     "%2 = Copy R7\n"
                     "R0 = TextureSample{index 1, Texture2D|Array, flags IntCoords|LodLevel, binding 0.1} %1, %2, %0, "
                     "0\n"},
        // Run B: the level, then the offsets.
        ShortcutCase{"Target12LevelOffsets", "Tlds R0, RZ, R2, R6 Handle=5 Target=12 MaskIndex=0",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "%3 = Copy R7\n"
                     "%4 = BitfieldExtractS32 %3, 0, 4\n"
                     "%5 = BitfieldExtractS32 %3, 4, 4\n"
                     "R0 = TextureSample{index 1, Texture2D, flags IntCoords|LodLevel|Offset, binding 0.1} %0, %1, %2, "
                     "%4, %5\n"},
        ShortcutCase{"Target3NamesNothing", "Tlds R0, RZ, R2, R6 Handle=5 Target=3", "",
                     {"Invalid TLDS target \"3\"."}},
        ShortcutCase{"Target13NamesNothing", "Tlds R0, RZ, R2, R6 Handle=5 Target=13", "",
                     {"Invalid TLDS target \"13\"."}},
        ShortcutCase{"HalvesFourComponents", "TldsF16 R0, R8, R2, R6 Handle=5 Target=5 MaskIndex=4",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "%3, %4, %5, %6 = TextureSample{index 15, Texture2D, flags IntCoords|LodLevel, binding 0.1} %0, "
                     "%1, %2\n"
                     "%7 = PackHalf2x16 %3, %4\n"
                     "R0 = Copy %7\n"
                     "%8 = PackHalf2x16 %5, %6\n"
                     "R8 = Copy %8\n"}),
    CaseName<ShortcutCase>);

// --- TLD4S ---------------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Tld4s, ShortcutForms,
    ::testing::Values(
        // Without options y comes from run B; the component comes last.
        ShortcutCase{"NoOptionsBothPairs", "Tld4s R0, R8, R2, R6 Handle=5 GatherComponent=2",
                     "%0 = Copy R2\n"
                     "%1 = Copy R6\n"
                     "R0, R1, R8, R9 = TextureSample{index 15, Texture2D, flags Gather, binding 0.1} %0, %1, 2\n"},
        ShortcutCase{"FirstPairOnly", "Tld4s R0, RZ, R2, R6 Handle=5 GatherComponent=1",
                     "%0 = Copy R2\n"
                     "%1 = Copy R6\n"
                     "R0, R1 = TextureSample{index 3, Texture2D, flags Gather, binding 0.1} %0, %1, 1\n"},
        // Run B: the offsets, then the reference; the sources have the
        // reference first and no component.
        ShortcutCase{"DepthCompareAndOffsets", "Tld4s R0, R8, R2, R6 Handle=5 Dc=1 Aoffi=1 GatherComponent=3",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "%3 = Copy R7\n"
                     "%4 = BitfieldExtractS32 %2, 0, 6\n"
                     "%5 = BitfieldExtractS32 %2, 8, 6\n"
                     "R0, R1, R8, R9 = TextureSample{index 15, Texture2D|Shadow, flags Gather|Offset, binding 0.1} "
                     "%0, %1, %3, %4, %5\n"},
        ShortcutCase{"Offsets", "Tld4s R0, RZ, R2, R6 Handle=5 Aoffi=1 GatherComponent=0",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "%3 = BitfieldExtractS32 %2, 0, 6\n"
                     "%4 = BitfieldExtractS32 %2, 8, 6\n"
                     "R0, R1 = TextureSample{index 3, Texture2D, flags Gather|Offset, binding 0.1} %0, %1, %3, %4, 0\n"},
        ShortcutCase{"HalvesDepthCompare", "Tld4sF16 R0, R8, R2, R6 Handle=5 Dc=1",
                     "%0 = Copy R2\n"
                     "%1 = Copy R3\n"
                     "%2 = Copy R6\n"
                     "%3, %4, %5, %6 = TextureSample{index 15, Texture2D|Shadow, flags Gather, binding 0.1} %0, %1, "
                     "%2\n"
                     "%7 = PackHalf2x16 %3, %4\n"
                     "R0 = Copy %7\n"
                     "%8 = PackHalf2x16 %5, %6\n"
                     "R8 = Copy %8\n"}),
    CaseName<ShortcutCase>);

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
