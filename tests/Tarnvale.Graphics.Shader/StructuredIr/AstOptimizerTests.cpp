/*
 * Tests which assignments the optimiser folds into their readers, which it deletes and which it
 * must leave in place, along with the removal of empty blocks. A test builds a function with the
 * inherited tree builder, runs Optimize on it, and compares the dumped text or checks which node a
 * reader now holds. Use supplies a reader with a visible effect, and Clobber supplies a write that
 * some expressions must not cross. Dumps number the locals that are still declared, in order of
 * declaration, so the numbers shift when a local disappears.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOptimizer.h"

#include <gtest/gtest.h>

#include <array>

#include "AstTreeBuilder.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstTextureOperation.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::StorageKind;
using IntermediateRepresentation::TextureFlags;

class AstOptimizerTest : public testing::Test, protected Testing::AstTreeBuilder {
protected:
    void Optimize(bool debugMode = false) { AstOptimizer::Optimize(arena, Function, debugMode); }

    // Store.StorageBuffer(0, index, value): a statement that reads value.
    AstOperation* Use(AstBlock* parent, IAstNode* value, int32_t index = 0) {
        // The value is source 2 of the store, which is why tests look at Sources()[2]. The index
        // only tells several stores apart in the dump.
        return Statement(parent, Op(Instruction::Store, {Constant(0), Constant(index), value},
                                    StorageKind::StorageBuffer));
    }
    // Store.SharedMemory(0, 4, 7): a statement that changes shared memory.
    AstOperation* Clobber(AstBlock* parent) {
        return Statement(parent, Op(Instruction::Store, {Constant(0), Constant(4), Constant(7)},
                                    StorageKind::SharedMemory));
    }
};

// The Add has one reader and moves into it. The Negate has two readers, yet it is copied into both
// because it is unary. Both locals then lose their last use and leave the declarations, so only x
// is listed.
TEST_F(AstOptimizerTest, SingleReadersAndUnaryOperationsArePropagated) {
    AstOperand* x = Local();
    AstOperand* sum = Local();
    AstOperand* negated = Local();
    Assign(Main, sum, Op(Instruction::Add, {x, Constant(1)}));
    Use(Main, sum);
    Assign(Main, negated, Op(Instruction::Negate, {x}));
    Use(Main, negated, 1);
    Use(Main, negated, 2);
    Optimize();
    EXPECT_EQ(AstDump::Dump(Function),
              "fun0 (; ) -> Void\n"
              "locals %0:S32\n"
              "Store.StorageBuffer(0, 0, Add(%0, 1))\n"
              "Store.StorageBuffer(0, 1, Negate(%0))\n"
              "Store.StorageBuffer(0, 2, Negate(%0))\n");
}

// After phi removal a loop-carried value is a temporary with two definitions
// (before the loop and at the end of the body); reading it after the loop
// through the copy made at the loop start must not become a read of the
// temporary, which by then holds the next iteration's value.
TEST_F(AstOptimizerTest, ExpressionReadingALoopCarriedTemporaryStaysInPlace) {
    AstOperand* t = Local();
    AstOperand* i = Local();
    AstOperand* next = Local();
    AstOperand* x = Local();
    AstOperand* c = Local(AggregateType::Bool);
    Assign(Main, t, Constant(0));
    AstBlock* loop = Block(Main, AstBlockType::DoWhile, c);
    // The copy must survive: t is written again at the end of the body, so the store after the
    // loop would see the later value if it read t directly.
    Assign(loop, i, t);
    Assign(loop, next, Op(Instruction::Add, {x, Constant(1)}));
    Assign(loop, t, next);
    Use(Main, i);
    Optimize();
    // The local next is gone, since its single reader took over the Add. That makes %2 the local x
    // and %3 the loop condition.
    EXPECT_EQ(Body(),
              "%0 = 0\n"
              "do {\n"
              "  %1 = %0\n"
              "  %0 = Add(%2, 1)\n"
              "} while (%3)\n"
              "Store.StorageBuffer(0, 0, %1)\n");
}

// The phis of a swap in a loop: substituting either copy breaks the swap.
TEST_F(AstOptimizerTest, LoopCarriedSwapKeepsBothCopies) {
    AstOperand* ta = Local();
    AstOperand* tb = Local();
    AstOperand* a = Local();
    AstOperand* b = Local();
    AstOperand* c = Local(AggregateType::Bool);
    Assign(Main, ta, Constant(1));
    Assign(Main, tb, Constant(2));
    AstBlock* loop = Block(Main, AstBlockType::DoWhile, c);
    Assign(loop, a, ta);
    Assign(loop, b, tb);
    Assign(loop, ta, b);
    // With ta = 1 and tb = 2, the body must give ta = 2 and tb = 1. If a were replaced by ta here,
    // this line would read the ta just overwritten with 2, and both would end as 2.
    Assign(loop, tb, a);
    Use(Main, ta, 0);
    Use(Main, tb, 1);
    std::string before = Body();
    Optimize();
    // Compares with the text taken before the run, so any change at all fails; the literal below
    // also pins down what that text is.
    EXPECT_EQ(Body(), before);
    EXPECT_EQ(Body(),
              "%0 = 1\n"
              "%1 = 2\n"
              "do {\n"
              "  %2 = %0\n"
              "  %3 = %1\n"
              "  %0 = %3\n"
              "  %1 = %2\n"
              "} while (%4)\n"
              "Store.StorageBuffer(0, 0, %0)\n"
              "Store.StorageBuffer(0, 1, %1)\n");
}

// One expression and the expected answer. Kind matters only for Load, Flags only for TextureSample
// and ImageLoad, and MayMove is read only by the test that puts a store in between.
struct MoveCase {
    const char* Name;
    Instruction Inst;
    StorageKind Kind;
    TextureFlags Flags;
    bool MayMove;
};

class AstOptimizerMoveTest : public AstOptimizerTest, public testing::WithParamInterface<MoveCase> {
protected:
    IAstNode* Expression() {
        const MoveCase& c = GetParam();
        // Inst is compared as a whole value, so instructions combined with FP32 match neither
        // branch and get the plain single-operand form at the end.
        if (c.Inst == Instruction::TextureSample || c.Inst == Instruction::ImageLoad) {
            std::array<IAstNode*, 2> coords{Constant(0), Constant(0)};
            return arena.New<AstTextureOperation>(arena, c.Inst, SamplerType::Texture2D, TextureFormat::Unknown,
                                                  c.Flags, 0, 1, -1, -1, 0, coords);
        }
        if (c.Inst == Instruction::Load) {
            return Op(c.Inst, {Constant(0), Constant(1)}, c.Kind);
        }
        return Op(c.Inst, {Constant(1)});
    }
};

// v = expression; a store to shared memory; a read of v. Only expressions
// whose value does not depend on where they run may move past the store.
TEST_P(AstOptimizerMoveTest, AcrossAStatement) {
    // The check is by node identity: if the expression moved, the reader's source 2 is the very
    // node built here; if not, the reader still holds something else, such as v.
    AstOperand* v = Local();
    IAstNode* expression = Expression();
    Assign(Main, v, expression);
    Clobber(Main);
    AstOperation* reader = Use(Main, v);
    Optimize();
    EXPECT_EQ(reader->Sources()[2] == expression, GetParam().MayMove) << Body();
}

// Into the statement directly after the assignment everything may move.
TEST_P(AstOptimizerMoveTest, IntoTheNextStatement) {
    // MayMove is not consulted, because no statement lies between the assignment and the reader,
    // so even a shared memory load sees the same state.
    AstOperand* v = Local();
    IAstNode* expression = Expression();
    Assign(Main, v, expression);
    AstOperation* reader = Use(Main, v);
    Optimize();
    EXPECT_EQ(reader->Sources()[2], expression) << Body();
}

// Loads from constant buffers and inputs may move; those from outputs, storage buffers, local
// memory and shared memory must stay, although the store in between touches only shared memory.
// For samples the flags decide: an explicit level or integer coordinates permit the move. Without
// them the level comes from implicit derivatives, which depend on neighbouring invocations, as Ddx
// does, so the sample stays put. Ballot and vote results depend on which invocations are active.
INSTANTIATE_TEST_SUITE_P(
    Cases, AstOptimizerMoveTest,
    testing::Values(
        MoveCase{"ConstantBufferLoad", Instruction::Load, StorageKind::ConstantBuffer, TextureFlags::None, true},
        MoveCase{"InputLoad", Instruction::Load, StorageKind::Input, TextureFlags::None, true},
        MoveCase{"PerPatchInputLoad", Instruction::Load, StorageKind::InputPerPatch, TextureFlags::None, true},
        MoveCase{"OutputLoad", Instruction::Load, StorageKind::Output, TextureFlags::None, false},
        MoveCase{"PerPatchOutputLoad", Instruction::Load, StorageKind::OutputPerPatch, TextureFlags::None, false},
        MoveCase{"StorageBufferLoad", Instruction::Load, StorageKind::StorageBuffer, TextureFlags::None, false},
        MoveCase{"LocalMemoryLoad", Instruction::Load, StorageKind::LocalMemory, TextureFlags::None, false},
        MoveCase{"SharedMemoryLoad", Instruction::Load, StorageKind::SharedMemory, TextureFlags::None, false},
        MoveCase{"ImageLoad", Instruction::ImageLoad, StorageKind::None, TextureFlags::None, false},
        MoveCase{"ImplicitLodSample", Instruction::TextureSample, StorageKind::None, TextureFlags::None, false},
        MoveCase{"ExplicitLodSample", Instruction::TextureSample, StorageKind::None, TextureFlags::LodLevel, true},
        MoveCase{"TexelFetch", Instruction::TextureSample, StorageKind::None, TextureFlags::IntCoords, true},
        MoveCase{"Derivative", Instruction::Ddx | Instruction::FP32, StorageKind::None, TextureFlags::None, false},
        MoveCase{"Ballot", Instruction::Ballot, StorageKind::None, TextureFlags::None, false},
        MoveCase{"Vote", Instruction::VoteAny, StorageKind::None, TextureFlags::None, false},
        MoveCase{"Arithmetic", Instruction::Negate | Instruction::FP32, StorageKind::None, TextureFlags::None, true}),
    [](const testing::TestParamInfo<MoveCase>& param) { return std::string(param.param.Name); });

TEST_F(AstOptimizerTest, LoadMovesIntoTheNextIfConditionButNotIntoALoopCondition) {
    AstOperand* intoIf = Local(AggregateType::Bool);
    AstOperand* intoLoop = Local(AggregateType::Bool);
    AstOperand* intoBody = Local();
    AstOperation* first = Op(Instruction::Load, {Constant(0), Constant(1)}, StorageKind::SharedMemory);
    AstOperation* second = Op(Instruction::Load, {Constant(0), Constant(2)}, StorageKind::SharedMemory);
    AstOperation* third = Op(Instruction::Load, {Constant(0), Constant(3)}, StorageKind::SharedMemory);
    Assign(Main, intoIf, first);
    // The condition is evaluated once, right after the assignment, so the load may move in. The
    // comment inside keeps the block from being removed as empty.
    Comment(Block(Main, AstBlockType::If, intoIf), "S1");
    Assign(Main, intoLoop, second);
    // The condition of a do-while runs after the body and again on each pass. Moved there, the
    // load would come after this store and be repeated, while the original ran once before the
    // loop.
    Clobber(Block(Main, AstBlockType::DoWhile, intoLoop));
    Assign(Main, intoBody, third);
    // The reader sits inside the block, not in the statement directly after the assignment, so the
    // load stays outside the if.
    Use(Block(Main, AstBlockType::If, Constant(-1)), intoBody);
    Optimize();
    EXPECT_EQ(Body(),
              "if (Load.SharedMemory(0, 1)) {\n"
              "  // S1\n"
              "}\n"
              "%0 = Load.SharedMemory(0, 2)\n"
              "do {\n"
              "  Store.SharedMemory(0, 4, 7)\n"
              "} while (%0)\n"
              "%1 = Load.SharedMemory(0, 3)\n"
              "if (-1) {\n"
              "  Store.StorageBuffer(0, 0, %1)\n"
              "}\n");
}

// The expression node is shared by every place it replaces; a reader that
// holds the local twice would double the generated code at each step.
TEST_F(AstOptimizerTest, ExpressionsAreNotSharedWithinOneReader) {
    AstOperand* x = Local();
    AstOperand* previous = x;
    for (int i = 0; i < 3; ++i) {
        AstOperand* square = Local();
        // Each square except the last is read twice by the next one and stays a separate
        // assignment. The last has a single read in the store and is folded into it.
        Assign(Main, square, Op(Instruction::Multiply, {previous, previous}));
        previous = square;
    }
    Use(Main, previous);
    Optimize();
    EXPECT_EQ(Body(),
              "%1 = Multiply(%0, %0)\n"
              "%2 = Multiply(%1, %1)\n"
              "Store.StorageBuffer(0, 0, Multiply(%2, %2))\n");
}

TEST_F(AstOptimizerTest, LongSquaringChainStaysLinear) {
    AstOperand* previous = Local();
    for (int i = 0; i < 40; ++i) {
        AstOperand* square = Local();
        Assign(Main, square, Op(Instruction::Multiply, {previous, previous}));
        previous = square;
    }
    Use(Main, previous);
    Optimize();
    // Kept as separate lines, forty squarings take roughly a thousand characters. Folding each
    // into the next would double the text every time, up to 2^40 reads of the first local.
    EXPECT_LT(Body().size(), 4096u);
}

TEST_F(AstOptimizerTest, UnreadAssignmentsAreDeletedUnlessTheyHaveSideEffects) {
    AstOperand* atomic = Local();
    AstOperand* call = Local();
    AstOperand* imageAtomic = Local();
    AstOperand* unused = Local();
    // None of the four results is read. The atomic, the call and the image atomic do more than
    // produce a value, so their assignments stay, and so do the locals they write; only the Add
    // goes.
    Assign(Main, atomic, Op(Instruction::AtomicAdd, {Constant(0), Constant(4), Constant(1)}, StorageKind::SharedMemory));
    Assign(Main, call, Op(Instruction::Call, {Constant(1)}));
    Assign(Main, imageAtomic, Op(Instruction::ImageAtomic, {Constant(0)}));
    Assign(Main, unused, Op(Instruction::Add, {Constant(1), Constant(2)}));
    Optimize();
    EXPECT_EQ(AstDump::Dump(Function),
              "fun0 (; ) -> Void\n"
              "locals %0:S32 %1:S32 %2:S32\n"
              "%0 = AtomicAdd.SharedMemory(0, 4, 1)\n"
              "%1 = Call(1)\n"
              "%2 = ImageAtomic(0)\n");
}

TEST_F(AstOptimizerTest, LocalReadByACallIsNotSubstituted) {
    AstOperand* argument = Local();
    AstOperand* x = Local();
    Assign(Main, argument, Op(Instruction::Negate, {x}));
    // The Negate is unary and has a single reader, which would normally be enough to fold it.
    // Being an argument of a Call is what keeps the local.
    Statement(Main, Op(Instruction::Call, {Constant(1), argument}));
    Optimize();
    EXPECT_EQ(Body(),
              "%0 = Negate(%1)\n"
              "Call(1, %0)\n");
}

// An unread local whose other definition has side effects stays declared.
TEST_F(AstOptimizerTest, LocalStaysDeclaredWhileADefinitionRemains) {
    AstOperand* v = Local();
    Assign(Main, v, Constant(0));
    // The constant assignment is deleted, but this one must stay for its effect on memory.
    // Dropping the local along with the first would leave this statement writing to an undeclared
    // local.
    Assign(Main, v, Op(Instruction::AtomicAdd, {Constant(0), Constant(4), Constant(1)}, StorageKind::SharedMemory));
    Optimize();
    EXPECT_EQ(AstDump::Dump(Function),
              "fun0 (; ) -> Void\n"
              "locals %0:S32\n"
              "%0 = AtomicAdd.SharedMemory(0, 4, 1)\n");
}

TEST_F(AstOptimizerTest, DebugModeKeepsAssignmentsAndStillRemovesEmptyBlocks) {
    AstAssignment* label = NewLabel();
    AstOperand* v = Local();
    Assign(Main, label->Destination, Constant(0));
    Assign(Main, v, Op(Instruction::Add, {Constant(1), Constant(2)}));
    // Empty, so it is removed even in debug mode. What remains is the first write to the label,
    // the unread Add and the label's own reset to 0.
    Block(Main, AstBlockType::If, Not(label->Destination));
    Label(Main, label);
    Optimize(/*debugMode=*/true);
    EXPECT_EQ(Body(),
              "%0 = 0\n"
              "%1 = Add(1, 2)\n"
              "%0 = 0\n");
}

TEST_F(AstOptimizerTest, EmptyBlocksGoOneLevelPerRun) {
    AstOperand* c = Local(AggregateType::Bool);
    // An empty if followed by a filled else becomes one if with the inverted condition.
    Block(Main, AstBlockType::If, c);
    Comment(Block(Main, AstBlockType::Else), "S1");
    // Only the inner if disappears in this run. The outer one becomes empty through that removal
    // and still stands in the expected text.
    Block(Block(Main, AstBlockType::If, c), AstBlockType::If, c);
    // An empty loop is kept, unlike an empty if or else.
    Block(Main, AstBlockType::DoWhile, c);
    Comment(Block(Main, AstBlockType::If, c), "S2");
    // An empty else is dropped, and the if before it keeps its condition and body.
    Block(Main, AstBlockType::Else);
    AstOptimizer::RemoveEmptyBlocks(arena, Main);
    EXPECT_EQ(Body(),
              "if (LogicalNot(%0)) {\n"
              "  // S1\n"
              "}\n"
              "if (%0) {\n"
              "}\n"
              "do {\n"
              "} while (%0)\n"
              "if (%0) {\n"
              "  // S2\n"
              "}\n");
}

TEST_F(AstOptimizerTest, SecondRunChangesNothing) {
    AstOperand* x = Local();
    AstOperand* y = Local();
    AstOperand* c = Local(AggregateType::Bool);
    Assign(Main, y, Op(Instruction::Multiply, {x, x}));
    Assign(Main, c, Op(Instruction::CompareLess, {y, Constant(3)}));
    AstBlock* ifBlock = Block(Main, AstBlockType::If, c);
    // Gives y a second reader besides the comparison. Multiply is not unary, so y stays an
    // assignment, while the comparison, read once, moves into the if.
    Use(ifBlock, y);
    Block(Main, AstBlockType::Else);
    Optimize();
    std::string once = AstDump::Dump(Function);
    // The first run must already reach a stable tree; the literal comparison below then shows that
    // it did optimise something.
    Optimize();
    EXPECT_EQ(AstDump::Dump(Function), once);
    EXPECT_EQ(once,
              "fun0 (; ) -> Void\n"
              "locals %0:S32 %1:S32\n"
              "%1 = Multiply(%0, %0)\n"
              "if (CompareLess(%1, 3)) {\n"
              "  Store.StorageBuffer(0, 0, %1)\n"
              "}\n");
}

// Substituting a local into its own expression, or into a reader that the
// walk has passed already, would tie the tree into a loop or move the value
// before its definition.
TEST_F(AstOptimizerTest, LocalReadBeforeItsDefinitionIsNotSubstituted) {
    AstOperand* selfRead = Local();
    // The only reader of this local is its own definition, so substitution would make the Add a
    // source of itself.
    Assign(Main, selfRead, Op(Instruction::Add, {selfRead, Constant(1)}));
    AstOperand* late = Local();
    AstOperand* early = Local();
    // The Negate is copied into both stores below, and there it still reads late by name. Putting
    // Add(2, 3) in its place would use a value that is assigned only after the stores.
    Assign(Main, early, Op(Instruction::Negate, {late}));
    Use(Main, early);
    Use(Main, early, 1);
    Assign(Main, late, Op(Instruction::Add, {Constant(2), Constant(3)}));
    Optimize();
    EXPECT_EQ(Body(),
              "%0 = Add(%0, 1)\n"
              "Store.StorageBuffer(0, 0, Negate(%1))\n"
              "Store.StorageBuffer(0, 1, Negate(%1))\n"
              "%1 = Add(2, 3)\n");
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::StructuredIr
