// The decoder's jump-table reads through the job-backed accessor: the table
// comes from the job's "c1", and entries past it read 0 and leave a note.

#include "tool/Accessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/Decoders/Decoder.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "support/Maxwell/MaxwellAssembler.h"
#include "tool/Json/JsonNode.h"

namespace SwshDezuv {
namespace {

using namespace Tarnvale::Graphics::Shader;

TEST(AccessorJumpTable, EntriesComeFromTheJobAndReadsPastItAreNoted) {
    // A switch over four cases with a table at c[0x1][0x8]; the job's c1
    // holds the first three entries (0x08, 0x00 and 0x18 after two unused
    // words), so the fourth reads 0 too.
    const TestSupport::Maxwell::Program program = TestSupport::Maxwell::Assemble(R"(
            ImnmxI R1, R2, 3, PT
            ShlI R3, R1, 2
            Ldc R4, R3 [20..35]=0x8 [36..40]=1
            Brx R4, cases
        cases:
            Exit
            Exit
            Exit
            Exit
    )");
    Json::JsonDocument job(R"({"stage": "cs", "c1": "0000000000000000080000000000000018000000"})");
    Accessor accessor(program.Bytes(), job.Root());
    Translation::ShaderDefinitions definitions(1, 1, 1);
    Tarnvale::Common::Arena arena;

    const Decoders::DecodedProgram decoded = Decoders::Decoder::Decode(arena, definitions, accessor, 0);

    const Decoders::Block& brx = *decoded.EntryFunction->Blocks()[0];
    ASSERT_EQ(brx.Successors.size(), 3u);
    EXPECT_EQ(brx.Successors[0]->StartAddress, 0x38u);
    EXPECT_EQ(brx.Successors[1]->StartAddress, 0x30u);
    EXPECT_EQ(brx.Successors[2]->StartAddress, 0x48u);
    EXPECT_EQ(decoded.ConstantBuffer1Size, 0x18);
    ASSERT_EQ(accessor.Notes().size(), 1u);
    EXPECT_EQ(accessor.Notes()[0], "c1 读越界 +14（c1 长 20）");
}

} // namespace
} // namespace SwshDezuv
