// The special-function unit (MUFU), the range reduction before it (RRO) and
// the single- and double-precision minimum/maximum (FMNMX, DMNMX).
//
// The IR's sine, cosine and exponent take the plain argument, so RRO keeps
// only its sign modifiers.

#include <string>

#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitFloatOperands.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitOperands.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using namespace Translation::EmitterContextInsts;
using namespace InstEmitOperands;
using namespace InstEmitFloatOperands;
using Decoders::MufuOp;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using Translation::EmitterContext;

namespace {

// Short names for the type passed to the floating-point helpers; it has to match the width of the
// operands, since the same helpers serve floats and doubles.
constexpr Instruction FP32 = Instruction::FP32;
constexpr Instruction FP64 = Instruction::FP64;

// The absolute value comes first, so both modifiers together give -|x|: 2 and -2 both become -2.
// In the other order the negation would be lost. With neither modifier the operand is returned as
// it is and nothing is appended.
Operand* AbsNeg(EmitterContext& context, Operand* value, bool abs, bool neg, Instruction fpType) {
    if (abs) {
        value = FPAbsolute(context, value, fpType);
    }
    if (neg) {
        value = FPNegate(context, value, fpType);
    }
    return value;
}

// The operand as the high word of a double whose low word is zero.
Operand* HighWordDouble(EmitterContext& context, Operand* value) {
    // The low word is the first argument of the pack. A value of 0x40000000 becomes the double
    // 2.0, and the lower 32 bits of the fraction are taken as zero.
    Operand* low = Const(context, 0);
    return PackDouble2x32(context, low, value);
}

// Takes the operand with its sign modifiers already applied and returns a 32-bit result for each
// operation; Mufu does the clamping and the write to the register.
Operand* EmitMufuOperation(EmitterContext& context, MufuOp operation, Operand* value) {
    switch (operation) {
    case MufuOp::Cos:
        return FPCosine(context, value);
    case MufuOp::Sin:
        return FPSine(context, value);
    case MufuOp::Ex2:
        return FPExponentB2(context, value);
    case MufuOp::Lg2:
        return FPLogarithmB2(context, value);
    case MufuOp::Rcp: {
        Operand* one = ConstFloat(context, 1.0f);
        return FPDivide(context, one, value, FP32);
    }
    case MufuOp::Rsq:
        return FPReciprocalSquareRoot(context, value, FP32);
    case MufuOp::Rcp64h: {
        // The 64-bit operations work on high words only: the input is widened to a double, divided
        // at FP64, and the high word of the quotient is returned. For 0x40000000, that is 2.0, the
        // quotient is 0.5 and the result 0x3FE00000.
        Operand* divisor = HighWordDouble(context, value);
        Operand* one = PackDouble2x32(context, 1.0);
        Operand* quotient = FPDivide(context, one, divisor, FP64);
        // Index 1 is the high word, matching the order in HighWordDouble; the low word of the
        // quotient is dropped.
        return UnpackDouble2x32(context, quotient, 1);
    }
    case MufuOp::Rsq64h: {
        // Same path as Rcp64h: 0x40100000 is the high word of 4.0, whose reciprocal square root
        // 0.5 gives 0x3FE00000.
        Operand* argument = HighWordDouble(context, value);
        Operand* result = FPReciprocalSquareRoot(context, argument, FP64);
        return UnpackDouble2x32(context, result, 1);
    }
    case MufuOp::Sqrt:
        return FPSquareRoot(context, value);
    }
    // Reached only by an operation without a case. Translation goes on after the message, and the
    // operand passes through unchanged.
    context.GpuAccessor().Log("Invalid MUFU operation \"" + Decoders::ToString(operation) + "\".");
    return value;
}

// rd = (predicate ? minimum : maximum) of the modified operands, with the Z
// and N flags when writeCC is set. Both the minimum and the maximum are
// appended whatever the predicate.
template <typename T>
void EmitMnmx(EmitterContext& context, const T& op, Operand* a, Operand* b, Instruction fpType) {
    Operand* predicate = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    // The modifiers have to be applied before the comparison, as they can change which operand is
    // smaller: -3 and 2 have the minimum -3, but with the absolute value on a the minimum is 2 and
    // the maximum 3.
    a = AbsNeg(context, a, op.AbsA(), op.NegA(), fpType);
    b = AbsNeg(context, b, op.AbsB(), op.NegB(), fpType);
    Operand* minimum = FPMinimum(context, a, b, fpType);
    Operand* maximum = FPMaximum(context, a, b, fpType);
    // The predicate is an operand of the shader and not known here, which is why both results
    // exist before the select.
    Operand* result = ConditionalSelect(context, predicate, minimum, maximum);
    // The last argument tells SetDest that the result is a double and not a single 32-bit word.
    InstEmitHelper::SetDest(context, result, op.Dest(), fpType == FP64);
    // The flags are taken from the selected result, after the modifiers, and at the same type as
    // the operation.
    InstEmitAluHelper::SetFPZnFlags(context, result, op.WriteCC(), fpType);
}

// Shared by the three RRO forms, which differ only in where b comes from. The argument is not
// scaled or wrapped, because the sine, cosine or exponent that follows expects it unreduced.
template <typename T>
void EmitRro(EmitterContext& context, const T& op, Operand* b) {
    Operand* result = AbsNeg(context, b, op.AbsB(), op.NegB(), FP32);
    Operand* dest = Gpr(context, op.Dest());
    Copy(context, dest, result);
}

} // namespace

// --- MUFU ---------------------------------------------------------------------

void Mufu(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstMufu>();
    Operand* source = Gpr(context, op.SrcA());
    // The modifiers act on the input as a float even for the 64-bit operations; the sign of a
    // double's high word is in bit 31, as in a float.
    Operand* value = AbsNeg(context, source, op.AbsA(), op.NegA(), FP32);
    Operand* result = EmitMufuOperation(context, op.MufuOp(), value);
    // The high word of the 64-bit operations is clamped as a float too.
    if (op.Sat()) {
        // Clamping to 0-1 comes after the operation, so it limits the result and not the argument:
        // a reciprocal of 0.5 gives 2 and is written as 1.
        result = FPSaturate(context, result, FP32);
    }
    Operand* dest = Gpr(context, op.Dest());
    Copy(context, dest, result);
}

// --- RRO ----------------------------------------------------------------------

void RroR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstRroR>();
    EmitRro(context, op, Gpr(context, op.SrcB()));
}

void RroI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstRroI>();
    // The 20 bits go through GetFloatImm because they encode a float; extending them as an integer
    // would give another value.
    EmitRro(context, op, GetFloatImm(context, op.Imm20()));
}

void RroC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstRroC>();
    EmitRro(context, op, Cbuf(context, op.CbufSlot(), op.CbufOffset()));
}

// --- FMNMX, DMNMX -------------------------------------------------------------

void FmnmxR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFmnmxR>();
    EmitMnmx(context, op, Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), FP32);
}

void FmnmxI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFmnmxI>();
    // The immediate can still be changed by the absolute and negate modifiers of b, which EmitMnmx
    // applies to every form alike.
    EmitMnmx(context, op, Gpr(context, op.SrcA()), GetFloatImm(context, op.Imm20()), FP32);
}

void FmnmxC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFmnmxC>();
    EmitMnmx(context, op, Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()), FP32);
}

void DmnmxR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstDmnmxR>();
    // Both sources have to be doubles, since EmitMnmx passes FP64 to each step. Reading them in
    // separate statements also fixes the order in which their instructions are appended.
    Operand* a = GetDoubleRegister(context, op.SrcA());
    Operand* b = GetDoubleRegister(context, op.SrcB());
    EmitMnmx(context, op, a, b, FP64);
}

void DmnmxI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstDmnmxI>();
    Operand* a = GetDoubleRegister(context, op.SrcA());
    // The same 20-bit field as in FmnmxI, but expanded to a double to match FP64.
    Operand* b = GetDoubleImm(context, op.Imm20());
    EmitMnmx(context, op, a, b, FP64);
}

void DmnmxC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstDmnmxC>();
    Operand* a = GetDoubleRegister(context, op.SrcA());
    // Cbuf would give a single 32-bit word, so the double form has its own reader.
    Operand* b = GetDoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    EmitMnmx(context, op, a, b, FP64);
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
