/*
 * Runs the pass over one block holding a single addition that reads one constant buffer word, then
 * looks at two results: whether the DrawParameters flag was raised in the fixture's features_, and
 * whether the IR dump is the same as before. The pass only records a need here and rewrites
 * nothing.
 */
#include "Tarnvale.Graphics.Shader/Translation/Transforms/DrawParametersReplace.h"

#include <gtest/gtest.h>

#include <string>

#include "Tarnvale.Graphics.Shader/Translation/PassTestSupport.h" // test helper
#include "Tarnvale.Graphics.Shader/Translation/Transforms/TransformPasses.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;
using Testing::IrBuilder;
using IoVariable = IrBuilder::IoVariable;

class DrawParametersReplaceTest : public Testing::PassContextTest {};

TEST_F(DrawParametersReplaceTest, DrawParametersAreNotedForVertexShadersReadingTheirWords) {
    struct Case {
        ShaderStage stage;
        int32_t slot;
        int32_t word;
        bool noted;
    };
    // Words 400 to 402 of slot 0 count, and 399 and 403 are the neighbours just outside. The last
    // two rows use a word in range but the wrong slot or stage.
    const Case cases[] = {
        {ShaderStage::Vertex, 0, 400, true},  {ShaderStage::Vertex, 0, 401, true},
        {ShaderStage::Vertex, 0, 402, true},  {ShaderStage::Vertex, 0, 403, false},
        {ShaderStage::Vertex, 0, 399, false}, {ShaderStage::Vertex, 1, 400, false},
        {ShaderStage::Fragment, 0, 401, false},
    };
    for (const Case& c : cases) {
        Common::Arena arena;
        IrBuilder ir(arena);
        auto* block = ir.AddBlock();
        ir.Emit(block, Instruction::Add, {ir.Const(1), ir.Cbuf(c.slot, c.word)});
        std::string before = ir.Dump();
        // The flag would otherwise stay set from an earlier case, as features_ belongs to the
        // fixture and outlives the loop.
        features_ = FeatureFlags::None;
        TransformPasses::RunPass<DrawParametersReplace>(Context(c.stage, TargetLanguage::Spirv, &ir.Blocks));
        EXPECT_EQ(HasFlag(features_, FeatureFlags::DrawParameters), c.noted) << c.slot << " " << c.word;
        EXPECT_EQ(ir.Dump(), before);
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
