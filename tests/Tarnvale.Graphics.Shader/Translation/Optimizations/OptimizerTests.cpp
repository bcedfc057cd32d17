/*
 * Builds small shader IR functions by hand, runs the optimizer over them and compares the outcome
 * with an exact text dump. Tests on the first fixture mostly go through Optimize, which also
 * checks the use links and repeats the run to prove that the result is stable. A few call one step
 * directly, so that its effect can be seen before later cleanup hides it. The last fixture drives
 * the whole pass for a chosen shader stage and host capability. Dumps number values by first
 * appearance, so the numbers close up when operations disappear.
 */
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Optimizer.h"

#include <gtest/gtest.h>

#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Translation/PassTestSupport.h" // test helper
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;
using Testing::IrBuilder;
using Testing::PassTestAccessor;
using IoVariable = IrBuilder::IoVariable;

// A type flag that is ORed onto an operation; the dump shows Multiply | FP32 as Multiply.FP32.
// Plain Multiply is the integer form, so a rule has to match the flag as well as the operation.
constexpr Instruction FP32 = Instruction::FP32;

// GoogleTest builds a new fixture for each test, so the arena, the IR and the resource manager
// carry nothing over from one test to the next.
class OptimizerTest : public ::testing::Test {
protected:
    // Emits the load into the given block, or into the first block when none is given. It appears
    // in the dumps as Load{Input} 37 followed by the component, and different components stand for
    // different values.
    Operand* Input(int32_t component, IrBuilder::BasicBlock* block = nullptr) {
        return ir_.LoadInput(block != nullptr ? block : block_, IoVariable::UserDefined, component);
    }

    // One run of the loop; the links must be exact afterwards, and a second
    // run must change nothing.
    std::string Optimize() {
        // The second run below guards against rewrites that expose more work only after the loop
        // has ended, and against pairs of rewrites that undo each other. The returned text is the
        // dump from after the first run.
        Optimizer::RunOptimizationPasses(arena_, ir_.Blocks, resources_);
        EXPECT_EQ(ir_.LinkErrors(), "");
        std::string after = ir_.Dump();
        Optimizer::RunOptimizationPasses(arena_, ir_.Blocks, resources_);
        EXPECT_EQ(ir_.Dump(), after) << "a second run changed the IR";
        return after;
    }

    // The order of these members matters, because C++ initializes them in declaration order:
    // resources_ takes arena_ and accessor_, and block_ is created through ir_.
    Common::Arena arena_;
    PassTestAccessor accessor_;
    ResourceManager resources_{arena_, ShaderStage::Fragment, accessor_, ResourceReservations(false, false)};
    IrBuilder ir_{arena_};
    IrBuilder::BasicBlock* block_ = ir_.AddBlock();
};

// Only the last Add is unread at the start. Removing it leaves b without a reader, then a, then
// the input load, so a single call has to follow the chain backwards until only Return is left.
TEST_F(OptimizerTest, DeadChainDisappearsInOneCall) {
    Operand* a = ir_.Emit(block_, Instruction::Add, {Input(0), ir_.Const(1)});
    Operand* b = ir_.Emit(block_, Instruction::Add, {a, ir_.Const(2)});
    ir_.Emit(block_, Instruction::Add, {b, ir_.Const(3)});
    ir_.EmitVoid(block_, Instruction::Return, {});

    EXPECT_EQ(Optimize(), "b0:\n  Return\n");
}

// Taking c out of the block empties the uses of b, so b gives up its sources, which in turn
// empties a. Both operations stay in the block as unread entries, as the dump shows, and it is
// left to the caller to remove them.
TEST_F(OptimizerTest, RemoveNodeStripsWhatBecameDeadButUnlinksOnlyTheNode) {
    Operand* input = Input(0);
    Operand* a = ir_.Emit(block_, Instruction::Add, {input, ir_.Const(1)});
    // Reads a twice, so stripping this one operation has to clear the use link of a completely,
    // although the same value fills two source slots.
    Operation* b = ir_.EmitOp(block_, Instruction::Add, {a, a});
    Operation* c = ir_.EmitOp(block_, Instruction::Add, {b->Dest(), ir_.Const(3)});
    Operand* atomic = ir_.Local();
    ir_.EmitMemory(block_, Instruction::AtomicAdd, StorageKind::SharedMemory, atomic,
                   {ir_.Const(0), input, ir_.Const(1)});
    // The only reader of the atomic's result; removing it later tests whether stripping stops at
    // an operation that has an effect.
    Operation* useOfAtomic = ir_.EmitOp(block_, Instruction::Add, {atomic, ir_.Const(1)});

    Optimizer::RemoveNode(block_, c);
    EXPECT_EQ(ir_.Dump(),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Add %0, 1\n"
              "  %2 = Add %1, %1\n"
              "  %3 = AtomicAdd{SharedMemory} 0, %0, 1\n"
              "  %4 = Add %3, 1\n");
    // b and a lost their use links; the input is still read by the atomic.
    EXPECT_TRUE(b->Dest()->UseNodes.Empty());
    EXPECT_TRUE(a->UseNodes.Empty());
    EXPECT_EQ(input->UseNodes.Count(), 1u);

    // The atomic whose result lost its last use keeps its own links.
    Optimizer::RemoveNode(block_, useOfAtomic);
    // An unread result does not make the atomic dead, since it still writes memory. It goes on
    // reading the input, so the input's count must stay at 1.
    EXPECT_TRUE(atomic->UseNodes.Empty());
    EXPECT_EQ(input->UseNodes.Count(), 1u);

    // Stripping a node again finds nothing.
    Optimizer::RemoveNode(block_, b);
    // The sources of b were already released when c was removed. Releasing them twice could take
    // away links that belong to other readers, such as the atomic's link to the input.
    EXPECT_EQ(input->UseNodes.Count(), 1u);
}

// None of the results here has a reader, yet each operation changes memory, calls a function or
// directs control flow, so lack of use alone must not remove it. The input load survives because
// these operations read it.
TEST_F(OptimizerTest, OperationsWithEffectsStay) {
    Operand* input = Input(0);
    Operand* old = ir_.Local();
    ir_.EmitMemory(block_, Instruction::AtomicMaxU32, StorageKind::StorageBuffer, old,
                   {ir_.Const(0), ir_.Const(0), input});
    ir_.EmitOp(block_, Instruction::Call, {ir_.Const(1), input});
    ir_.EmitOp(block_, Instruction::ImageAtomic, {input});
    // A store produces no value, so it has a null destination. Dead code removal must not take the
    // missing result for an unused one.
    ir_.EmitMemory(block_, Instruction::Store, StorageKind::SharedMemory, nullptr, {ir_.Const(0), input, input});
    ir_.Branch(block_, Instruction::Branch, ir_.Label());

    std::string before = ir_.Dump();
    EXPECT_EQ(Optimize(), before);
}

// The dead Add is the only reader of the first destination. When it goes, shuffled has no uses
// left, but Return still reads inRange, so the Shuffle must stay and must also keep its link to
// the input load. A check of one destination alone would drop the load that the Shuffle still
// needs.
TEST_F(OptimizerTest, AnotherDestinationInUseKeepsItsWriterLinked) {
    Operand* value = Input(0);
    Operand* shuffled = ir_.Local();
    Operand* inRange = ir_.Local();
    IrBuilder::Append(block_, Operation::New(arena_, Instruction::Shuffle, 0, {shuffled, inRange},
                                             {value, ir_.Const(1), ir_.Const(0x1c1f)}));
    ir_.Emit(block_, Instruction::Add, {shuffled, ir_.Const(1)});
    ir_.EmitVoid(block_, Instruction::Return, {inRange});

    EXPECT_EQ(Optimize(),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1, %2 = Shuffle %0, 1, 7199\n"
              "  Return %2\n");
}

// The rewrites feed each other: 2 + 3 folds to 5, 5 * 4 then folds to 20, and input | 0 becomes
// the input itself. The shift ends up reading the input and 20 directly, after which the
// operations in between are unread and disappear.
TEST_F(OptimizerTest, FoldingAndSimplificationReachTheUses) {
    Operand* input = Input(0);
    Operand* sum = ir_.Emit(block_, Instruction::Add, {ir_.Const(2), ir_.Const(3)});
    Operand* product = ir_.Emit(block_, Instruction::Multiply, {sum, ir_.Const(4)});
    Operand* same = ir_.Emit(block_, Instruction::BitwiseOr, {input, ir_.Const(0)});
    Operand* shifted = ir_.Emit(block_, Instruction::ShiftLeft, {same, product});
    ir_.EmitVoid(block_, Instruction::Return, {shifted});

    EXPECT_EQ(Optimize(),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = ShiftLeft %0, 20\n"
              "  Return %1\n");
}

// Both edges bring 5, so the first phi can be replaced whichever edge is taken. The second phi
// merges two different inputs and has to stay, which shows that the rewrite depends on the sources
// being equal.
TEST_F(OptimizerTest, PhiOfEqualConstantsIsReplacedByTheConstant) {
    auto* b1 = ir_.AddBlock();
    auto* b2 = ir_.AddBlock();
    auto* b3 = ir_.AddBlock();
    IrBuilder::PhiNode* constants = ir_.Phi(b3, {{b1, ir_.Const(5)}, {b2, ir_.Const(5)}});
    IrBuilder::PhiNode* locals = ir_.Phi(b3, {{b1, Input(0, b1)}, {b2, Input(1, b2)}});
    ir_.EmitVoid(b3, Instruction::Return, {constants->Dest});
    ir_.EmitVoid(b3, Instruction::Return, {locals->Dest});

    EXPECT_EQ(Optimize(),
              "b0:\n"
              "b1:\n"
              "  %0 = Load{Input} 37, 0\n"
              "b2:\n"
              "  %1 = Load{Input} 37, 1\n"
              "b3:\n"
              "  %2 = Phi %0 (b1), %1 (b2)\n"
              "  Return 5\n"
              "  Return %2\n");
}

// A phi is a reader like any operation, so the copy can go only after the phi's source has been
// redirected to the input. The undefined value on the other edge does not make the phi collapse.
TEST_F(OptimizerTest, CopyIsPropagatedIntoAPhi) {
    auto* b1 = ir_.AddBlock();
    Operand* input = Input(0);
    Operand* copy = ir_.Emit(block_, Instruction::Copy, {input});
    IrBuilder::PhiNode* phi = ir_.Phi(b1, {{block_, copy}, {b1, ir_.Undef()}});
    ir_.EmitVoid(b1, Instruction::Return, {phi->Dest});

    EXPECT_EQ(Optimize(),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "b1:\n"
              "  %1 = Phi %0 (b0), undef (b1)\n"
              "  Return %1\n");
    // The dump shows just the source side of the link; this checks the reverse side, that the
    // input now lists the phi among its uses.
    EXPECT_TRUE(input->UseNodes.Contains(phi));
}

// Each unpack is replaced by the pack source that its Index selects: low for the first and high
// for the second. With both unpacks gone nothing reads the pack, so it disappears too.
TEST_F(OptimizerTest, UnpackOfAPackReadsThePackedValue) {
    Operand* low = Input(0);
    Operand* high = Input(1);
    Operand* packed = ir_.Emit(block_, Instruction::PackHalf2x16, {low, high});
    Operation* first = ir_.EmitOp(block_, Instruction::UnpackHalf2x16, {packed});
    Operation* second = ir_.EmitOp(block_, Instruction::UnpackHalf2x16, {packed});
    // Selects the second result of the unpack; the first operation keeps the index it was created
    // with.
    second->Index = 1;
    ir_.EmitVoid(block_, Instruction::Return, {first->Dest(), second->Dest()});

    EXPECT_EQ(Optimize(),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Load{Input} 37, 1\n"
              "  Return %0, %1\n");
}

// The unpack is still bypassed and Return reads the input load in its place. The pack remains
// because Return also reads the packed value itself.
TEST_F(OptimizerTest, PackWithAnotherUseStays) {
    Operand* packed = ir_.Emit(block_, Instruction::PackHalf2x16, {Input(0), Input(1)});
    Operand* unpacked = ir_.Emit(block_, Instruction::UnpackHalf2x16, {packed});
    ir_.EmitVoid(block_, Instruction::Return, {unpacked, packed});

    EXPECT_EQ(Optimize(),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Load{Input} 37, 1\n"
              "  %2 = PackHalf2x16 %0, %1\n"
              "  Return %0, %2\n");
}

// A ShuffleXor whose result goes into a SwizzleAdd with the unshuffled value is rewritten to a
// derivative only for exact constant combinations. Lane mask 1 with swizzle 0x99 gives Ddx, and 2
// with 0xa5 gives Ddy.
TEST_F(OptimizerTest, SwizzledShuffleAddsBecomeDerivatives) {
    struct Case {
        int32_t laneMask;
        int32_t clampMask;
        int32_t swizzle;
        const char* result;
    };
    // The last three rows each change one constant of the first row: the clamp mask, the swizzle,
    // then the lane mask. A null result means the IR must come out exactly as it went in.
    const Case cases[] = {
        {1, 0x1c03, 0x99, "  %1 = Ddx %0\n"},
        {2, 0x1c03, 0xa5, "  %1 = Ddy %0\n"},
        {1, 0x1c1f, 0x99, nullptr},
        {1, 0x1c03, 0xa5, nullptr},
        {3, 0x1c03, 0x99, nullptr},
    };
    for (const Case& c : cases) {
        // Each row gets its own arena and builder, so its block numbers and value numbers start
        // from zero again and the expected text can be the same for all rows.
        Common::Arena arena;
        IrBuilder ir(arena);
        auto* block = ir.AddBlock();
        Operand* x = ir.LoadInput(block, IoVariable::UserDefined, 0);
        Operand* shuffled = ir.Emit(block, Instruction::ShuffleXor, {x, ir.Const(c.laneMask), ir.Const(c.clampMask)});
        Operand* sum = ir.Emit(block, Instruction::SwizzleAdd, {shuffled, x, ir.Const(c.swizzle)});
        ir.EmitVoid(block, Instruction::Return, {sum});
        std::string before = ir.Dump();

        Optimizer::RunOptimizationPasses(arena, ir.Blocks, resources_);
        EXPECT_EQ(ir.LinkErrors(), "");
        if (c.result == nullptr) {
            EXPECT_EQ(ir.Dump(), before) << c.laneMask << " " << c.clampMask << " " << c.swizzle;
        } else {
            EXPECT_EQ(ir.Dump(), std::string("b0:\n  %0 = Load{Input} 37, 0\n") + c.result + "  Return %1\n");
        }
    }
}

// (v * w) * (1 / w) equals v, so the product turns into a copy of v. With numerator 2 the result
// would be 2 * v, and a v that does not come from an input load is left alone as well.
TEST_F(OptimizerTest, MultiplyByFragmentWAndItsReciprocalIsDropped) {
    struct Case {
        float numerator;
        bool inputValue;
        bool changes;
    };
    const Case cases[] = {{1.0f, true, true}, {2.0f, true, false}, {1.0f, false, false}};
    for (const Case& c : cases) {
        Common::Arena arena;
        IrBuilder ir(arena);
        auto* block = ir.AddBlock();
        Operand* v = c.inputValue ? ir.LoadInput(block, IoVariable::UserDefined, 0)
                                  : ir.Emit(block, Instruction::Add, {ir.Local(), ir.Local()});
        // The two loads of w are separate operations with separate results, so the match has to
        // compare what they load and cannot rely on both being the same operand.
        Operand* w1 = ir.LoadInput(block, IoVariable::FragmentCoord, 3);
        Operand* w2 = ir.LoadInput(block, IoVariable::FragmentCoord, 3);
        Operand* scaled = ir.Emit(block, Instruction::Multiply | FP32, {v, w1});
        Operand* reciprocal = ir.Emit(block, Instruction::Divide | FP32, {ir.ConstF(c.numerator), w2});
        Operation* product = ir.EmitOp(block, Instruction::Multiply | FP32, {scaled, reciprocal});

        // Called directly rather than through the full pass, so the rewritten product can still be
        // inspected as a Copy before it is propagated and removed.
        Optimizer::EliminateMultiplyByFragmentCoordW(block);
        if (c.changes) {
            EXPECT_EQ(product->Inst, Instruction::Copy);
            EXPECT_EQ(product->GetSource(0), v);
        } else {
            EXPECT_EQ(product->Inst, Instruction::Multiply | FP32);
        }
        EXPECT_EQ(ir.LinkErrors(), "");
    }
}

// When the condition is false, control falls through b1, which is empty, into b2, which jumps to
// b3, the same place the branch goes. The condition therefore decides nothing: the branch goes,
// its edge to b3 goes with it, and the input load that fed it becomes dead.
TEST_F(OptimizerTest, BranchToWhereTheFallThroughJumpsIsDropped) {
    auto* empty = ir_.AddBlock();
    auto* jump = ir_.AddBlock();
    auto* target = ir_.AddBlock();
    // Both branches carry this one label operand; the next test gives each branch its own.
    Operand* label = ir_.Label();
    block_->SetNext(empty);
    block_->SetBranch(target);
    empty->SetNext(jump);
    jump->SetBranch(target);
    Operand* condition = Input(0);
    ir_.Branch(block_, Instruction::BranchIfTrue, label, {condition});
    ir_.Branch(jump, Instruction::Branch, label);
    ir_.EmitVoid(target, Instruction::Return, {});

    EXPECT_EQ(Optimize(),
              "b0: next=b1\n"
              "b1: preds=b0 next=b2\n"
              "b2: preds=b1 branch=b3\n"
              "  Branch L0\n"
              "b3: preds=b2\n"
              "  Return\n");
}

// Here the taken branch leads to b2 and the fall-through jumps to b3, so the condition does decide
// where control ends up and nothing may change.
TEST_F(OptimizerTest, BranchToAnotherLabelThanTheFallThroughJumpStays) {
    auto* jump = ir_.AddBlock();
    auto* target = ir_.AddBlock();
    auto* other = ir_.AddBlock();
    block_->SetNext(jump);
    block_->SetBranch(target);
    jump->SetBranch(other);
    ir_.Branch(block_, Instruction::BranchIfTrue, ir_.Label(), {Input(0)});
    ir_.Branch(jump, Instruction::Branch, ir_.Label());
    ir_.EmitVoid(target, Instruction::Return, {});
    ir_.EmitVoid(other, Instruction::Return, {});

    std::string before = ir_.Dump();
    EXPECT_EQ(Optimize(), before);
}

// A block with a branch edge should hold the branch operation at its end. Here the edge is set but
// the block is empty, and the optimizer must report that with an exception when it looks through
// the fall-through path.
TEST_F(OptimizerTest, EmptyBlockWithABranchIsAnInternalError) {
    auto* empty = ir_.AddBlock();
    auto* target = ir_.AddBlock();
    block_->SetNext(empty);
    block_->SetBranch(target);
    empty->SetBranch(target);
    ir_.Branch(block_, Instruction::BranchIfTrue, ir_.Label(), {Input(0)});

    try {
        Optimizer::RunOptimizationPasses(arena_, ir_.Blocks, resources_);
        // Reached only if the call returns normally. FAIL records the failure and returns from the
        // test, so the catch below does not see it.
        FAIL() << "no error";
    } catch (const Common::InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), "Found a bogus empty block that \"ends with a branch\".");
    }
}

// Runs the complete pass through a context made for a given stage, which lets the tests cover the
// steps that depend on the stage or on the host's support for doubles.
class OptimizerRunPassTest : public Testing::PassContextTest {
protected:
    // (v * w) * (1.0 / w) with v an input and w the fragment w, then a double
    // built from two words and added to itself.
    void BuildFunction() {
        auto* block = ir_.AddBlock();
        Operand* v = ir_.LoadInput(block, IoVariable::UserDefined, 0);
        Operand* w1 = ir_.LoadInput(block, IoVariable::FragmentCoord, 3);
        Operand* w2 = ir_.LoadInput(block, IoVariable::FragmentCoord, 3);
        Operand* scaled = ir_.Emit(block, Instruction::Multiply | FP32, {v, w1});
        Operand* reciprocal = ir_.Emit(block, Instruction::Divide | FP32, {ir_.ConstF(1.0f), w2});
        Operand* product = ir_.Emit(block, Instruction::Multiply | FP32, {scaled, reciprocal});
        // The product feeds the pack, and the pack reaches Return through the Add. The whole chain
        // is therefore live, and whatever happens to the multiplication shows up as the first
        // source of the pack.
        Operand* wide = ir_.Emit(block, Instruction::PackDouble2x32, {product, ir_.Const(0)});
        Operand* doubled = ir_.Emit(block, Instruction::Add | Instruction::FP64, {wide, wide});
        ir_.EmitVoid(block, Instruction::Return, {doubled});
    }

    // May be called repeatedly on the same function: a second call works on the output of the
    // first, which is how the tests check that the pass is stable.
    std::string Run(ShaderStage stage) {
        Optimizer::RunPass(Context(stage));
        EXPECT_EQ(ir_.LinkErrors(), "");
        return ir_.Dump();
    }
};

TEST_F(OptimizerRunPassTest, FragmentShaderDropsTheWDivisionIdiom) {
    BuildFunction();
    EXPECT_EQ(Run(ShaderStage::Fragment),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = PackDouble2x32 %0, 0\n"
              "  %2 = Add.FP64 %1, %1\n"
              "  Return %2\n");
    // Read before the second run, so the count covers one run: the host is asked about doubles
    // once, however many double operations the function has.
    EXPECT_EQ(accessor_.Float64Queries, 1);
    std::string after = ir_.Dump();
    EXPECT_EQ(Run(ShaderStage::Fragment), after);
}

// The same function as in the fragment test, but the rewrite of the w division is limited to
// fragment shaders, so each operation survives. The constant 0x3f800000 is the bit pattern of
// 1.0f.
TEST_F(OptimizerRunPassTest, OtherStagesKeepIt) {
    BuildFunction();
    EXPECT_EQ(Run(ShaderStage::Vertex),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Load{Input} 9, 3\n"
              "  %2 = Load{Input} 9, 3\n"
              "  %3 = Multiply.FP32 %0, %1\n"
              "  %4 = Divide.FP32 0x3f800000, %2\n"
              "  %5 = Multiply.FP32 %3, %4\n"
              "  %6 = PackDouble2x32 %5, 0\n"
              "  %7 = Add.FP64 %6, %6\n"
              "  Return %7\n");
}

// Without doubles, the pack becomes a call that converts the two words to one float, and the FP64
// Add becomes an FP32 Add on that float. The w rewrite still applies, so the call receives the
// input directly.
TEST_F(OptimizerRunPassTest, HostWithoutDoublesGetsFloatsAndTheConversionHelper) {
    // Has to be set before Run, because the pass asks the accessor while it is working.
    accessor_.SupportsFloat64 = false;
    BuildFunction();
    EXPECT_EQ(Run(ShaderStage::Fragment),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Call 0, %0, 0\n"
              "  %2 = Add.FP32 %1, %1\n"
              "  Return %2\n");
    EXPECT_EQ(accessor_.Float64Queries, 1);
    // An assertion that ends the test, since the next check reads element 0.
    ASSERT_EQ(functions_.size(), 1u);
    EXPECT_EQ(functions_[0]->Name, "ConvertDoubleToFloat");
    std::string after = ir_.Dump();
    EXPECT_EQ(Run(ShaderStage::Fragment), after);
    // After the first run no double operation is left to convert, so the second run must not add
    // another copy of the helper.
    EXPECT_EQ(functions_.size(), 1u);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
