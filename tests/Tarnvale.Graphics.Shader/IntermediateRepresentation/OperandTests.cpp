/*
 * Tests how operands and registers are packed into a single integer and read back. OperandHelper
 * creates operands in an arena and turns the hard-wired registers into constants, while register
 * and constant buffer operands store two parts in Value. The limits are tested as well, since a
 * part that is too large would run into its neighbour. Register itself is checked as a key for
 * hashed containers.
 */
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {
namespace {

using Decoders::Register;
using Decoders::RegisterType;

TEST(OperandHelper, HardWiredRegistersBecomeConstants) {
    Common::Arena arena;
    // General register 255 reads as zero, so it becomes the constant 0 and later code need not
    // treat it specially.
    Operand* rz = OperandHelper::Register(arena, Register(255, RegisterType::Gpr));
    EXPECT_EQ(rz->Type, OperandType::Constant);
    EXPECT_EQ(rz->Value, 0);
    // Predicate 7 is the true predicate. True is -1, with the whole word set, so bitwise
    // operations work on it as logical ones.
    Operand* pt = OperandHelper::Register(arena, Register(7, RegisterType::Predicate));
    EXPECT_EQ(pt->Type, OperandType::Constant);
    EXPECT_EQ(pt->Value, -1);
    // The same index is an ordinary register in the general file. The type, 1, sits above the 24
    // index bits, giving 0x1000007.
    Operand* r7 = OperandHelper::Register(arena, Register(7, RegisterType::Gpr));
    EXPECT_EQ(r7->Type, OperandType::Register);
    EXPECT_EQ(r7->Value, 0x1000007);
    Operand* p255 = OperandHelper::Register(arena, Register(255, RegisterType::Predicate));
    EXPECT_EQ(p255->Type, OperandType::Register);
    EXPECT_EQ(p255->Value, 0x20000FF);
}

TEST(OperandHelper, EveryCallMakesANewOperand) {
    Common::Arena arena;
    Operand* a = OperandHelper::Register(arena, Register(1, RegisterType::Gpr));
    Operand* b = OperandHelper::Register(arena, Register(1, RegisterType::Gpr));
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetRegister(), b->GetRegister());
    Operand* l1 = OperandHelper::Label(arena);
    Operand* l2 = OperandHelper::Label(arena);
    // Labels have equal values, so they can be told apart only by their address. Copying a label
    // operand would make a new label.
    EXPECT_NE(l1, l2);
    EXPECT_EQ(l1->Value, l2->Value);
    EXPECT_NE(OperandHelper::Constant(arena, 5), OperandHelper::Constant(arena, 5));
    Operand* local = OperandHelper::LocalVariable(arena);
    EXPECT_EQ(local->Type, OperandType::LocalVariable);
    EXPECT_EQ(local->Value, 0);
    EXPECT_TRUE(local->UseNodes.Empty());
    EXPECT_EQ(local->AssigningNode, nullptr);
}

TEST(OperandHelper, ValuesByKind) {
    Common::Arena arena;
    EXPECT_EQ(OperandHelper::Argument(arena, 3)->Type, OperandType::Argument);
    EXPECT_EQ(OperandHelper::Argument(arena, 3)->Value, 3);
    EXPECT_EQ(OperandHelper::ConstantFloat(arena, 1.0f)->Value, 0x3f800000);
    // The cast is needed because 0xc0000000 does not fit a signed 32-bit integer; the comparison
    // is about the bits.
    EXPECT_EQ(OperandHelper::ConstantFloat(arena, -2.0f)->Value, static_cast<int32_t>(0xc0000000));
    EXPECT_EQ(OperandHelper::Undefined(arena)->Type, OperandType::Undefined);

    Operand* cbuf = OperandHelper::ConstantBuffer(arena, 1, 0x40);
    EXPECT_EQ(cbuf->Type, OperandType::ConstantBuffer);
    // The slot is stored from bit 27 up: 1 << 27 is 0x8000000, plus the offset 0x40.
    EXPECT_EQ(cbuf->Value, 0x8000040);
    EXPECT_EQ(cbuf->GetCbufSlot(), 1);
    EXPECT_EQ(cbuf->GetCbufOffset(), 0x40);
    // The largest slot and offset fill the whole word. Slot 31 sets the sign bit, so reading it
    // back must not extend the sign, or it would come out as -1.
    Operand* top = OperandHelper::ConstantBuffer(arena, 31, 0x7ffffff);
    EXPECT_EQ(top->GetCbufSlot(), 31);
    EXPECT_EQ(top->GetCbufOffset(), 0x7ffffff);
}

TEST(OperandHelper, ConstantBufferPartsThatWouldOverlapAreRefused) {
    Common::Arena arena;
    EXPECT_THROW(OperandHelper::ConstantBuffer(arena, 32, 0), Common::ArgumentOutOfRangeException);
    EXPECT_THROW(OperandHelper::ConstantBuffer(arena, -1, 0), Common::ArgumentOutOfRangeException);
    // This offset equals 1 << 27, so if it were packed with slot 0 it would read back as slot 1,
    // offset 0.
    EXPECT_THROW(OperandHelper::ConstantBuffer(arena, 0, 0x8000000), Common::ArgumentOutOfRangeException);
}

TEST(Operand, RegisterRoundTrip) {
    Common::Arena arena;
    Operand flag(arena, Register(3, RegisterType::Flag));
    EXPECT_EQ(flag.Value, 3);
    EXPECT_EQ(flag.GetRegister(), Register(3, RegisterType::Flag));
    // The largest index that fits in 24 bits. One more, as tried below, would reach the type bits.
    Operand big(arena, Register(0xffffff, RegisterType::Predicate));
    EXPECT_EQ(big.GetRegister(), Register(0xffffff, RegisterType::Predicate));
    EXPECT_THROW(Operand(arena, Register(0x1000000, RegisterType::Gpr)), Common::ArgumentOutOfRangeException);
    EXPECT_THROW(OperandHelper::Constant(arena, 1)->GetRegister(), Common::InvalidOperationException);
}

TEST(Register, ValueEqualityAndHash) {
    EXPECT_EQ(Register(5, RegisterType::Gpr), Register(5, RegisterType::Gpr));
    EXPECT_NE(Register(5, RegisterType::Gpr), Register(5, RegisterType::Predicate));
    EXPECT_EQ(Register(5, RegisterType::Gpr).GetHashCode(), 0x10005);
    // The hash keeps 16 bits of the index, so 0x10005 and 5 collide for the same type. That is
    // allowed for a hash, as long as equality compares the full index, which the next line checks.
    EXPECT_EQ(Register(0x10005, RegisterType::Flag).GetHashCode(), Register(5, RegisterType::Flag).GetHashCode());
    EXPECT_NE(Register(0x10005, RegisterType::Flag), Register(5, RegisterType::Flag));
    std::unordered_set<Register> set{Register(1, RegisterType::Gpr), Register(1, RegisterType::Gpr)};
    EXPECT_EQ(set.size(), 1u);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
