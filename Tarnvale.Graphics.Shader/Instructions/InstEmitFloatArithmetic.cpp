// Single- and double-precision add, multiply and fused multiply-add (FADD,
// FMUL, FFMA with their 32-bit-immediate forms; DADD, DMUL, DFMA).
//
// All arithmetic is IR arithmetic with the FP32 or FP64 type flag; only the
// constant operands are worked out here. Operands are built in the order A,
// B, C before any modifier, so the packs of double operands come first.

#include "Tarnvale.Graphics.Shader/Instructions/InstEmitFloatArithmetic.h"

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
using Decoders::MultiplyScale;
using IntermediateRepresentation::Instruction;
using Translation::EmitterContext;

namespace {

// The flag passed as fpType selects the precision of each operation and also whether the result is
// stored as one register or as a pair. Operands must already have that precision when they reach
// the shared emitters.
constexpr Instruction FP32 = Instruction::FP32;
constexpr Instruction FP64 = Instruction::FP64;

// The four modifiers travel together so that a call to EmitAdd does not carry them among its other
// bool arguments, where two could be swapped unnoticed.
struct AddModifiers {
    bool AbsA;
    bool NegA;
    bool AbsB;
    bool NegB;
};

template <typename T>
AddModifiers AddModifiersOf(const T& op) {
    // The initialiser is positional, so its order must follow the declaration order of the fields;
    // the compiler would accept a swapped pair.
    return {op.AbsA(), op.NegA(), op.AbsB(), op.NegB()};
}

// rd = (|a| negated as asked) + (|b| negated as asked), -|x| when both.
void EmitAdd(EmitterContext& context, Instruction fpType, Operand* a, Operand* b, int32_t rd, AddModifiers modifiers,
             bool saturate, bool writeCC) {
    // The absolute value comes before the negation for both operands. With a = -3, both modifiers
    // give 3 and then -3. A subtraction is simply an addition with NegB set.
    if (modifiers.AbsA) {
        a = FPAbsolute(context, a, fpType);
    }
    if (modifiers.NegA) {
        a = FPNegate(context, a, fpType);
    }
    if (modifiers.AbsB) {
        b = FPAbsolute(context, b, fpType);
    }
    if (modifiers.NegB) {
        b = FPNegate(context, b, fpType);
    }
    Operand* result = FPAdd(context, a, b, fpType);
    // The clamp precedes both the store and the flags, so the flags describe the clamped value: a
    // sum of -2.0 saturates to 0 and is flagged as zero, not as negative.
    if (saturate) {
        result = FPSaturate(context, result, fpType);
    }
    // The result is fully computed before the store, so rd may be the same register as a source.
    InstEmitHelper::SetDest(context, result, rd, fpType == FP64);
    InstEmitAluHelper::SetFPZnFlags(context, result, writeCC, fpType);
}

// rd = a * (negB ? -b : b) + (negC ? -c : c), rounded once.
void EmitFma(EmitterContext& context, Instruction fpType, Operand* a, Operand* b, Operand* c, int32_t rd, bool negB,
             bool negC, bool saturate, bool writeCC) {
    // One negation is enough for the product, since (-a) * b equals a * (-b). The forms pass their
    // NegA flag here: with a = 2, b = 3 and c = 10, it gives 2 * -3 + 10 = 4.
    if (negB) {
        b = FPNegate(context, b, fpType);
    }
    if (negC) {
        c = FPNegate(context, c, fpType);
    }
    // A separate multiply and add would round twice and could differ in the last bit, so the fused
    // operation must not be split.
    Operand* result = FPFusedMultiplyAdd(context, a, b, c, fpType);
    if (saturate) {
        result = FPSaturate(context, result, fpType);
    }
    // The store comes after all operands have been used, which lets the destination double as the
    // addend in Ffma32i.
    InstEmitHelper::SetDest(context, result, rd, fpType == FP64);
    InstEmitAluHelper::SetFPZnFlags(context, result, writeCC, fpType);
}

// The single-precision bits of a scale's factor; 1.0 (after a log message)
// for a value that names no factor.
int32_t ScaleFactorBits(EmitterContext& context, MultiplyScale scale) {
    // The cases give 0.5, 0.25, 0.125, 8.0, 4.0 and 2.0 in this order, D standing for a division
    // and M for a multiplication. EmitFmul filters out NoScale beforehand, so the default is left
    // for values outside the enumeration's factors.
    switch (scale) {
    case MultiplyScale::D2:
        return 0x3F000000;
    case MultiplyScale::D4:
        return 0x3E800000;
    case MultiplyScale::D8:
        return 0x3E000000;
    case MultiplyScale::M8:
        return 0x41000000;
    case MultiplyScale::M4:
        return 0x40800000;
    case MultiplyScale::M2:
        return 0x40000000;
    default:
        context.GpuAccessor().Log("Invalid FP multiply scale \"" + Decoders::ToString(scale) + "\".");
        // Multiplying by 1.0 keeps the instruction usable after the message, since the emitter
        // goes on and still writes its result.
        return 0x3F800000;
    }
}

template <typename T>
void EmitFaddForm(EmitterContext& context, const T& op, Operand* b) {
    // The caller has already built b, the one operand that differs between the register, immediate
    // and constant-buffer forms; a is a register in all three.
    Operand* a = Gpr(context, op.SrcA());
    EmitAdd(context, FP32, a, b, op.Dest(), AddModifiersOf(op), op.Sat(), op.WriteCC());
}

template <typename T>
void EmitDaddForm(EmitterContext& context, const T& op, Operand* a, Operand* b) {
    // The double forms take both operands ready made, because reading a double can itself emit a
    // pack. Saturate is fixed to false, so the decoded type needs no such accessor.
    EmitAdd(context, FP64, a, b, op.Dest(), AddModifiersOf(op), /*saturate=*/false, op.WriteCC());
}

template <typename T>
void EmitFfmaForm(EmitterContext& context, const T& op, Operand* a, Operand* b, Operand* c) {
    // NegA lands in the parameter negB: EmitFma puts the sign of the product on b, which gives the
    // same result.
    EmitFma(context, FP32, a, b, c, op.Dest(), op.NegA(), op.NegC(), op.Sat(), op.WriteCC());
}

template <typename T>
void EmitDfmaForm(EmitterContext& context, const T& op, Operand* a, Operand* b, Operand* c) {
    // The sign of the product is passed on as in EmitFfmaForm, while the FP64 flag makes EmitFma
    // store a register pair.
    EmitFma(context, FP64, a, b, c, op.Dest(), op.NegA(), op.NegC(), /*saturate=*/false, op.WriteCC());
}

template <typename T>
void EmitFmulForm(EmitterContext& context, const T& op, Operand* a, Operand* b) {
    EmitFmul(context, FP32, op.Scale(), a, b, op.Dest(), op.NegA(), op.Sat(), op.WriteCC());
}

template <typename T>
void EmitDmulForm(EmitterContext& context, const T& op, Operand* a, Operand* b) {
    // NoScale skips the scaling step in EmitFmul altogether, so a double product is emitted as a
    // single multiply.
    EmitFmul(context, FP64, MultiplyScale::NoScale, a, b, op.Dest(), op.NegA(), /*saturate=*/false, op.WriteCC());
}

} // namespace

// The result is (a * factor) * b, with the sign placed on b and the scale on a, so neither step
// touches the other's operand. For a = 3, b = 4, D2 and negate, that is 1.5 * -4 = -6.
void EmitFmul(EmitterContext& context, Instruction fpType, MultiplyScale scale, Operand* a, Operand* b, int32_t rd,
              bool negate, bool saturate, bool writeCC) {
    if (negate) {
        b = FPNegate(context, b, fpType);
    }
    // The scale is a multiply of its own ahead of the product. Its factors are powers of two, so
    // it changes just the exponent of a and adds no rounding error unless the scaled value leaves
    // the normal range.
    if (scale != MultiplyScale::NoScale) {
        Operand* factor = Const(context, ScaleFactorBits(context, scale));
        // The factor is built from single-precision bits and must be widened to match a double
        // multiply. Powers of two widen exactly.
        if (fpType == FP64) {
            factor = FP32ConvertToFP64(context, factor);
        }
        a = FPMultiply(context, a, factor, fpType);
    }
    Operand* result = FPMultiply(context, a, b, fpType);
    // The clamp applies to the finished product and not to the scaled a, so a large intermediate
    // can still be brought back by a small b.
    if (saturate) {
        result = FPSaturate(context, result, fpType);
    }
    InstEmitHelper::SetDest(context, result, rd, fpType == FP64);
    InstEmitAluHelper::SetFPZnFlags(context, result, writeCC, fpType);
}

// --- FADD ---------------------------------------------------------------------

void FaddR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFaddR>();
    EmitFaddForm(context, op, Gpr(context, op.SrcB()));
}

void FaddI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFaddI>();
    // The short immediate is expanded to a single-precision constant first, so EmitAdd treats it
    // like any other operand, modifiers included.
    EmitFaddForm(context, op, GetFloatImm(context, op.Imm20()));
}

void FaddC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFaddC>();
    EmitFaddForm(context, op, Cbuf(context, op.CbufSlot(), op.CbufOffset()));
}

void Fadd32i(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFadd32i>();
    Operand* a = Gpr(context, op.SrcA());
    // The 32-bit field is used unchanged as the bits of a single: 0x3F800000 adds 1.0.
    Operand* b = Const(context, op.Imm32());
    EmitAdd(context, FP32, a, b, op.Dest(), AddModifiersOf(op), /*saturate=*/false, op.WriteCC());
}

// --- DADD ---------------------------------------------------------------------

void DaddR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstDaddR>();
    // The operands are fetched in separate statements to fix the order of any packs they emit. As
    // arguments of one call, C++ would leave that order unspecified.
    Operand* a = GetDoubleRegister(context, op.SrcA());
    Operand* b = GetDoubleRegister(context, op.SrcB());
    EmitDaddForm(context, op, a, b);
}

void DaddI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstDaddI>();
    Operand* a = GetDoubleRegister(context, op.SrcA());
    // The immediate becomes a full double here, so EmitAdd can apply AbsB and NegB to it with the
    // FP64 flag.
    Operand* b = GetDoubleImm(context, op.Imm20());
    EmitDaddForm(context, op, a, b);
}

void DaddC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstDaddC>();
    Operand* a = GetDoubleRegister(context, op.SrcA());
    Operand* b = GetDoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    EmitDaddForm(context, op, a, b);
}

// --- FFMA ---------------------------------------------------------------------

void FfmaR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFfmaR>();
    EmitFfmaForm(context, op, Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), Gpr(context, op.SrcC()));
}

void FfmaI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFfmaI>();
    // The immediate is the second factor; the addend is still a register.
    EmitFfmaForm(context, op, Gpr(context, op.SrcA()), GetFloatImm(context, op.Imm20()), Gpr(context, op.SrcC()));
}

void FfmaC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFfmaC>();
    EmitFfmaForm(context, op, Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()),
                 Gpr(context, op.SrcC()));
}

void FfmaRc(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFfmaRc>();
    // The last two operands trade places compared with FfmaC: the register SrcC is the second
    // factor and the constant-buffer word the addend, giving a * rC + cbuf.
    EmitFfmaForm(context, op, Gpr(context, op.SrcA()), Gpr(context, op.SrcC()),
                 Cbuf(context, op.CbufSlot(), op.CbufOffset()));
}

// The addend is the destination's old value.
void Ffma32i(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFfma32i>();
    // The destination register is read as an operand before EmitFma stores into it, so the
    // instruction accumulates: with 5 in the register, a = 2 and an immediate of 3.0, it becomes
    // 11.
    EmitFfmaForm(context, op, Gpr(context, op.SrcA()), Const(context, op.Imm32()), Gpr(context, op.Dest()));
}

// --- DFMA ---------------------------------------------------------------------

void DfmaR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstDfmaR>();
    // Three locals keep the emission order at A, B, C before any negation is emitted by EmitFma.
    Operand* a = GetDoubleRegister(context, op.SrcA());
    Operand* b = GetDoubleRegister(context, op.SrcB());
    Operand* c = GetDoubleRegister(context, op.SrcC());
    EmitDfmaForm(context, op, a, b, c);
}

void DfmaI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstDfmaI>();
    Operand* a = GetDoubleRegister(context, op.SrcA());
    Operand* b = GetDoubleImm(context, op.Imm20());
    Operand* c = GetDoubleRegister(context, op.SrcC());
    EmitDfmaForm(context, op, a, b, c);
}

void DfmaC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstDfmaC>();
    Operand* a = GetDoubleRegister(context, op.SrcA());
    Operand* b = GetDoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    Operand* c = GetDoubleRegister(context, op.SrcC());
    EmitDfmaForm(context, op, a, b, c);
}

void DfmaRc(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstDfmaRc>();
    Operand* a = GetDoubleRegister(context, op.SrcA());
    // As in FfmaRc, SrcC is a factor in this form and the constant-buffer value is the addend, so
    // b is read from SrcC on purpose.
    Operand* b = GetDoubleRegister(context, op.SrcC());
    Operand* c = GetDoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    EmitDfmaForm(context, op, a, b, c);
}

// --- FMUL ---------------------------------------------------------------------

void FmulR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFmulR>();
    EmitFmulForm(context, op, Gpr(context, op.SrcA()), Gpr(context, op.SrcB()));
}

void FmulI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFmulI>();
    // NegA is applied to the expanded immediate, since EmitFmul negates its second operand, while
    // a scale goes to the register.
    EmitFmulForm(context, op, Gpr(context, op.SrcA()), GetFloatImm(context, op.Imm20()));
}

void FmulC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFmulC>();
    EmitFmulForm(context, op, Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()));
}

void Fmul32i(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFmul32i>();
    Operand* a = Gpr(context, op.SrcA());
    Operand* b = Const(context, op.Imm32());
    // This form bypasses EmitFmulForm because it passes neither a scale nor a negation. A negative
    // factor is expressed by the sign bit of the immediate itself, as in 0xC0000000 for -2.0.
    EmitFmul(context, FP32, MultiplyScale::NoScale, a, b, op.Dest(), /*negate=*/false, op.Sat(), op.WriteCC());
}

// --- DMUL ---------------------------------------------------------------------

void DmulR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstDmulR>();
    // Both register pairs are packed before EmitFmul emits the negation of b.
    Operand* a = GetDoubleRegister(context, op.SrcA());
    Operand* b = GetDoubleRegister(context, op.SrcB());
    EmitDmulForm(context, op, a, b);
}

void DmulI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstDmulI>();
    Operand* a = GetDoubleRegister(context, op.SrcA());
    Operand* b = GetDoubleImm(context, op.Imm20());
    EmitDmulForm(context, op, a, b);
}

void DmulC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstDmulC>();
    Operand* a = GetDoubleRegister(context, op.SrcA());
    // The constant-buffer operand is a whole double, unlike in FmulC, where one 32-bit word is
    // enough.
    Operand* b = GetDoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    EmitDmulForm(context, op, a, b);
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
