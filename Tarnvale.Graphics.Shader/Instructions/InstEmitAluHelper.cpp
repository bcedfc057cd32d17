/*
 * Holds the arithmetic shared by integer and floating-point emitters: format ranges, predicate
 * logic, byte and half selection, the zero and negative flags, and 64-bit sums built from 32-bit
 * halves. Apart from the range lookups, the functions append IR to the context in call order and
 * return operands, not computed numbers. The flag registers are the state that passes between
 * calls, which matters when a wide result is tested one word at a time.
 */
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitAluHelper.h"

#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmitAluHelper {

using namespace Translation::EmitterContextInsts;
using Decoders::BoolOp;
using Decoders::IDstFmt;
using Decoders::ISrcDstFmt;
using Decoders::Register;
using Decoders::RegisterType;
using Decoders::VectorSelect;
using IntermediateRepresentation::OperandHelper;
using Translation::EmitterContext;

namespace {

constexpr int32_t ZeroFlag = 0;
constexpr int32_t NegativeFlag = 1;

Operand* Flag(EmitterContext& context, int32_t index) {
    return context.RegisterOperand(Register(index, RegisterType::Flag));
}

Operand* Constant(EmitterContext& context, int32_t value) {
    return OperandHelper::Constant(context.Arena(), value);
}

[[noreturn]] void ThrowUnsupportedType(const std::string& name) {
    throw Common::ArgumentException("The type \"" + name + "\" is not a supported integer type.");
}

} // namespace

// The 64-bit result lets signed and unsigned 32-bit limits share one type: U32 reaches 4294967295
// while S32 starts at -2147483648. Formats not listed throw ArgumentException.
int64_t GetIntMin(IDstFmt type) {
    switch (type) {
    case IDstFmt::U16:
    case IDstFmt::U32:
        return 0;
    case IDstFmt::S16:
        return -32768;
    case IDstFmt::S32:
        return -2147483648LL;
    default:
        ThrowUnsupportedType(Decoders::ToString(type));
    }
}

int64_t GetIntMax(IDstFmt type) {
    switch (type) {
    case IDstFmt::U16:
        return 65535;
    case IDstFmt::U32:
        return 4294967295LL;
    case IDstFmt::S16:
        return 32767;
    case IDstFmt::S32:
        return 2147483647;
    default:
        ThrowUnsupportedType(Decoders::ToString(type));
    }
}

int64_t GetIntMin(ISrcDstFmt type) {
    switch (type) {
    case ISrcDstFmt::U8:
    case ISrcDstFmt::U16:
    case ISrcDstFmt::U32:
        return 0;
    case ISrcDstFmt::S8:
        return -128;
    case ISrcDstFmt::S16:
        return -32768;
    case ISrcDstFmt::S32:
        return -2147483648LL;
    }
    ThrowUnsupportedType(Decoders::ToString(type));
}

int64_t GetIntMax(ISrcDstFmt type) {
    switch (type) {
    case ISrcDstFmt::U8:
        return 255;
    case ISrcDstFmt::U16:
        return 65535;
    case ISrcDstFmt::U32:
        return 4294967295LL;
    case ISrcDstFmt::S8:
        return 127;
    case ISrcDstFmt::S16:
        return 32767;
    case ISrcDstFmt::S32:
        return 2147483647;
    }
    ThrowUnsupportedType(Decoders::ToString(type));
}

// Bitwise operations serve as logical ones because both predicates use the same bit patterns for
// true and false. An op outside the three returns a unchanged and emits nothing.
Operand* GetPredLogicalOp(EmitterContext& context, BoolOp op, Operand* a, Operand* b) {
    switch (op) {
    case BoolOp::And:
        return BitwiseAnd(context, a, b);
    case BoolOp::Or:
        return BitwiseOr(context, a, b);
    case BoolOp::Xor:
        return BitwiseExclusiveOr(context, a, b);
    }
    return a;
}

// Selector 13 is 8 + 5, the signed upper half: shift 16, size 16, so 0x80010000 becomes 0x8001 and
// then -32767. Selector 2 is unsigned byte 2, so 0x00AB0000 gives 0xAB. Selectors that name no
// part return the value untouched.
Operand* Extend(EmitterContext& context, Operand* value, VectorSelect type) {
    const auto selector = static_cast<int32_t>(type);
    // Bit 3 asks for sign extension; the low three bits pick bytes 0-3 or
    // halves 0-1 (4 and 5); 6 and 7 name no part.
    const int32_t part = selector & 7;
    if (selector < 0 || selector > 15 || part > 5) {
        return value;
    }
    const bool isHalf = part >= 4;
    const int32_t shift = isHalf ? (part - 4) * 16 : part * 8;
    const int32_t size = isHalf ? 16 : 8;
    Operand* shiftOperand = Constant(context, shift);
    Operand* shifted = ShiftRightU32(context, value, shiftOperand);
    if ((selector & 8) == 0) {
        return InstEmitHelper::ZeroExtendTo32(context, shifted, size);
    }
    Operand* offset = Constant(context, 0);
    Operand* bits = Constant(context, size);
    return BitfieldExtractS32(context, shifted, offset, bits);
}

// For a 64-bit result, call this for the low word first, then for the high word with extended set.
// Zero then holds only if both words are zero: low 5 and high 0 give false AND true. Negative is
// overwritten by each call, so the high word must come last to supply the sign.
void SetZnFlags(EmitterContext& context, Operand* value, bool setCC, bool extended) {
    if (!setCC) {
        return;
    }
    Operand* zero = Constant(context, 0);
    Operand* isZero = ICompareEqual(context, value, zero);
    if (extended) {
        // The old flag has to be read before the Copy below overwrites it.
        Operand* oldZero = Flag(context, ZeroFlag);
        isZero = BitwiseAnd(context, isZero, oldZero);
    }
    Operand* zeroFlag = Flag(context, ZeroFlag);
    Copy(context, zeroFlag, isZero);

    Operand* zeroN = Constant(context, 0);
    Operand* isNegative = ICompareLess(context, value, zeroN);
    Operand* negativeFlag = Flag(context, NegativeFlag);
    Copy(context, negativeFlag, isNegative);
}

void SetFPZnFlags(EmitterContext& context, Operand* value, bool setCC, Instruction fpType) {
    if (!setCC) {
        return;
    }
    Operand* zero = Constant(context, 0);
    // Integer 0 has the same bits as 0.0 in FP32, but an FP64 comparison needs a double operand,
    // so the zero is converted first.
    if (fpType == Instruction::FP64) {
        zero = FP32ConvertToFP64(context, zero);
    }
    Operand* isZero = FPCompareEqual(context, value, zero, fpType);
    Operand* zeroFlag = Flag(context, ZeroFlag);
    Copy(context, zeroFlag, isZero);
    Operand* isNegative = FPCompareLess(context, value, zero, fpType);
    Operand* negativeFlag = Flag(context, NegativeFlag);
    Copy(context, negativeFlag, isNegative);
}

// An unsigned sum wraps exactly when it is less than a. Comparisons yield -1 for true, so negating
// gives a carry of 1: 0xFFFFFFFF + 2 = 1 carries, 5 + 3 = 8 does not. The incoming value of carry
// is ignored.
Operand* AddWithCarry(EmitterContext& context, Operand* a, Operand* b, Operand*& carry) {
    Operand* sum = IAdd(context, a, b);
    Operand* wrapped = ICompareLessUnsigned(context, sum, a);
    carry = INegate(context, wrapped);
    return sum;
}

// Two's complement negation, ~x + 1, across both halves. The carry reaches the high word only when
// low is 0: low 0, high 1 gives low 0, high 0xFFFFFFFF. The pair is returned low word first.
std::pair<Operand*, Operand*> NegateLong(EmitterContext& context, Operand* low, Operand* high) {
    Operand* notLow = BitwiseNot(context, low);
    Operand* notHigh = BitwiseNot(context, high);
    Operand* one = Constant(context, 1);
    Operand* carry = nullptr;
    Operand* newLow = AddWithCarry(context, notLow, one, carry);
    Operand* newHigh = IAdd(context, notHigh, carry);
    return {newLow, newHigh};
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmitAluHelper
