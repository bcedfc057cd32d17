/*
 * Checks the shared emission helpers by calling them directly on an empty emitter context. A
 * helper either returns an operand, appends operations to the context's list, or does both, so the
 * tests compare returned operands as well as the printed list. That text pins down operation
 * order, operand choice and temporaries together, and an empty list shows that a call emitted
 * nothing. Immediate conversion to single precision is checked by value instead, without a
 * context.
 */
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitHelper.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IrPrinter.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using namespace InstEmitHelper;
using Decoders::HalfSwizzle;
using Decoders::OFmt;
using Decoders::Register;
using Decoders::RegisterType;
using IntermediateRepresentation::IrPrinter;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;

// Googletest builds a new fixture for each test, so every expected listing starts from an empty
// operation list and %0.
class InstEmitHelperTest : public ::testing::Test {
protected:
    Operand* Gpr(int32_t index) { return OperandHelper::Register(arena, Register(index, RegisterType::Gpr)); }
    Operand* Arg(int32_t index) { return OperandHelper::Argument(arena, index); }
    std::string Dump() const { return IrPrinter::PrintOperations(context.Operations); }
    static float Float(const Operand* operand) {
        // A failed EXPECT does not stop the function, so the bits are still reinterpreted after a
        // type mismatch is reported.
        EXPECT_EQ(operand->Type, OperandType::Constant);
        return std::bit_cast<float>(operand->Value);
    }

    // Must stay declared before the context, which is constructed from it; members are destroyed
    // in reverse order, so the arena also outlives the context.
    Common::Arena arena;
    Translation::EmitterContext context{arena};
};

// Predicate 7 reads as the constant -1, all bits set, so true is a full mask and bitwise inversion
// turns it into 0.
TEST_F(InstEmitHelperTest, PredicatesAreInvertedBitwise) {
    Operand* p2 = GetPredicate(context, 2, false);
    EXPECT_EQ(p2->GetRegister(), Register(2, RegisterType::Predicate));
    EXPECT_TRUE(context.Operations.empty());

    Operand* pt = GetPredicate(context, 7, false);
    EXPECT_EQ(pt->Type, OperandType::Constant);
    EXPECT_EQ(pt->Value, -1);
    EXPECT_TRUE(context.Operations.empty());

    // Inverting the constant is not folded: it still appends a BitwiseNot, just as the register
    // does.
    GetPredicate(context, 7, true);
    GetPredicate(context, 1, true);
    EXPECT_EQ(Dump(), "%0 = BitwiseNot -1\n%1 = BitwiseNot P1\n");
}

// For a pair starting at R4 the low word goes to R4 and the high word to R5. Starting at R5, both
// words target R5, so the high word's register is not simply the index plus one.
TEST_F(InstEmitHelperTest, DoubleDestinationsTakeTheRegisterPair) {
    Operand* value = Arg(0);
    SetDest(context, value, 4, /*isFP64=*/true);
    SetDest(context, value, 5, /*isFP64=*/true);
    SetDest(context, value, 255, /*isFP64=*/true);
    // A single-word write to RZ leaves no operation at all, hence nothing between %5 and the R9
    // copy in the listing.
    SetDest(context, value, 255, /*isFP64=*/false);
    SetDest(context, value, 9, /*isFP64=*/false);
    EXPECT_EQ(Dump(),
              "%0 = UnpackDouble2x32 a0\n"
              "R4 = Copy %0\n"
              "%1 = UnpackDouble2x32{index 1} a0\n"
              "R5 = Copy %1\n"
              // An odd register takes both words, the high word last.
              "%2 = UnpackDouble2x32 a0\n"
              "R5 = Copy %2\n"
              "%3 = UnpackDouble2x32{index 1} a0\n"
              "R5 = Copy %3\n"
              // RZ drops both writes but keeps the unpacks.
              "%4 = UnpackDouble2x32 a0\n"
              "%5 = UnpackDouble2x32{index 1} a0\n"
              "R9 = Copy a0\n");
}

// Sizes 32 and 0 both give the full mask -1. Computing the mask as (1 << size) - 1 would break
// this: size 0 would yield 0.
TEST_F(InstEmitHelperTest, ZeroExtensionMasks) {
    Operand* value = Arg(0);
    for (int32_t size : {8, 16, 32, 0}) {
        ZeroExtendTo32(context, value, size);
    }
    EXPECT_EQ(Dump(),
              "%0 = BitwiseAnd a0, 255\n"
              "%1 = BitwiseAnd a0, 65535\n"
              "%2 = BitwiseAnd a0, -1\n"
              "%3 = BitwiseAnd a0, -1\n");
}

TEST_F(InstEmitHelperTest, HalfImmediatesBecomeSingleConstants) {
    // The short immediates lack the six low mantissa bits: 0xF0 << 6 is 0x3C00, or 1.0, and 0x2F0
    // << 6 is 0xBC00, or -1.0.
    HalfPair ten = GetHalfSrc(context, 0xF0, 0x2F0);
    EXPECT_EQ(Float(ten[0]), 1.0f);
    EXPECT_EQ(Float(ten[1]), -1.0f);
    // In the packed form the low 16 bits, 0x3C00, become element 0 and the high 16 bits, 0xBC00,
    // element 1.
    HalfPair packed = GetHalfSrc(context, static_cast<int32_t>(0xBC003C00u));
    EXPECT_EQ(Float(packed[0]), 1.0f);
    EXPECT_EQ(Float(packed[1]), -1.0f);
    EXPECT_TRUE(context.Operations.empty());
}

// Every finite binary16 value is exactly representable in single precision, so the comparison uses
// no tolerance. Half subnormals become normal singles: 0x0001 is 2^-24.
TEST(HalfToSingle, WidensEveryClassExactly) {
    struct Case {
        uint16_t Half;
        float Expected;
    };
    const Case cases[] = {
        {0x0000, 0.0f},
        {0x3C00, 1.0f},
        {0xC000, -2.0f},
        {0x3555, 0.333251953125f},
        {0x7BFF, 65504.0f},
        {0x0400, 6.103515625e-05f},        // smallest normal
        {0x03FF, 6.097555160522461e-05f},  // largest subnormal
        {0x0001, 5.960464477539063e-08f},  // smallest subnormal
        {0x8001, -5.960464477539063e-08f},
        {0x7C00, INFINITY},
        {0xFC00, -INFINITY},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(HalfToSingle(test.Half), test.Expected) << std::hex << test.Half;
    }
    // Compared as bits because -0.0f == 0.0f would hide a lost sign, and a NaN never compares
    // equal. For 0x7E01 the mantissa 0x201 shifted left by 13 is 0x402000, which under the
    // exponent 0x7F800000 gives 0x7FC02000.
    EXPECT_EQ(std::bit_cast<uint32_t>(HalfToSingle(0x8000)), 0x80000000u);
    // NaN keeps its payload, shifted into the single's mantissa.
    EXPECT_EQ(std::bit_cast<uint32_t>(HalfToSingle(0x7E01)), 0x7FC02000u);
}

TEST_F(InstEmitHelperTest, AbsoluteValueComesBeforeNegation) {
    Operand* x = Arg(0);
    Operand* y = Arg(1);
    HalfPair pair{x, y};
    FPAbsNeg(context, pair, /*abs=*/true, /*neg=*/true);
    EXPECT_EQ(Dump(),
              "%0 = Absolute.FP32 a0\n"
              "%1 = Negate.FP32 %0\n"
              "%2 = Absolute.FP32 a1\n"
              "%3 = Negate.FP32 %2\n");
    // The pair is updated in place: each element now refers to the result of its last modifier, so
    // callers go on using the same pair.
    EXPECT_EQ(pair[0], context.Operations[1]->Dest());
    EXPECT_EQ(pair[1], context.Operations[3]->Dest());

    // Emptied so that the check below sees only what the second call emits.
    context.Operations.clear();
    HalfPair untouched{x, y};
    FPAbsNeg(context, untouched, false, false);
    EXPECT_TRUE(context.Operations.empty());
    EXPECT_EQ(untouched[0], x);
}

// Both elements are the same operand, yet each modifier is emitted once per element, leaving two
// separate results.
TEST_F(InstEmitHelperTest, SingleSwizzleSharesOneOperandButNotItsModifiers) {
    Operand* source = Gpr(2);
    HalfPair pair = GetHalfUnpacked(context, source, HalfSwizzle::F32);
    EXPECT_EQ(pair[0], source);
    EXPECT_EQ(pair[1], source);
    EXPECT_TRUE(context.Operations.empty());
    FPAbsNeg(context, pair, false, true);
    EXPECT_EQ(Dump(), "%0 = Negate.FP32 R2\n%1 = Negate.FP32 R2\n");
}

TEST_F(InstEmitHelperTest, HalfSwizzles) {
    // F32 is left out because it returns one shared operand. The duplicating swizzles unpack the
    // same half twice, so even there the elements are distinct.
    for (HalfSwizzle swizzle : {HalfSwizzle::F16, HalfSwizzle::H0H0, HalfSwizzle::H1H1}) {
        HalfPair pair = GetHalfUnpacked(context, Gpr(1), swizzle);
        EXPECT_NE(pair[0], pair[1]);
    }
    EXPECT_EQ(Dump(),
              "%0 = UnpackHalf2x16 R1\n"
              "%1 = UnpackHalf2x16{index 1} R1\n"
              "%2 = UnpackHalf2x16 R1\n"
              "%3 = UnpackHalf2x16 R1\n"
              "%4 = UnpackHalf2x16{index 1} R1\n"
              "%5 = UnpackHalf2x16{index 1} R1\n");
    // 4 lies just past H1H1, the highest swizzle; it must throw, and the message must carry the
    // number.
    try {
        GetHalfUnpacked(context, Gpr(1), static_cast<HalfSwizzle>(4));
        FAIL() << "no exception";
    } catch (const Common::ArgumentException& error) {
        EXPECT_STREQ(error.what(), "Invalid swizzle \"4\".");
    }
}

// The helper returns the packed operand without writing the destination, so no Copy appears. The
// register index matters only for the merge formats, which unpack the half to be kept from the old
// value.
TEST_F(InstEmitHelperTest, HalfPackingMergesWithTheOldDestination) {
    HalfPair results{Arg(0), Arg(1)};
    // The single-precision format returns element 0 unchanged and ignores element 1.
    EXPECT_EQ(GetHalfPacked(context, OFmt::F32, results, 3), results[0]);
    EXPECT_TRUE(context.Operations.empty());
    GetHalfPacked(context, OFmt::F16, results, 3);
    GetHalfPacked(context, OFmt::MrgH0, results, 3);
    GetHalfPacked(context, OFmt::MrgH1, results, 3);
    GetHalfPacked(context, OFmt::MrgH1, results, 255);
    EXPECT_EQ(Dump(),
              "%0 = PackHalf2x16 a0, a1\n"
              "%1 = UnpackHalf2x16{index 1} R3\n"
              "%2 = PackHalf2x16 a0, %1\n"
              "%3 = UnpackHalf2x16 R3\n"
              "%4 = PackHalf2x16 %3, a1\n"
              "%5 = UnpackHalf2x16 0\n"
              "%6 = PackHalf2x16 %5, a1\n");
    try {
        GetHalfPacked(context, static_cast<OFmt>(-1), results, 3);
        FAIL() << "no exception";
    } catch (const Common::ArgumentException& error) {
        EXPECT_STREQ(error.what(), "Invalid swizzle \"-1\".");
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
