/*
 * Checks how functions made of basic blocks and jumps turn into trees of if, else and do blocks,
 * with AstDump giving the text that is compared. Most tests write instructions block by block
 * through the fixture's builder, close the function with Finish and compare the result of Build;
 * what the dump does not show, such as helper masks and recorded inputs and outputs, is read from
 * info afterwards. Debug mode keeps results in their temporaries, while the optimised mode folds
 * expressions into their readers and drops temporaries nobody reads. The parameterised suite at
 * the end builds its own surroundings and compares two structurings of the same code.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredProgram.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "IrFunctionBuilder.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "support/Maxwell/FakeGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstDump.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/PhiFunctions.h"
#include "Tarnvale.Graphics.Shader/Translation/AttributeUsage.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::StorageKind;

// The order of the members matters: resources, usage and ir are constructed from the arena, and
// the first two also from the accessor, so both must be declared ahead of them. Members are
// destroyed in reverse, which lets the arena outlive its users.
class StructuredProgramTest : public testing::Test {
protected:
    // The whole result stays in info, so a test can look at masks or definitions after comparing
    // the text. Just the first function is dumped; tests with several functions call
    // MakeStructuredProgram themselves.
    std::string Build(std::vector<IntermediateRepresentation::Function*> functions, bool debugMode) {
        info = StructuredProgram::MakeStructuredProgram(arena, functions, usage, definitions, resources,
                                                        TargetLanguage::Spirv, debugMode);
        return AstDump::Dump(*info->Functions.at(0));
    }

    Common::Arena arena;
    TestSupport::Maxwell::FakeGpuAccessor accessor;
    Translation::ResourceManager resources{arena, ShaderStage::Fragment, accessor,
                                           Translation::ResourceReservations(false, false)};
    Translation::AttributeUsage usage{arena, accessor};
    Translation::ShaderDefinitions definitions{1, 1, 1};
    // Null until Build or a direct call of MakeStructuredProgram sets it, so it may be read only
    // after one of them.
    StructuredProgramInfo* info = nullptr;
    // Eight blocks are available to each test, numbered 0 to 7. A test passes Finish the number of
    // blocks it has filled, and a larger graph needs a larger number here.
    Testing::IrFunctionBuilder ir{arena, 8};

    // The first count blocks of ir as a function.
    IntermediateRepresentation::Function* Finish(int count) { return ir.Finish(count); }
};

TEST_F(StructuredProgramTest, StraightCodeKeepsItsOrder) {
    auto* a = ir.Def(0, Instruction::Add, {ir.Arg(0), ir.Const(1)});
    // The product is read just once, by the store, yet debug mode keeps it in %1 instead of
    // writing it into the store.
    auto* b = ir.Def(0, Instruction::Multiply, {a, a});
    ir.Use(0, b);
    ir.Append(0, IntermediateRepresentation::Operation::New(arena, Instruction::Return, nullptr, {}));
    EXPECT_EQ(Build({Finish(1)}, /*debugMode=*/true),
              "fun0 (; ) -> Void\n"
              "locals %0:S32 %1:S32\n"
              "%0 = Add(arg0, 1)\n"
              "%1 = Multiply(%0, %0)\n"
              "Store.StorageBuffer(0, 0, %1)\n"
              "Return()\n");
}

TEST_F(StructuredProgramTest, ForwardBranchOpensAnIfOnTheFallThroughCondition) {
    auto* c = ir.Def(0, Instruction::CompareLess, {ir.Arg(0), ir.Const(1)});
    // A branch on false leaves out block 1 when c is false, so the if can take c unchanged. The
    // branch on true further down leaves out block 3 when c is true, so its condition is negated.
    // With arg0 = 0 the stores are 1 and 4, with arg0 = 5 they are 3 and 4.
    ir.JumpIf(0, Instruction::BranchIfFalse, c, 2);
    ir.Use(1, ir.Const(1));
    ir.FallThrough(1);
    ir.JumpIf(2, Instruction::BranchIfTrue, c, 4);
    ir.Use(3, ir.Const(3));
    ir.FallThrough(3);
    ir.Use(4, ir.Const(4));
    EXPECT_EQ(Build({Finish(5)}, /*debugMode=*/true),
              "fun0 (; ) -> Void\n"
              "locals %0:Bool\n"
              "%0 = CompareLess(arg0, 1)\n"
              "if (%0) {\n"
              "  Store.StorageBuffer(0, 0, 1)\n"
              "}\n"
              "if (LogicalNot(%0)) {\n"
              "  Store.StorageBuffer(0, 0, 3)\n"
              "}\n"
              "Store.StorageBuffer(0, 0, 4)\n");
}

TEST_F(StructuredProgramTest, IfElse) {
    auto* c = ir.Def(0, Instruction::CompareLess, {ir.Arg(0), ir.Const(1)});
    ir.JumpIf(0, Instruction::BranchIfFalse, c, 2);
    ir.Use(1, ir.Const(1));
    // This jump over block 2 is what turns block 2 into the else branch. Its temporary %1 is
    // cleared at the start of the function, set to -1 (true) where the jump stood, and cleared
    // again at the target, block 3. Nothing reads it once the else exists, but debug mode leaves
    // the assignments in place.
    ir.Jump(1, 3);
    ir.Use(2, ir.Const(2));
    ir.FallThrough(2);
    ir.Use(3, ir.Const(3));
    EXPECT_EQ(Build({Finish(4)}, /*debugMode=*/true),
              "fun0 (; ) -> Void\n"
              "locals %0:Bool %1:Bool\n"
              "%1 = 0\n"
              "%0 = CompareLess(arg0, 1)\n"
              "if (%0) {\n"
              "  Store.StorageBuffer(0, 0, 1)\n"
              "  %1 = -1\n"
              "}\n"
              "else {\n"
              "  Store.StorageBuffer(0, 0, 2)\n"
              "}\n"
              "%1 = 0\n"
              "Store.StorageBuffer(0, 0, 3)\n");
}

TEST_F(StructuredProgramTest, ElseIfChainLosesItsGotoTemporaries) {
    auto* c1 = ir.Def(0, Instruction::CompareLess, {ir.Arg(0), ir.Const(1)});
    ir.JumpIf(0, Instruction::BranchIfFalse, c1, 2);
    ir.Use(1, ir.Const(1));
    // Blocks 1 and 3 both jump to the common end at block 5, so the second comparison and its two
    // branches nest inside the first else. The jumps leave assignments to temporaries as in the
    // IfElse test, but with debug mode off those have no reader and vanish, and both comparisons
    // move into their conditions. The list of locals is therefore empty.
    ir.Jump(1, 5);
    auto* c2 = ir.Def(2, Instruction::CompareLess, {ir.Arg(0), ir.Const(2)});
    ir.JumpIf(2, Instruction::BranchIfFalse, c2, 4);
    ir.Use(3, ir.Const(2));
    ir.Jump(3, 5);
    ir.Use(4, ir.Const(3));
    ir.FallThrough(4);
    ir.Use(5, ir.Const(4));
    EXPECT_EQ(Build({Finish(6)}, /*debugMode=*/false),
              "fun0 (; ) -> Void\n"
              "locals\n"
              "if (CompareLess(arg0, 1)) {\n"
              "  Store.StorageBuffer(0, 0, 1)\n"
              "}\n"
              "else {\n"
              "  if (CompareLess(arg0, 2)) {\n"
              "    Store.StorageBuffer(0, 0, 2)\n"
              "  }\n"
              "  else {\n"
              "    Store.StorageBuffer(0, 0, 3)\n"
              "  }\n"
              "}\n"
              "Store.StorageBuffer(0, 0, 4)\n");
}

TEST_F(StructuredProgramTest, SingleBlockLoop) {
    ir.Use(0, ir.Const(0));
    ir.FallThrough(0);
    ir.Use(1, ir.Const(1));
    // A branch back to its own block makes the block the body of a do loop, with the branch
    // condition as the loop condition. As the only jump to that header it needs no temporary.
    ir.JumpIf(1, Instruction::BranchIfTrue, ir.Arg(0), 1);
    ir.Use(2, ir.Const(2));
    EXPECT_EQ(Build({Finish(3)}, /*debugMode=*/true),
              "fun0 (; ) -> Void\n"
              "locals\n"
              "Store.StorageBuffer(0, 0, 0)\n"
              "do {\n"
              "  Store.StorageBuffer(0, 0, 1)\n"
              "} while (arg0)\n"
              "Store.StorageBuffer(0, 0, 2)\n");
}

// Blocks 1 to 5 form the outer loop, 2 to 4 the inner one; block 2 leaves
// both loops, block 3 jumps back to the inner loop's start.
TEST_F(StructuredProgramTest, NestedLoopsWithBreakAndContinue) {
    ir.Use(0, ir.Const(0));
    ir.FallThrough(0);
    ir.Use(1, ir.Const(1));
    ir.FallThrough(1);
    ir.Use(2, ir.Const(2));
    // The compare is an argument of JumpIf, so it is appended to the block before the branch is.
    // The jump leaves two loops at once, which one LoopBreak cannot do: its condition is kept in
    // %1, and a second test of %1 right after the inner loop breaks out of the outer one.
    ir.JumpIf(2, Instruction::BranchIfTrue, ir.Def(2, Instruction::CompareLess, {ir.Arg(0), ir.Const(1)}), 6);
    // Block 4 also jumps back to block 2 and closes the inner loop, so this earlier jump becomes a
    // LoopContinue. In a do loop that leads to the condition at the end, not to the start, which
    // is why %0 is combined into the condition: without it the pass would be repeated only if
    // block 4's comparison held too.
    ir.JumpIf(3, Instruction::BranchIfTrue, ir.Def(3, Instruction::CompareLess, {ir.Arg(0), ir.Const(2)}), 2);
    ir.Use(4, ir.Const(4));
    ir.JumpIf(4, Instruction::BranchIfTrue, ir.Def(4, Instruction::CompareLess, {ir.Arg(0), ir.Const(3)}), 2);
    ir.Use(5, ir.Const(5));
    // The only jump back to block 1, so the outer loop takes this comparison directly as its
    // condition, without a temporary.
    ir.JumpIf(5, Instruction::BranchIfTrue, ir.Def(5, Instruction::CompareLess, {ir.Arg(0), ir.Const(4)}), 1);
    ir.Use(6, ir.Const(6));
    EXPECT_EQ(Build({Finish(7)}, /*debugMode=*/false),
              "fun0 (; ) -> Void\n"
              "locals %0:Bool %1:Bool\n"
              "%1 = 0\n"
              "%0 = 0\n"
              "Store.StorageBuffer(0, 0, 0)\n"
              "do {\n"
              "  Store.StorageBuffer(0, 0, 1)\n"
              "  do {\n"
              "    %0 = 0\n"
              "    Store.StorageBuffer(0, 0, 2)\n"
              "    %1 = CompareLess(arg0, 1)\n"
              "    if (%1) {\n"
              "      LoopBreak()\n"
              "    }\n"
              "    %0 = CompareLess(arg0, 2)\n"
              "    if (%0) {\n"
              "      LoopContinue()\n"
              "    }\n"
              "    Store.StorageBuffer(0, 0, 4)\n"
              "  } while (LogicalOr(CompareLess(arg0, 3), %0))\n"
              "  if (%1) {\n"
              "    LoopBreak()\n"
              "  }\n"
              "  Store.StorageBuffer(0, 0, 5)\n"
              "} while (CompareLess(arg0, 4))\n"
              "%1 = 0\n"
              "Store.StorageBuffer(0, 0, 6)\n");
}

TEST_F(StructuredProgramTest, TwoBackEdgesToOneHeader) {
    ir.FallThrough(0);
    ir.Use(1, ir.Const(1));
    ir.FallThrough(1);
    // The first of two jumps back to block 1 turns into a LoopContinue, and the last one supplies
    // the loop. With arg0 true and arg1 false the original jump goes round again; the loop
    // condition LogicalOr(arg1, %0) gives the same result, whereas arg1 alone would end the loop.
    ir.JumpIf(2, Instruction::BranchIfTrue, ir.Arg(0), 1);
    ir.JumpIf(3, Instruction::BranchIfTrue, ir.Arg(1), 1);
    ir.Use(4, ir.Const(4));
    EXPECT_EQ(Build({Finish(5)}, /*debugMode=*/true),
              "fun0 (; ) -> Void\n"
              "locals %0:Bool\n"
              "%0 = 0\n"
              "do {\n"
              "  %0 = 0\n"
              "  Store.StorageBuffer(0, 0, 1)\n"
              "  %0 = arg0\n"
              "  if (%0) {\n"
              "    LoopContinue()\n"
              "  }\n"
              "} while (LogicalOr(arg1, %0))\n"
              "Store.StorageBuffer(0, 0, 4)\n");
}

TEST_F(StructuredProgramTest, SecondBackEdgeToTheEntryNeedsNoInitialisation) {
    ir.Use(0, ir.Const(0));
    // The loop header is the entry block itself, so the %0 = 0 at the top of the body is also the
    // first statement of the function. A separate assignment ahead of the loop, as in
    // TwoBackEdgesToOneHeader, would add nothing.
    ir.JumpIf(0, Instruction::BranchIfTrue, ir.Arg(0), 0);
    ir.JumpIf(1, Instruction::BranchIfTrue, ir.Arg(1), 0);
    ir.Use(2, ir.Const(2));
    EXPECT_EQ(Build({Finish(3)}, /*debugMode=*/true),
              "fun0 (; ) -> Void\n"
              "locals %0:Bool\n"
              "do {\n"
              "  %0 = 0\n"
              "  Store.StorageBuffer(0, 0, 0)\n"
              "  %0 = arg0\n"
              "  if (%0) {\n"
              "    LoopContinue()\n"
              "  }\n"
              "} while (LogicalOr(arg1, %0))\n"
              "Store.StorageBuffer(0, 0, 2)\n");
}

// Two exits from a loop to the same block share one temporary and label.
TEST_F(StructuredProgramTest, ForwardGotosOutOfALoopShareOneTemporary) {
    ir.FallThrough(0);
    ir.JumpIf(1, Instruction::BranchIfTrue, ir.Arg(0), 4);
    ir.Use(2, ir.Const(2));
    ir.JumpIf(2, Instruction::BranchIfTrue, ir.Arg(1), 4);
    // Leaving the loop normally, with arg2 false, also arrives at block 4, where both exits lead.
    // Either way the code continues at the same place, so no test of %0 is needed after the loop.
    ir.JumpIf(3, Instruction::BranchIfTrue, ir.Arg(2), 1);
    ir.Use(4, ir.Const(4));
    EXPECT_EQ(Build({Finish(5)}, /*debugMode=*/true),
              "fun0 (; ) -> Void\n"
              "locals %0:Bool\n"
              "%0 = 0\n"
              "do {\n"
              "  %0 = arg0\n"
              "  if (%0) {\n"
              "    LoopBreak()\n"
              "  }\n"
              "  Store.StorageBuffer(0, 0, 2)\n"
              "  %0 = arg1\n"
              "  if (%0) {\n"
              "    LoopBreak()\n"
              "  }\n"
              "} while (arg2)\n"
              "%0 = 0\n"
              "Store.StorageBuffer(0, 0, 4)\n");
}

// Block 1 jumps from inside one If into the middle of the next one.
TEST_F(StructuredProgramTest, GotoIntoABranch) {
    ir.JumpIf(0, Instruction::BranchIfTrue, ir.Arg(0), 2);
    ir.Use(1, ir.Const(1));
    // The jump starts under the condition of block 0 and ends behind block 3, so it cannot become
    // a plain if. Its condition is stored in %0, the second if is entered for arg2 or %0, and
    // block 3 is guarded by the negated %0. With arg0 and arg1 both false the stores are 1, 4 and
    // 5 whatever arg2 is. %0 may be cleared only at block 4, after both tests of it.
    ir.JumpIf(1, Instruction::BranchIfFalse, ir.Arg(1), 4);
    ir.JumpIf(2, Instruction::BranchIfFalse, ir.Arg(2), 5);
    ir.Use(3, ir.Const(3));
    ir.FallThrough(3);
    ir.Use(4, ir.Const(4));
    ir.FallThrough(4);
    ir.Use(5, ir.Const(5));
    EXPECT_EQ(Build({Finish(6)}, /*debugMode=*/false),
              "fun0 (; ) -> Void\n"
              "locals %0:Bool\n"
              "%0 = 0\n"
              "if (LogicalNot(arg0)) {\n"
              "  Store.StorageBuffer(0, 0, 1)\n"
              "  %0 = LogicalNot(arg1)\n"
              "}\n"
              "if (LogicalOr(arg2, %0)) {\n"
              "  if (LogicalNot(%0)) {\n"
              "    Store.StorageBuffer(0, 0, 3)\n"
              "  }\n"
              "  %0 = 0\n"
              "  Store.StorageBuffer(0, 0, 4)\n"
              "}\n"
              "Store.StorageBuffer(0, 0, 5)\n");
}

// The phi's value at the start of the last pass is read after the loop.
TEST_F(StructuredProgramTest, PhiOfALoopCarriedValue) {
    ir.FallThrough(0);
    auto* i = ir.Local();
    // The phi reads this value before the Add defines it, so the local has to exist ahead of both.
    auto* next = ir.Local();
    // Each pair names a source block and the value arriving from it. The phi becomes two
    // temporaries: %0 is written at the end of each source block, and %1 takes its value at the
    // start of the loop body.
    ir.Phi(1, i, {{0, ir.Const(0)}, {1, next}});
    ir.Op(1, Instruction::Add, next, {i, ir.Const(1)});
    auto* c = ir.Def(1, Instruction::CompareLess, {next, ir.Const(10)});
    ir.JumpIf(1, Instruction::BranchIfTrue, c, 1);
    // Shows why %1 cannot be merged with %0. In the last pass %1 is 9, the Add gives 10, and %0 is
    // already 10 when the comparison ends the loop. The store must write 9, the value the phi had
    // in that pass.
    ir.Use(2, i);
    EXPECT_EQ(Build({Finish(3)}, /*debugMode=*/false),
              "fun0 (; ) -> Void\n"
              "locals %0:S32 %1:S32 %2:S32\n"
              "%0 = 0\n"
              "do {\n"
              "  %1 = %0\n"
              "  %2 = Add(%1, 1)\n"
              "  %0 = %2\n"
              "} while (CompareLess(%2, 10))\n"
              "Store.StorageBuffer(0, 0, %1)\n");
}

TEST_F(StructuredProgramTest, PhisOfASwap) {
    ir.FallThrough(0);
    auto* a = ir.Local();
    auto* b = ir.Local();
    // The two phis exchange their values on each pass, starting from a = 1 and b = 2. Both are
    // first read into %2 and %3 and only then written back crosswise, so the second pass sees a =
    // 2 and b = 1. Assigning one directly to the other would lose a value and leave both equal.
    // The phi created last comes first in the expected tree.
    ir.Phi(1, b, {{0, ir.Const(2)}, {1, a}});
    ir.Phi(1, a, {{0, ir.Const(1)}, {1, b}});
    ir.JumpIf(1, Instruction::BranchIfTrue, ir.Arg(0), 1);
    // The last argument becomes the second operand of the store, which keeps the two results apart
    // in the dump: %2 is a and %3 is b.
    ir.Use(2, a, 0);
    ir.Use(2, b, 1);
    EXPECT_EQ(Build({Finish(3)}, /*debugMode=*/false),
              "fun0 (; ) -> Void\n"
              "locals %0:S32 %1:S32 %2:S32 %3:S32\n"
              "%0 = 1\n"
              "%1 = 2\n"
              "do {\n"
              "  %2 = %0\n"
              "  %3 = %1\n"
              "  %0 = %3\n"
              "  %1 = %2\n"
              "} while (arg0)\n"
              "Store.StorageBuffer(0, 0, %2)\n"
              "Store.StorageBuffer(0, 1, %3)\n");
}

TEST_F(StructuredProgramTest, BitwiseOperationsOfBooleansBecomeLogical) {
    auto* c1 = ir.Def(0, Instruction::CompareLess, {ir.Arg(0), ir.Const(1)});
    auto* c2 = ir.Def(0, Instruction::CompareLess, {ir.Arg(1), ir.Const(1)});
    ir.Def(0, Instruction::BitwiseAnd, {c1, c2});
    // Here one operand is a constant, not a Bool, so the instruction stays bitwise and the result
    // is S32. The one before it has two Bool operands and turns into LogicalAnd with a Bool
    // result.
    ir.Def(0, Instruction::BitwiseAnd, {c1, ir.Const(-1)});
    EXPECT_EQ(Build({Finish(1)}, /*debugMode=*/true),
              "fun0 (; ) -> Void\n"
              "locals %0:Bool %1:Bool %2:Bool %3:S32\n"
              "%0 = CompareLess(arg0, 1)\n"
              "%1 = CompareLess(arg1, 1)\n"
              "%2 = LogicalAnd(%0, %1)\n"
              "%3 = BitwiseAnd(%0, -1)\n");
}

TEST_F(StructuredProgramTest, CopiesAndSelectsTakeTheirTypeFromTheirReaders) {
    // A copy has no type of its own. This one is read by another copy, whose reader converts from
    // FP32, so the search runs through both and types %0 and %1 as FP32.
    auto* a = ir.Def(0, Instruction::Copy, {ir.Arg(0)});
    auto* b = ir.Def(0, Instruction::Copy, {a});
    ir.Def(0, Instruction::ConvertFP32ToS32, {b});
    // Nobody reads this copy, so the search finds nothing and the type is S32.
    ir.Def(0, Instruction::Copy, {ir.Arg(1)});
    // The single-float Add that reads the select decides the type, and the select itself carries
    // FP32 in the dump as well.
    auto* select = ir.Def(0, Instruction::ConditionalSelect, {ir.Arg(2), ir.Arg(3), ir.Arg(4)});
    ir.Def(0, Instruction::Add | Instruction::FP32, {select, select});
    EXPECT_EQ(Build({Finish(1)}, /*debugMode=*/true),
              "fun0 (; ) -> Void\n"
              "locals %0:FP32 %1:FP32 %2:S32 %3:S32 %4:FP32 %5:FP32\n"
              "%0 = arg0\n"
              "%1 = %0\n"
              "%2 = ConvertFP32ToS32(%1)\n"
              "%3 = arg1\n"
              "%4 = ConditionalSelect.FP32(arg2, arg3, arg4)\n"
              "%5 = Add.FP32(%4, %4)\n");
}

// The type search follows use sets in the order the uses were made: here the
// conversion became a reader of x before the comparison, although it was
// created after it.
TEST_F(StructuredProgramTest, TypeSearchFollowsTheOrderOfUses) {
    auto* x = ir.Def(0, Instruction::Copy, {ir.Arg(0)});
    // Created with constants at first, so that x does not yet gain a reader here.
    auto* compare = IntermediateRepresentation::Operation::New(arena, Instruction::CompareLess, ir.Local(),
                                                               {ir.Const(0), ir.Const(1)});
    auto* convert = IntermediateRepresentation::Operation::New(arena, Instruction::ConvertFP32ToS32, ir.Local(),
                                                               {x});
    // Only now does the comparison become a reader of x, after the conversion already is one. In
    // the block the comparison still comes first, so a search in the order of the code would meet
    // its integer operand before the FP32 of the conversion.
    compare->SetSource(0, x);
    ir.Append(0, compare);
    ir.Append(0, convert);
    Build({Finish(1)}, /*debugMode=*/true);
    EXPECT_EQ(info->Functions[0]->Locals.First()->VarType, AggregateType::FP32);
}

TEST_F(StructuredProgramTest, VectorTextureResultGoesThroughAVectorTemporary) {
    using IntermediateRepresentation::TextureOperation;
    // The mask 0b1011 selects components 0, 1 and 3, one for each of the three destinations. The
    // operation writes one FP32x3 temporary, from which the destinations are extracted by position
    // in the packed vector: component 3 is therefore element 2.
    ir.Append(0, TextureOperation::New(arena, Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown,
                                       IntermediateRepresentation::TextureFlags::None, 0, 1, /*index=*/0b1011,
                                       {ir.Local(), ir.Local(), ir.Local()}, {ir.Arg(0), ir.Arg(1)}));
    // A single destination needs no vector, so the result goes straight into the local. Its type
    // follows the image format, U32 for R32Uint, while the sample above gives FP32.
    ir.Append(0, TextureOperation::New(arena, Instruction::ImageLoad, SamplerType::Texture2D, TextureFormat::R32Uint,
                                       IntermediateRepresentation::TextureFlags::None, 0, 2, /*index=*/1,
                                       {ir.Local()}, {ir.Arg(0), ir.Arg(1)}));
    EXPECT_EQ(Build({Finish(1)}, /*debugMode=*/true),
              "fun0 (; ) -> Void\n"
              "locals %0:FP32x3 %1:FP32 %2:FP32 %3:FP32 %4:U32\n"
              "%0 = TextureSample<Texture2D 0.1>[11](arg0, arg1)\n"
              "%1 = VectorExtract(%0, 0)\n"
              "%2 = VectorExtract(%0, 1)\n"
              "%3 = VectorExtract(%0, 2)\n"
              "%4 = ImageLoad<Texture2D 0.2 R32Uint>[1](arg0, arg1)\n");
}

TEST_F(StructuredProgramTest, CallArgumentsGoThroughTemporariesForSpirv) {
    // The callee returns a value and has two input arguments and one output argument, as the
    // signature in the dump shows. That split tells which sources of the call are inputs.
    Testing::IrFunctionBuilder callee(arena, 1);
    auto* out = ir.Local();
    // The first source is the index of the called function and stays a constant. For SPIR-V the
    // two inputs are copied into %0 and %1 ahead of the call, even the constant 5, while the
    // output argument is passed as the local itself.
    ir.Append(0, IntermediateRepresentation::Operation::New(arena, Instruction::Call, nullptr,
                                                            {ir.Const(1), ir.Arg(0), ir.Const(5), out}));
    std::vector<IntermediateRepresentation::Function*> functions{Finish(1), callee.Finish("fun1", true, 2, 1)};
    info = StructuredProgram::MakeStructuredProgram(arena, functions, usage, definitions, resources,
                                                    TargetLanguage::Spirv, /*debugMode=*/true);
    EXPECT_EQ(AstDump::DumpBody(*info->Functions[0]),
              "%0 = arg0\n"
              "%1 = 5\n"
              "Call(1, %0, %1, %2)\n");
    // The output argument is the third local, after the two input temporaries. Its one use is the
    // operand of the call.
    AstOperand* outLocal = info->Functions[0]->Locals.ToVector().at(2);
    EXPECT_EQ(outLocal->Uses.Count(), 1u);
    EXPECT_EQ(AstDump::Dump(*info->Functions[1]), "fun1 (S32, S32; S32) -> S32\nlocals\n");

    // The GLSL half has an arena and builders of its own, because block 0 of the fixture's builder
    // already holds the SPIR-V call. There the input is written directly into the call and no copy
    // is made.
    Common::Arena glslArena;
    Testing::IrFunctionBuilder caller(glslArena, 1);
    caller.Append(0, IntermediateRepresentation::Operation::New(glslArena, Instruction::Call, nullptr,
                                                                {caller.Const(1), caller.Arg(0), caller.Local()}));
    Testing::IrFunctionBuilder glslCallee(glslArena, 1);
    std::vector<IntermediateRepresentation::Function*> glslFunctions{caller.Finish(),
                                                                     glslCallee.Finish("fun1", false, 1, 1)};
    info = StructuredProgram::MakeStructuredProgram(glslArena, glslFunctions, usage, definitions, resources,
                                                    TargetLanguage::Glsl, /*debugMode=*/true);
    EXPECT_EQ(AstDump::DumpBody(*info->Functions[0]), "Call(1, arg0, %0)\n");
}

TEST_F(StructuredProgramTest, CallOfAMissingFunctionFails) {
    // The list holds function 0 alone, so looking up the callee with index 3 has to fail while the
    // program is built.
    ir.Append(0, IntermediateRepresentation::Operation::New(arena, Instruction::Call, nullptr, {ir.Const(3)}));
    EXPECT_THROW(Build({Finish(1)}, /*debugMode=*/true), Common::IndexOutOfRangeException);
}

TEST_F(StructuredProgramTest, ConstantBufferReadsMarkTheirBuffersAsUsed) {
    // Word 9 of buffer 3 lies in vector 2, component 1 (9 = 4 * 2 + 1), which gives the last two
    // operands of the load. Its first operand is the binding assigned to the buffer, 1, not the
    // slot number 3.
    ir.Def(0, Instruction::Copy, {IntermediateRepresentation::OperandHelper::ConstantBuffer(arena, 3, 9)});
    // This load names binding 7 itself, so its operands stay as they are. The binding is marked as
    // used, but no buffer definition is added for it: the table holds two entries at the end.
    ir.Append(0, IntermediateRepresentation::Operation::New(arena, Instruction::Load, StorageKind::ConstantBuffer,
                                                            ir.Local(), {ir.Const(7), ir.Const(0), ir.Const(0)}));
    EXPECT_EQ(AstDump::DumpBody(*StructuredProgram::MakeStructuredProgram(
                  arena, std::vector{Finish(1)}, usage, definitions, resources, TargetLanguage::Spirv, true)
                                     ->Functions[0]),
              "%0 = Load.ConstantBuffer(1, 0, 2, 1)\n"
              "%1 = Load.ConstantBuffer(7, 0, 0)\n");
    EXPECT_EQ(resources.ConstantBufferBindingsInUse(), (std::unordered_set<int32_t>{1, 7}));
    EXPECT_EQ(resources.Properties().ConstantBuffers().Count(), 2u); // the support buffer and fp_c3
}

TEST_F(StructuredProgramTest, HelperFunctionsAndCommentsAreRecorded) {
    ir.Def(0, Instruction::MultiplyHighU32, {ir.Arg(0), ir.Arg(1)});
    // An instruction without a destination still becomes a statement and adds its helper. The mask
    // gathers the helpers of the whole program, so both bits are expected at the end.
    ir.Append(0, IntermediateRepresentation::Operation::New(arena, Instruction::FSIBegin, nullptr, {}));
    ir.Append(0, IntermediateRepresentation::CommentNode::New(arena, "IADD R0, R1, R2"));
    EXPECT_EQ(Build({Finish(1)}, /*debugMode=*/true),
              "fun0 (; ) -> Void\n"
              "locals %0:U32\n"
              "%0 = MultiplyHighU32(arg0, arg1)\n"
              "FSIBegin()\n"
              "// IADD R0, R1, R2\n");
    EXPECT_EQ(info->HelperFunctionsMask, HelperFunctionsMask::MultiplyHighU32 | HelperFunctionsMask::FSI);
}

// Integer forms take no helper; each float precision takes its own.
TEST_F(StructuredProgramTest, SingleFloatMinimumsAndMaximumsRecordTheirHelper) {
    ir.Def(0, Instruction::Minimum, {ir.Arg(0), ir.Arg(1)});
    ir.Def(0, Instruction::MaximumU32, {ir.Arg(0), ir.Arg(1)});
    // Of the three operations only this one carries FP32, so it alone adds a bit. Its result has
    // no reader and debug mode is off, yet the helper is recorded.
    ir.Def(0, Instruction::Maximum | Instruction::FP32, {ir.Arg(0), ir.Arg(1)});
    Build({Finish(1)}, /*debugMode=*/false);
    EXPECT_EQ(info->HelperFunctionsMask, HelperFunctionsMask::MinMaxF32);
}

TEST_F(StructuredProgramTest, DoubleFloatMinimumsAndMaximumsRecordTheirHelper) {
    // The same instruction with FP64 records a different bit than its FP32 form, and the exact
    // comparison shows that the FP32 bit is not set along with it.
    ir.Def(0, Instruction::Minimum | Instruction::FP64, {ir.Arg(0), ir.Arg(1)});
    Build({Finish(1)}, /*debugMode=*/false);
    EXPECT_EQ(info->HelperFunctionsMask, HelperFunctionsMask::MinMaxF64);
}

TEST_F(StructuredProgramTest, LoadsAndStoresOfInputsAndOutputsAreRecordedOnce) {
    using IntermediateRepresentation::IoVariable;
    // Builds the operands in the order both instructions expect: the variable, then its indices,
    // and for a store the value at the end. A load has a destination instead of that value.
    auto io = [&](StorageKind kind, IoVariable variable, std::initializer_list<int32_t> indices) {
        std::vector<IntermediateRepresentation::Operand*> sources{ir.Const(static_cast<int32_t>(variable))};
        for (int32_t index : indices) {
            sources.push_back(ir.Const(index));
        }
        if (kind == StorageKind::Output) {
            sources.push_back(ir.Arg(0));
        }
        ir.Append(0, IntermediateRepresentation::Operation::New(arena, kind == StorageKind::Output ? Instruction::Store
                                                                                                    : Instruction::Load,
                                                                kind, kind == StorageKind::Output ? nullptr : ir.Local(),
                                                                sources));
    };
    io(StorageKind::Input, IoVariable::Position, {1});
    // The location is part of the record but the component is not: indices 2 and 1 give
    // Output.UserDefined.2.0.
    io(StorageKind::Output, IoVariable::UserDefined, {2, 1});
    io(StorageKind::Output, IoVariable::FragmentOutputColor, {3, 0});
    // Reads another component of Position than the first load. As the record leaves the component
    // out, it equals the existing entry and no fourth one appears.
    io(StorageKind::Input, IoVariable::Position, {2});
    Build({Finish(1)}, /*debugMode=*/true);
    std::vector<std::string> recorded;
    for (const IoDefinition& definition : info->IoDefinitions) {
        recorded.push_back(definition.ToString());
    }
    EXPECT_EQ(recorded, (std::vector<std::string>{"Input.Position.0.0", "Output.UserDefined.2.0",
                                                  "Output.FragmentOutputColor.3.0"}));
}

// With transform feedback a user output records its component when the
// captured run at its location gives it one component of its own.
TEST_F(StructuredProgramTest, TransformFeedbackDecidesWhetherAnOutputComponentIsRecorded) {
    using IntermediateRepresentation::IoVariable;
    definitions.StageBeforeFragment = true;
    definitions.TransformFeedbackEnabled = true;
    // Indexed by component, with location 0 starting at 32, so location 3 occupies entries 44 to
    // 47. Location 2 is left at the default and counts as not captured.
    std::vector<Translation::TransformFeedbackOutput> outputs(128);
    for (int component = 0; component < 4; ++component) {
        // Location 3 is captured as one run of four components.
        outputs[32 + 4 * 3 + component] = Translation::TransformFeedbackOutput(true, 0, 4 * component, 16);
    }
    definitions.TransformFeedbackOutputs = outputs;
    // Both stores write component 1. At location 2 it is recorded by itself, as 2.1; at location 3
    // it belongs to the run of four, so the record names the start of the run, 3.0.
    for (int32_t location : {2, 3}) {
        ir.Append(0, IntermediateRepresentation::Operation::New(
                         arena, Instruction::Store, StorageKind::Output, nullptr,
                         {ir.Const(static_cast<int32_t>(IoVariable::UserDefined)), ir.Const(location), ir.Const(1),
                          ir.Arg(0)}));
    }
    Build({Finish(1)}, /*debugMode=*/true);
    std::vector<std::string> recorded;
    for (const IoDefinition& definition : info->IoDefinitions) {
        recorded.push_back(definition.ToString());
    }
    EXPECT_EQ(recorded, (std::vector<std::string>{"Output.UserDefined.2.1", "Output.UserDefined.3.0"}));
}

TEST_F(StructuredProgramTest, PassthroughGeometryShaderPassesTheBuiltInInputsOn) {
    // The function is empty, so the three recorded inputs come from this flag alone and not from
    // any load.
    definitions.GpPassthrough = true;
    Build({Finish(1)}, /*debugMode=*/true);
    std::vector<std::string> recorded;
    for (const IoDefinition& definition : info->IoDefinitions) {
        recorded.push_back(definition.ToString());
    }
    EXPECT_EQ(recorded,
              (std::vector<std::string>{"Input.Position.0.0", "Input.PointSize.0.0", "Input.ClipDistance.0.0"}));
}

TEST_F(StructuredProgramTest, EveryFunctionBecomesOneStructuredFunctionInOrder) {
    // A function without blocks is valid input: it still yields a structured function with its
    // arguments, return type and an empty main block.
    Testing::IrFunctionBuilder empty(arena, 0);
    ir.Use(0, ir.Arg(2));
    std::vector<IntermediateRepresentation::Function*> functions{Finish(1), empty.Finish("fun1", true, 1, 2)};
    info = StructuredProgram::MakeStructuredProgram(arena, functions, usage, definitions, resources,
                                                    TargetLanguage::Spirv, /*debugMode=*/false);
    ASSERT_EQ(info->Functions.size(), 2u);
    EXPECT_EQ(AstDump::Dump(*info->Functions[0]), "fun0 (; ) -> Void\nlocals\nStore.StorageBuffer(0, 0, arg2)\n");
    EXPECT_EQ(AstDump::Dump(*info->Functions[1]), "fun1 (S32; S32, S32) -> S32\nlocals\n");
    EXPECT_EQ(info->Functions[1]->MainBlock->Type, AstBlockType::Main);
    // The main block is the root of the tree, and a walk upwards through the parents ends at this
    // null.
    EXPECT_EQ(info->Functions[1]->MainBlock->Parent(), nullptr);
}

TEST_F(StructuredProgramTest, LogicalTwinOfANonBitwiseInstructionIsAnError) {
    EXPECT_EQ(StructuredProgram::GetLogicalFromBitwiseInst(Instruction::BitwiseNot), Instruction::LogicalNot);
    try {
        StructuredProgram::GetLogicalFromBitwiseInst(Instruction::Add);
        // FAIL records the failure and returns from the test, so reaching it cannot be mistaken
        // for the expected exception. The try block is used in place of EXPECT_THROW because the
        // message is compared too.
        FAIL();
    } catch (const Common::ArgumentException& e) {
        EXPECT_EQ(e.Message(), "Unexpected instruction \"Add\".");
    }
}

// The structuring reads phis as they are; the tree must be the one it builds
// from the copies that IR phi removal leaves, statement for statement and
// type for type (the types come from walks through the copies).
struct PhiCase {
    // Becomes part of the test's name, so it must be unique in the suite and hold only characters
    // GoogleTest accepts there.
    const char* Name;
    // Sizes the builder and is passed to Finish as well, so it must cover every block that Build
    // fills.
    int Blocks;
    // Called anew for each structuring. As a plain function pointer it accepts only lambdas
    // without captures, so a case cannot carry state from one call to the next.
    void (*Build)(Testing::IrFunctionBuilder& ir);
};

class PhiRemovalEquivalenceTest : public testing::TestWithParam<PhiCase> {
protected:
    // Builds everything afresh on each call, since phi removal changes the blocks in place and
    // structuring records bindings in the resources. Sharing any of it would let the first run
    // influence the second, and the comparison would prove nothing.
    static std::string Structure(const PhiCase& phiCase, bool removeFirst, bool debugMode) {
        Common::Arena arena;
        TestSupport::Maxwell::FakeGpuAccessor accessor;
        Translation::ResourceManager resources{arena, ShaderStage::Fragment, accessor,
                                               Translation::ResourceReservations(false, false)};
        Translation::AttributeUsage usage{arena, accessor};
        Translation::ShaderDefinitions definitions{1, 1, 1};
        Testing::IrFunctionBuilder ir{arena, phiCase.Blocks};
        phiCase.Build(ir);
        IntermediateRepresentation::Function* function = ir.Finish(phiCase.Blocks);
        if (removeFirst) {
            // Has to run between Finish and the structuring: it rewrites the finished function's
            // phis into copies, which the structuring then reads as ordinary code.
            PhiFunctions::Remove(arena, function->Blocks);
        }
        std::vector<IntermediateRepresentation::Function*> functions{function};
        StructuredProgramInfo* info = StructuredProgram::MakeStructuredProgram(
            arena, functions, usage, definitions, resources, TargetLanguage::Spirv, debugMode);
        return AstDump::Dump(*info->Functions.at(0));
    }
};

TEST_P(PhiRemovalEquivalenceTest, GivesTheTreeOfTheRemovedPhis) {
    // Both modes are compared because they can differ separately: debug mode shows each copy and
    // its type, and the optimised mode shows which copies get folded away.
    for (bool debugMode : {true, false}) {
        SCOPED_TRACE(debugMode ? "debug mode" : "optimised");
        EXPECT_EQ(Structure(GetParam(), /*removeFirst=*/false, debugMode),
                  Structure(GetParam(), /*removeFirst=*/true, debugMode));
    }
}

constexpr Instruction AddF64 = Instruction::Add | Instruction::FP64;
constexpr Instruction AddF32 = Instruction::Add | Instruction::FP32;

INSTANTIATE_TEST_SUITE_P(
    Cases, PhiRemovalEquivalenceTest,
    testing::Values(
        // A double carried round a loop: the copies must keep it a double.
        PhiCase{"DoubleCarriedRoundALoop", 3,
                [](Testing::IrFunctionBuilder& ir) {
                    auto* d0 = ir.Def(0, AddF64, {ir.Arg(0), ir.Arg(1)});
                    ir.FallThrough(0);
                    auto* d = ir.Local();
                    auto* d1 = ir.Local();
                    // Each source of the phi is an FP64 sum, and the sum in the loop reads d as
                    // FP64 too. The type has to survive the walk through the copies on both sides
                    // of the phi.
                    ir.Phi(1, d, {{0, d0}, {1, d1}});
                    ir.Op(1, AddF64, d1, {d, d0});
                    ir.JumpIf(1, Instruction::BranchIfTrue, ir.Arg(2), 1);
                    ir.Use(2, d);
                }},
        // Two phis reading each other, a select of both and float readers.
        PhiCase{"SwapWithASelectAndFloatReaders", 3,
                [](Testing::IrFunctionBuilder& ir) {
                    ir.FallThrough(0);
                    auto* a = ir.Local();
                    auto* b = ir.Local();
                    // The phis read each other, so a walk from one leads to the other and back and
                    // has to end all the same.
                    ir.Phi(1, b, {{0, ir.Const(2)}, {1, a}});
                    ir.Phi(1, a, {{0, ir.Arg(0)}, {1, b}});
                    // An integer reader of a, while the Add in block 2 reads a and b as FP32. The
                    // type then depends on which reader the walk meets first, so the uses must be
                    // visited in the same order with and without removal.
                    auto* c = ir.Def(1, Instruction::CompareEqual, {a, ir.Const(0)});
                    auto* s = ir.Def(1, Instruction::ConditionalSelect, {c, a, b});
                    ir.Use(1, s);
                    ir.JumpIf(1, Instruction::BranchIfFalse, c, 1);
                    auto* f = ir.Def(2, AddF32, {a, b});
                    ir.Use(2, f);
                }},
        // Nested loops: the inner phi reads the outer one, and one source
        // block falls through, so its copy goes at its very end.
        PhiCase{"NestedLoopsWithAFallThroughSource", 5,
                [](Testing::IrFunctionBuilder& ir) {
                    ir.FallThrough(0);
                    auto* x = ir.Local();
                    auto* x2 = ir.Local();
                    auto* y = ir.Local();
                    auto* y2 = ir.Local();
                    ir.Phi(1, x, {{0, ir.Const(0)}, {3, x2}});
                    ir.FallThrough(1);
                    ir.Phi(2, y, {{1, x}, {2, y2}});
                    // An integer sum, which block 3 later reads as FP32 together with x. The
                    // conflicting readers make a changed order of uses visible in the types.
                    ir.Op(2, Instruction::Add, y2, {y, ir.Const(1)});
                    auto* c = ir.Def(2, Instruction::CompareLess, {y2, ir.Const(5)});
                    ir.JumpIf(2, Instruction::BranchIfTrue, c, 2);
                    ir.Op(3, AddF32, x2, {y2, x});
                    auto* c2 = ir.Def(3, Instruction::CompareLess, {x2, ir.Arg(0)});
                    ir.JumpIf(3, Instruction::BranchIfTrue, c2, 1);
                    ir.Use(4, x);
                }},
        // A phi read by two later phis and by a double operation after a
        // branch that skips one of its sources.
        PhiCase{"PhiReadByTwoPhisAndADouble", 4,
                [](Testing::IrFunctionBuilder& ir) {
                    ir.FallThrough(0);
                    auto* p = ir.Local();
                    auto* q = ir.Local();
                    auto* r = ir.Local();
                    auto* p2 = ir.Local();
                    ir.Phi(1, p, {{0, ir.Arg(1)}, {2, p2}});
                    // Leaves for block 3 without passing block 2, so block 3 has two predecessors
                    // and its phis take p or 7 on this path, and p2 or p on the other.
                    ir.JumpIf(1, Instruction::BranchIfTrue, ir.Arg(0), 3);
                    ir.Op(2, Instruction::Multiply, p2, {p, p});
                    // If the branch is not taken, control falls into block 3. The end of this
                    // block therefore feeds the phi of block 1 and both phis of block 3.
                    ir.JumpIf(2, Instruction::BranchIfTrue, ir.Arg(2), 1);
                    ir.Phi(3, q, {{1, p}, {2, p2}});
                    ir.Phi(3, r, {{1, ir.Const(7)}, {2, p}});
                    // Reads both phis as FP64, so the walk from p reaches a double through either
                    // of them, while the Multiply in block 2 reads p without a float type.
                    auto* d = ir.Def(3, AddF64, {q, r});
                    ir.Use(3, d);
                }}),
    [](const testing::TestParamInfo<PhiCase>& param) { return std::string(param.param.Name); });

} // namespace
} // namespace Tarnvale::Graphics::Shader::StructuredIr
