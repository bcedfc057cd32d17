/*
 * Checks the pass that replaces an operation on constants by a Copy of its result, and a
 * constant-buffer load at constant indices by a Copy of the word it names. Tables of cases drive
 * one parameterised test that builds the operation, folds it, compares the result bit for bit and
 * folds again to see that nothing moves. Floats travel as their 32-bit patterns, so signed zeros
 * and subnormals can be told apart. A second fixture covers what the tables cannot express:
 * folding that throws, sources that are not constants, and the index arithmetic of constant-buffer
 * loads.
 */
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/ConstantFolding.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Translation/PassTestSupport.h" // test helper
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;
using Testing::IrBuilder;
using Testing::PassTestAccessor;

// Short names for the type modifiers that the tables OR onto an instruction; an entry without a
// modifier is an integer operation.
constexpr Instruction FP32 = Instruction::FP32;
constexpr Instruction FP64 = Instruction::FP64;

// A bit cast, not a conversion: Bits(1.0f) is 0x3f800000, where a conversion would give 1.
// Comparing patterns also keeps -0.0 apart from 0.0, which are equal as floats.
int32_t Bits(float value) {
    return std::bit_cast<int32_t>(value);
}

constexpr int32_t QuietNan = 0x7fc00000;
// INT32_MIN has just the top bit set, which as a float is the sign bit of a zero.
constexpr int32_t NegativeZero = INT32_MIN;

// Nan accepts any NaN pattern, for results whose sign and payload the test leaves open. Unchanged
// means that the operation must keep its instruction and its number of sources.
enum class Expect { Value, Nan, Unchanged };

// The trailing members have defaults, so a plain entry stops after the expected bits. Entries that
// expect Nan or Unchanged pass 0 for the expected value, and the test does not read it.
struct FoldCase {
    const char* name;
    Instruction inst;
    std::vector<int32_t> sources;
    int32_t expected = 0;
    Expect expect = Expect::Value;
    int32_t index = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to live in the same namespace as
// FoldCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FoldCase& c, std::ostream* os) {
    *os << c.name;
}

// The name becomes the last part of the test's name, as in
// Integer/FoldTest.FoldsConstantsIntoACopyOfTheResult/AddWraps. It must therefore consist of
// letters, digits and underscores and be unique within its table; ClampBelow may appear in two
// tables because their prefixes differ.
std::string CaseName(const ::testing::TestParamInfo<FoldCase>& param) {
    return param.param.name;
}

class FoldTest : public ::testing::TestWithParam<FoldCase> {
protected:
    // The arena comes first because the manager and the builder are constructed from it, and the
    // accessor precedes the manager that takes it.
    Common::Arena arena_;
    PassTestAccessor accessor_;
    ResourceManager resources_{arena_, ShaderStage::Compute, accessor_, ResourceReservations(false, false)};
    IrBuilder ir_{arena_};
};

TEST_P(FoldTest, FoldsConstantsIntoACopyOfTheResult) {
    const FoldCase& c = GetParam();
    auto* block = ir_.AddBlock();
    std::vector<Operand*> sources;
    for (int32_t value : c.sources) {
        sources.push_back(ir_.Const(value));
    }
    // The number of sources is known only at run time, so the operation starts with none and gets
    // them appended from the vector.
    Operation* operation = Operation::New(arena_, c.inst, c.index, {ir_.Local()}, {});
    operation->AppendSources(Operation::Operands(sources.data(), sources.size()));
    IrBuilder::Append(block, operation);

    ConstantFolding::RunPass(arena_, resources_, operation);

    // Returns early, since the checks that follow demand a Copy with a single constant source.
    if (c.expect == Expect::Unchanged) {
        EXPECT_EQ(operation->Inst, c.inst);
        EXPECT_EQ(operation->SourcesCount(), static_cast<int32_t>(c.sources.size()));
        return;
    }
    // These are ASSERTs because the next steps read source 0 and its value, which would make no
    // sense if the operation had not been folded.
    ASSERT_EQ(operation->Inst, Instruction::Copy);
    ASSERT_EQ(operation->SourcesCount(), 1);
    const Operand* result = operation->GetSource(0);
    ASSERT_EQ(result->Type, OperandType::Constant);
    // NaN is compared by class, since the bits of a NaN produced by arithmetic can differ between
    // hosts. Cases that do fix the bits, such as ClampKeepsNan, use the Value expectation instead.
    if (c.expect == Expect::Nan) {
        EXPECT_TRUE(std::isnan(std::bit_cast<float>(result->Value))) << std::hex << result->Value;
    } else {
        EXPECT_EQ(result->Value, c.expected) << std::hex << "0x" << result->Value;
    }
    // A second run finds nothing more to fold.
    ConstantFolding::RunPass(arena_, resources_, operation);
    EXPECT_EQ(operation->Inst, Instruction::Copy);
    // Compares the operand pointers, not the values, so replacing the constant by an equal one
    // would fail too.
    EXPECT_EQ(operation->GetSource(0), result);
}

// Sources are signed words, and the U32 instructions read the same bits as unsigned: -1 is the
// largest value there, so LessU32 of -1 and 1 is false. Comparisons give -1 for true and 0 for
// false. For the extracts, 0xf0 from bit 4 with 4 bits is 15, or -1 when sign-extended.
// MultiplyKeepsLowBits drops the carry of 0x100010000. In UnpackNanKeepsPayload the half's
// mantissa 0x201 moves up 13 bits to 0x402000, which under the full exponent gives 0x7fc02000.
const FoldCase kIntegerCases[] = {
    {"AddWraps", Instruction::Add, {INT32_MAX, 1}, INT32_MIN},
    {"BitCountAllOnes", Instruction::BitCount, {-1}, 32},
    {"BitCountZero", Instruction::BitCount, {0}, 0},
    {"ExtractSignedNibble", Instruction::BitfieldExtractS32, {0xf0, 4, 4}, -1},
    {"ExtractUnsignedNibble", Instruction::BitfieldExtractU32, {0xf0, 4, 4}, 15},
    {"ExtractSignedWholeWord", Instruction::BitfieldExtractS32, {INT32_MIN, 0, 32}, INT32_MIN},
    {"ExtractUnsignedTopBit", Instruction::BitfieldExtractU32, {INT32_MIN, 31, 1}, 1},
    {"ExtractSignedTopBit", Instruction::BitfieldExtractS32, {INT32_MIN, 31, 1}, -1},
    // Count 0 shifts by the offset without masking; offset 36 is offset 4.
    {"ExtractCountZeroIsUnmasked", Instruction::BitfieldExtractU32, {0xf0, 4, 0}, 0xf},
    {"ExtractOffsetTakenModulo32", Instruction::BitfieldExtractU32, {0xf0, 36, 4}, 15},
    {"ExtractHugeCount", Instruction::BitfieldExtractU32, {0xf0, 4, INT32_MIN}, 0xf},
    {"And", Instruction::BitwiseAnd, {0xff00, 0x0ff0}, 0x0f00},
    {"Xor", Instruction::BitwiseExclusiveOr, {0xff00, 0x0ff0}, 0xf0f0},
    {"Not", Instruction::BitwiseNot, {0}, -1},
    {"Or", Instruction::BitwiseOr, {0xff00, 0x0ff0}, 0xfff0},
    {"ClampAbove", Instruction::Clamp, {7, 0, 5}, 5},
    {"ClampBelow", Instruction::Clamp, {-3, 0, 5}, 0},
    {"ClampInside", Instruction::Clamp, {3, 0, 5}, 3},
    {"ClampU32ReadsUnsigned", Instruction::ClampU32, {-1, 0, 5}, 5},
    {"ClampEqualBounds", Instruction::Clamp, {7, 5, 5}, 5},
    {"Equal", Instruction::CompareEqual, {3, 3}, -1},
    {"Greater", Instruction::CompareGreater, {-1, 1}, 0},
    {"GreaterOrEqual", Instruction::CompareGreaterOrEqual, {1, 1}, -1},
    {"GreaterOrEqualU32", Instruction::CompareGreaterOrEqualU32, {-1, 1}, -1},
    {"GreaterU32", Instruction::CompareGreaterU32, {-1, 1}, -1},
    {"Less", Instruction::CompareLess, {-1, 1}, -1},
    {"LessOrEqual", Instruction::CompareLessOrEqual, {2, 1}, 0},
    {"LessOrEqualU32", Instruction::CompareLessOrEqualU32, {1, -1}, -1},
    {"LessU32", Instruction::CompareLessU32, {-1, 1}, 0},
    {"NotEqual", Instruction::CompareNotEqual, {INT32_MIN, INT32_MAX}, -1},
    {"DivideTruncatesTowardZero", Instruction::Divide, {7, -2}, -3},
    {"DivideByZeroIsZero", Instruction::Divide, {5, 0}, 0},
    {"DivideMinByOne", Instruction::Divide, {INT32_MIN, 1}, INT32_MIN},
    // 2^31 has no 32-bit value: the host computes it.
    {"DivideMinByMinusOneStays", Instruction::Divide, {INT32_MIN, -1}, 0, Expect::Unchanged},
    {"Maximum", Instruction::Maximum, {-1, 1}, 1},
    {"MaximumU32", Instruction::MaximumU32, {-1, 1}, -1},
    {"Minimum", Instruction::Minimum, {-1, 1}, -1},
    {"MinimumU32", Instruction::MinimumU32, {-1, 1}, 1},
    {"MultiplyKeepsLowBits", Instruction::Multiply, {0x10000, 0x10001}, 0x10000},
    {"MultiplyMinByMinusOne", Instruction::Multiply, {INT32_MIN, -1}, INT32_MIN},
    {"NegateWraps", Instruction::Negate, {INT32_MIN}, INT32_MIN},
    {"Negate", Instruction::Negate, {5}, -5},
    {"ShiftLeftBy31", Instruction::ShiftLeft, {1, 31}, INT32_MIN},
    {"ShiftLeftBy32IsBy0", Instruction::ShiftLeft, {1, 32}, 1},
    {"ShiftLeftBy33IsBy1", Instruction::ShiftLeft, {1, 33}, 2},
    {"ShiftLeftByMinusOneIsBy31", Instruction::ShiftLeft, {1, -1}, INT32_MIN},
    {"ShiftRightS32", Instruction::ShiftRightS32, {-8, 1}, -4},
    {"ShiftRightS32By31", Instruction::ShiftRightS32, {INT32_MIN, 31}, -1},
    {"ShiftRightS32By32", Instruction::ShiftRightS32, {-8, 32}, -8},
    {"ShiftRightU32", Instruction::ShiftRightU32, {-8, 1}, 0x7ffffffc},
    {"ShiftRightU32By31", Instruction::ShiftRightU32, {-8, 31}, 1},
    {"ShiftRightU32By32", Instruction::ShiftRightU32, {-8, 32}, -8},
    {"SubtractWraps", Instruction::Subtract, {INT32_MIN, 1}, INT32_MAX},
    {"UnpackHighHalf", Instruction::UnpackHalf2x16, {0x3c000000}, Bits(1.0f), Expect::Value, 1},
    {"UnpackLowHalf", Instruction::UnpackHalf2x16, {0x3c000000}, 0, Expect::Value, 0},
    {"UnpackIndex2IsLowHalf", Instruction::UnpackHalf2x16, {0x3c00}, Bits(1.0f), Expect::Value, 2},
    {"UnpackNegativeHalf", Instruction::UnpackHalf2x16, {0xc100}, Bits(-2.5f)},
    {"UnpackSmallestSubnormal", Instruction::UnpackHalf2x16, {0x0001}, Bits(std::ldexp(1.0f, -24))},
    {"UnpackLargestSubnormal", Instruction::UnpackHalf2x16, {0x03ff}, Bits(1023.0f * std::ldexp(1.0f, -24))},
    {"UnpackLargestNormal", Instruction::UnpackHalf2x16, {0x7bff}, Bits(65504.0f)},
    {"UnpackNegativeZero", Instruction::UnpackHalf2x16, {0x8000}, NegativeZero},
    {"UnpackInfinity", Instruction::UnpackHalf2x16, {0xfc00}, static_cast<int32_t>(0xff800000u)},
    {"UnpackNanKeepsPayload", Instruction::UnpackHalf2x16, {0x7e01}, 0x7fc02000},
};

// Each expected value is exact to the bit unless the case asks for Nan. In AddRoundsToEven,
// 16777216 is 2^24, where neighbouring floats are 2 apart, so adding 1 is a tie that goes back to
// the even value. AddSubnormals adds the smallest subnormal, pattern 1, to itself and gets pattern
// 2. Negation flips the sign bit even on zero and NaN, which a subtraction from zero would not do
// for zero.
const FoldCase kFloatCases[] = {
    {"Add", Instruction::Add | FP32, {Bits(1.5f), Bits(2.25f)}, Bits(3.75f)},
    {"AddNan", Instruction::Add | FP32, {QuietNan, Bits(1.0f)}, 0, Expect::Nan},
    {"AddNegativeZeros", Instruction::Add | FP32, {NegativeZero, NegativeZero}, NegativeZero},
    {"AddOppositeZeros", Instruction::Add | FP32, {0, NegativeZero}, 0},
    // Subnormals are kept, not flushed to zero.
    {"AddSubnormals", Instruction::Add | FP32, {1, 1}, 2},
    {"AddRoundsToEven", Instruction::Add | FP32, {Bits(16777216.0f), Bits(1.0f)}, Bits(16777216.0f)},
    {"AddOverflowsToInfinity", Instruction::Add | FP32, {Bits(3.0e38f), Bits(3.0e38f)}, Bits(INFINITY)},
    {"Clamp", Instruction::Clamp | FP32, {Bits(2.0f), Bits(0.0f), Bits(1.0f)}, Bits(1.0f)},
    {"ClampBelow", Instruction::Clamp | FP32, {Bits(-2.0f), Bits(0.0f), Bits(1.0f)}, Bits(0.0f)},
    {"ClampKeepsNan", Instruction::Clamp | FP32, {QuietNan, Bits(0.0f), Bits(1.0f)}, QuietNan},
    // A NaN bound never compares above the other.
    {"ClampNanBound", Instruction::Clamp | FP32, {Bits(2.0f), QuietNan, Bits(1.0f)}, Bits(1.0f)},
    {"EqualNan", Instruction::CompareEqual | FP32, {QuietNan, QuietNan}, 0},
    {"EqualZeros", Instruction::CompareEqual | FP32, {0, NegativeZero}, -1},
    {"GreaterNan", Instruction::CompareGreater | FP32, {QuietNan, Bits(1.0f)}, 0},
    {"GreaterOrEqual", Instruction::CompareGreaterOrEqual | FP32, {Bits(1.0f), Bits(1.0f)}, -1},
    {"Less", Instruction::CompareLess | FP32, {Bits(-1.0f), Bits(1.0f)}, -1},
    {"LessOrEqualNan", Instruction::CompareLessOrEqual | FP32, {Bits(1.0f), QuietNan}, 0},
    // Ordered like the generated code's comparison: NaN is not unequal.
    {"NotEqualNan", Instruction::CompareNotEqual | FP32, {QuietNan, QuietNan}, 0},
    {"NotEqualNanAndNumber", Instruction::CompareNotEqual | FP32, {QuietNan, Bits(1.0f)}, 0},
    {"NotEqualNumbers", Instruction::CompareNotEqual | FP32, {Bits(1.0f), Bits(-1.0f)}, -1},
    {"NotEqualZeros", Instruction::CompareNotEqual | FP32, {0, NegativeZero}, 0},
    {"Divide", Instruction::Divide | FP32, {Bits(1.0f), Bits(4.0f)}, Bits(0.25f)},
    {"DivideByZero", Instruction::Divide | FP32, {Bits(-1.0f), 0}, Bits(-INFINITY)},
    {"DivideZeroByZero", Instruction::Divide | FP32, {0, 0}, 0, Expect::Nan},
    {"Multiply", Instruction::Multiply | FP32, {Bits(-1.5f), Bits(2.0f)}, Bits(-3.0f)},
    {"MultiplyZeroByInfinity", Instruction::Multiply | FP32, {0, Bits(INFINITY)}, 0, Expect::Nan},
    {"NegateZero", Instruction::Negate | FP32, {0}, NegativeZero},
    {"NegateNegativeZero", Instruction::Negate | FP32, {NegativeZero}, 0},
    {"NegateNanFlipsSign", Instruction::Negate | FP32, {QuietNan}, static_cast<int32_t>(0xffc00000u)},
    {"Subtract", Instruction::Subtract | FP32, {Bits(1.0f), Bits(0.25f)}, Bits(0.75f)},
};

// These have constant sources throughout and still have to be left alone, so having constants is
// not enough for folding. A Copy of a constant belongs here because it is already the form that
// folding produces.
const FoldCase kUnfoldedCases[] = {
    {"DoubleMultiply", Instruction::Multiply | FP64, {1, 2}, 0, Expect::Unchanged},
    {"DoubleAdd", Instruction::Add | FP64, {1, 2}, 0, Expect::Unchanged},
    {"FloatMinimum", Instruction::Minimum | FP32, {Bits(1.0f), Bits(2.0f)}, 0, Expect::Unchanged},
    {"FloatMaximum", Instruction::Maximum | FP32, {Bits(1.0f), Bits(2.0f)}, 0, Expect::Unchanged},
    {"FloatAbsolute", Instruction::Absolute | FP32, {Bits(-1.0f)}, 0, Expect::Unchanged},
    {"Conversion", Instruction::ConvertS32ToFP32, {1}, 0, Expect::Unchanged},
    {"FloatIsNan", Instruction::IsNan | FP32, {QuietNan}, 0, Expect::Unchanged},
    {"FloatModulo", Instruction::Modulo | FP32, {Bits(3.0f), Bits(2.0f)}, 0, Expect::Unchanged},
    {"BitfieldInsert", Instruction::BitfieldInsert, {0, 1, 0, 1}, 0, Expect::Unchanged},
    {"Copy", Instruction::Copy, {5}, 0, Expect::Unchanged},
};

// The first argument becomes the prefix of the test names, which keeps the three tables apart
// although they share one test body.
INSTANTIATE_TEST_SUITE_P(Integer, FoldTest, ::testing::ValuesIn(kIntegerCases),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Float, FoldTest, ::testing::ValuesIn(kFloatCases),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Unfolded, FoldTest, ::testing::ValuesIn(kUnfoldedCases),
                         CaseName);

// For cases that need operands other than plain constants, or that expect the pass to throw.
class ConstantFoldingTest : public ::testing::Test {
protected:
    // Each operation gets a block of its own, so several can be built in one test without sharing
    // a block.
    Operation* Build(Instruction inst, std::initializer_list<Operand*> sources) {
        return IrBuilder::Append(ir_.AddBlock(), Operation::New(arena_, inst, ir_.Local(), sources));
    }

    // Returns the message of the exception, or "no error" when folding went through, so a missing
    // exception shows up as a plain string mismatch. An exception of another type is not caught
    // here and fails the test.
    std::string FoldError(Instruction inst, std::initializer_list<Operand*> sources) {
        Operation* operation = Build(inst, sources);
        try {
            ConstantFolding::RunPass(arena_, resources_, operation);
        } catch (const Common::ArgumentException& e) {
            // The throw has to come before the operation is changed: a failed fold leaves the
            // instruction as it was.
            EXPECT_EQ(operation->Inst, inst);
            return e.Message();
        }
        return "no error";
    }

    // The sources of a constant-buffer load are the binding, the field, the vector index and the
    // component. The list is passed on unchecked so that tests can also build loads of another
    // shape.
    Operation* CbufLoad(std::initializer_list<Operand*> sources, StorageKind kind = StorageKind::ConstantBuffer) {
        auto* block = ir_.AddBlock();
        return ir_.EmitMemory(block, Instruction::Load, kind, ir_.Local(), sources);
    }

    Common::Arena arena_;
    PassTestAccessor accessor_;
    ResourceManager resources_{arena_, ShaderStage::Compute, accessor_, ResourceReservations(false, false)};
    IrBuilder ir_{arena_};
};

// The bounds are checked even when the value would need no clamping, and the message prints them
// as the instruction reads them: the same -1 is '-1' for Clamp and '4294967295' for ClampU32.
TEST_F(ConstantFoldingTest, ClampWithMinimumAboveMaximumFailsNamingBothBounds) {
    EXPECT_EQ(FoldError(Instruction::Clamp, {ir_.Const(7), ir_.Const(5), ir_.Const(0)}),
              "'5' cannot be greater than 0.");
    EXPECT_EQ(FoldError(Instruction::Clamp, {ir_.Const(0), ir_.Const(-1), ir_.Const(INT32_MIN)}),
              "'-1' cannot be greater than -2147483648.");
    EXPECT_EQ(FoldError(Instruction::ClampU32, {ir_.Const(0), ir_.Const(-1), ir_.Const(0)}),
              "'4294967295' cannot be greater than 0.");
    EXPECT_EQ(FoldError(Instruction::Clamp | FP32, {ir_.ConstF(0.0f), ir_.ConstF(1.5f), ir_.ConstF(0.5f)}),
              "'1.5' cannot be greater than 0.5.");
}

// One constant source is not enough. The other one is a constant-buffer word, a local without a
// definition or an undefined value, and each of them must stop the fold.
TEST_F(ConstantFoldingTest, LeavesOperationsWithNonConstantSources) {
    Operation* cbuf = Build(Instruction::Add, {ir_.Const(1), ir_.Cbuf(0, 4)});
    Operation* local = Build(Instruction::Add, {ir_.Const(1), ir_.Local()});
    Operation* undefined = Build(Instruction::Add, {ir_.Const(1), ir_.Undef()});
    for (Operation* operation : {cbuf, local, undefined}) {
        ConstantFolding::RunPass(arena_, resources_, operation);
        EXPECT_EQ(operation->Inst, Instruction::Add);
        EXPECT_EQ(operation->SourcesCount(), 2);
    }
    EXPECT_FALSE(ConstantFolding::AreAllSourcesConstant(cbuf));
    // An operation without sources counts as having constant ones, because there is none that
    // breaks the condition. Callers cannot take a true result to mean that a source 0 exists.
    EXPECT_TRUE(ConstantFolding::AreAllSourcesConstant(Build(Instruction::Barrier, {})));
}

TEST_F(ConstantFoldingTest, ConstantBufferLoadBecomesTheWordOfItsSlot) {
    // The load names a binding while the folded operand names a slot, so the pass has to map back
    // through the manager. The slot must be registered here first for that to work.
    int32_t binding = resources_.GetConstantBufferBinding(3);
    Operation* load = CbufLoad({ir_.Const(binding), ir_.Const(0), ir_.Const(5), ir_.Const(2)});
    ConstantFolding::RunPass(arena_, resources_, load);
    ASSERT_EQ(load->Inst, Instruction::Copy);
    const Operand* word = load->GetSource(0);
    EXPECT_EQ(word->Type, OperandType::ConstantBuffer);
    EXPECT_EQ(word->GetCbufSlot(), 3);
    // Vectors have four words, so vector 5, component 2 is word 5 * 4 + 2 = 22.
    EXPECT_EQ(word->GetCbufOffset(), 22);

    // The highest word that can be named: 0x1ffffff * 4 + 3 = 0x7ffffff, which fills 27 bits. The
    // slot is checked again because an offset one larger would spill into it.
    Operation* last = CbufLoad({ir_.Const(binding), ir_.Const(0), ir_.Const(0x1ffffff), ir_.Const(3)});
    ConstantFolding::RunPass(arena_, resources_, last);
    ASSERT_EQ(last->Inst, Instruction::Copy);
    EXPECT_EQ(last->GetSource(0)->GetCbufOffset(), 0x7ffffff);
    EXPECT_EQ(last->GetSource(0)->GetCbufSlot(), 3);
}

// Each load breaks one condition for folding and must remain a Load, because a wrong fold would
// silently read another word or buffer.
TEST_F(ConstantFoldingTest, ConstantBufferLoadsThatCannotBeNamedStay) {
    int32_t binding = resources_.GetConstantBufferBinding(3);
    auto c = [this](int32_t value) { return ir_.Const(value); };
    // The out-of-range indices sit at the edges. Vector 0x2000000 is word 0x8000000, the first
    // that needs a 28th bit; INT32_MAX * 4 + 3 wraps to -1 in 32 bits; vector -1 with component 2
    // is word -2; and component -1 of vector 0 is word -1.
    std::vector<Operation*> loads{
        // Another field than the vector array.
        CbufLoad({c(binding), c(1), c(5), c(2)}),
        // A binding that is no constant buffer.
        CbufLoad({c(binding + 7), c(0), c(5), c(2)}),
        // Words that would reach into the slot bits or below the buffer.
        CbufLoad({c(binding), c(0), c(0x2000000), c(0)}),
        CbufLoad({c(binding), c(0), c(INT32_MAX), c(3)}),
        CbufLoad({c(binding), c(0), c(-1), c(2)}),
        CbufLoad({c(binding), c(0), c(0), c(-1)}),
        // Not the four sources of a constant-buffer load.
        CbufLoad({c(binding), c(0), c(5)}),
        // Another storage kind.
        CbufLoad({c(binding), c(0), c(5), c(2)}, StorageKind::StorageBuffer),
    };
    for (Operation* load : loads) {
        ConstantFolding::RunPass(arena_, resources_, load);
        EXPECT_EQ(load->Inst, Instruction::Load);
    }
}

// Calls the helper directly on unsigned words: 0x80000001 has its top and bottom bits set, so a
// count that lost the sign bit would give 1 instead of 2.
TEST(ConstantFoldingBitCount, CountsSetBits) {
    EXPECT_EQ(ConstantFolding::BitCount(0), 0);
    EXPECT_EQ(ConstantFolding::BitCount(0x80000001u), 2);
    EXPECT_EQ(ConstantFolding::BitCount(0xffffffffu), 32);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
