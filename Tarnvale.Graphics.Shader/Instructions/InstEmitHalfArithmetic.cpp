// Paired half-precision add, multiply and fused multiply-add (HADD2, HMUL2,
// HFMA2 and their 32-bit-immediate forms).
//
// The IR has no half-precision arithmetic: every source becomes a pair of
// single-precision values (the low half H0 and the high half H1), each half
// is computed with FP32 operations, and the two results are packed back. A
// source is unpacked and then modified (absolute value before negation)
// before the next source is read. These instructions write no flags.

#include "Tarnvale.Graphics.Shader/Instructions/InstEmitHalfArithmetic.h"

#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitFloatOperands.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitOperands.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using namespace Translation::EmitterContextInsts;
using namespace InstEmitOperands;
using namespace InstEmitFloatOperands;
using Decoders::HalfSwizzle;
using Decoders::OFmt;
using InstEmitHelper::HalfPair;
using IntermediateRepresentation::Instruction;
using Translation::EmitterContext;

namespace {

// Precision tag of the arithmetic and clamp calls below; it fits both halves because the sources
// are already widened to single precision.
constexpr Instruction FP32 = Instruction::FP32;

// Shared tail of the two bodies below. The copy replaces the whole register, so for a merge format
// the packed value must already contain the half of rd that is kept.
void WritePair(EmitterContext& context, OFmt format, const HalfPair& results, int32_t rd) {
    // Packing comes before the copy because the merge formats read the old rd. With MrgH0, results
    // (1.0, 2.0) over an old rd of (5.0, 6.0) leave (1.0, 6.0).
    Operand* value = InstEmitHelper::GetHalfPacked(context, format, results, rd);
    Operand* dest = Gpr(context, rd);
    Copy(context, dest, value);
}

} // namespace

// Sources arrive unpacked and with their modifiers applied. Both halves are computed whatever the
// format, although F32 and MrgH0 use only results[0] and MrgH1 only results[1].
void EmitHadd2Hmul2(EmitterContext& context, OFmt format, const HalfPair& a, const HalfPair& b, bool isAdd,
                    int32_t rd, bool saturate) {
    HalfPair results{};
    for (size_t i = 0; i < results.size(); ++i) {
        Operand* result = isAdd ? FPAdd(context, a[i], b[i], FP32) : FPMultiply(context, a[i], b[i], FP32);
        // The clamp runs on each computed half before packing, so 0.75 + 0.5 = 1.25 is stored as
        // 1.0, while a half that a merge format keeps from rd is not clamped.
        if (saturate) {
            result = FPSaturate(context, result, FP32);
        }
        results[i] = result;
    }
    WritePair(context, format, results, rd);
}

void EmitHfma2(EmitterContext& context, OFmt format, const HalfPair& a, const HalfPair& b, const HalfPair& c,
               int32_t rd, bool saturate) {
    HalfPair results{};
    for (size_t i = 0; i < results.size(); ++i) {
        // Splitting this into FPMultiply and FPAdd would round the product before c is added and
        // could change the last bits of the result.
        Operand* result = FPFusedMultiplyAdd(context, a[i], b[i], c[i], FP32);
        if (saturate) {
            result = FPSaturate(context, result, FP32);
        }
        results[i] = result;
    }
    WritePair(context, format, results, rd);
}

// --- HADD2 --------------------------------------------------------------------

void Hadd2R(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstHadd2R>();
    // Separate statements fix the order in which the sources are read. Written as arguments of one
    // call, the two GetHalfRegister calls could run in either order.
    const HalfPair a = GetHalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    const HalfPair b = GetHalfRegister(context, op.SrcB(), op.BSwizzle(), op.AbsB(), op.NegB());
    EmitHadd2Hmul2(context, op.OFmt(), a, b, /*isAdd=*/true, op.Dest(), op.Sat());
}

void Hadd2I(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstHadd2I>();
    const HalfPair a = GetHalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    // The two immediate fields carry their own signs, so B takes no modifier: a field of 0x0F0 is
    // 1.0 and 0x2F0 is -1.0.
    const HalfPair b = InstEmitHelper::GetHalfSrc(context, op.BimmH0(), op.BimmH1());
    EmitHadd2Hmul2(context, op.OFmt(), a, b, /*isAdd=*/true, op.Dest(), op.Sat());
}

void Hadd2C(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstHadd2C>();
    const HalfPair a = GetHalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    // The buffer word is one single-precision value used for both halves, so A = (1.0, 2.0) plus a
    // word of 0.5 gives (1.5, 2.5).
    const HalfPair b = GetHalfCbuf(context, op.CbufSlot(), op.CbufOffset(), op.AbsB(), op.NegB());
    EmitHadd2Hmul2(context, op.OFmt(), a, b, /*isAdd=*/true, op.Dest(), op.Sat());
}

void Hadd232i(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstHadd232i>();
    const HalfPair a = GetHalfRegister(context, op.SrcA(), op.ASwizzle(), /*abs=*/false, op.NegA());
    // The low 16 bits of the immediate are added to the first half of A and the high 16 bits to
    // the second.
    const HalfPair b = InstEmitHelper::GetHalfSrc(context, op.Imm32());
    // The format is fixed at F16, so both halves of rd are replaced and its old value is not read.
    EmitHadd2Hmul2(context, OFmt::F16, a, b, /*isAdd=*/true, op.Dest(), op.Sat());
}

// --- HMUL2 --------------------------------------------------------------------

void Hmul2R(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstHmul2R>();
    const HalfPair a = GetHalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), /*neg=*/false);
    // Only B is negated. One negate is enough for a product, as (-a) * b equals a * (-b).
    const HalfPair b = GetHalfRegister(context, op.SrcB(), op.BSwizzle(), op.AbsB(), op.NegB());
    EmitHadd2Hmul2(context, op.OFmt(), a, b, /*isAdd=*/false, op.Dest(), op.Sat());
}

void Hmul2I(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstHmul2I>();
    // The negate goes on A here because GetHalfSrc returns B as a constant pair without modifiers;
    // the sign of the product flips just the same.
    const HalfPair a = GetHalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    const HalfPair b = InstEmitHelper::GetHalfSrc(context, op.BimmH0(), op.BimmH1());
    EmitHadd2Hmul2(context, op.OFmt(), a, b, /*isAdd=*/false, op.Dest(), op.Sat());
}

// NegA negates B here.
void Hmul2C(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstHmul2C>();
    const HalfPair a = GetHalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), /*neg=*/false);
    // The negate follows the absolute value, so AbsB together with NegA multiplies by -|b|: a =
    // 2.0 and b = -3.0 give -6.0.
    const HalfPair b = GetHalfCbuf(context, op.CbufSlot(), op.CbufOffset(), op.AbsB(), op.NegA());
    EmitHadd2Hmul2(context, op.OFmt(), a, b, /*isAdd=*/false, op.Dest(), op.Sat());
}

void Hmul232i(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstHmul232i>();
    const HalfPair a = GetHalfRegister(context, op.SrcA(), op.ASwizzle(), /*abs=*/false, /*neg=*/false);
    // A has no modifiers in this form, so the instruction can flip the sign of a product only
    // through the sign bits of these two halves.
    const HalfPair b = InstEmitHelper::GetHalfSrc(context, op.Imm32());
    EmitHadd2Hmul2(context, OFmt::F16, a, b, /*isAdd=*/false, op.Dest(), op.Sat());
}

// --- HFMA2 --------------------------------------------------------------------
// A has no modifier; NegA negates B (and so the product).

void Hfma2R(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstHfma2R>();
    const HalfPair a = GetHalfRegister(context, op.SrcA(), op.ASwizzle(), /*abs=*/false, /*neg=*/false);
    // Negating a factor gives c - a * b and leaves the sign of c alone: a = 2.0, b = 3.0 and c =
    // 10.0 with NegA give 4.0.
    const HalfPair b = GetHalfRegister(context, op.SrcB(), op.BSwizzle(), /*abs=*/false, op.NegA());
    const HalfPair c = GetHalfRegister(context, op.SrcC(), op.CSwizzle(), /*abs=*/false, op.NegC());
    EmitHfma2(context, op.OFmt(), a, b, c, op.Dest(), op.Sat());
}

void Hfma2I(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstHfma2I>();
    const HalfPair a = GetHalfRegister(context, op.SrcA(), op.ASwizzle(), /*abs=*/false, /*neg=*/false);
    // No negate is applied to this constant pair; the sign of each factor is the top bit of its
    // immediate field.
    const HalfPair b = InstEmitHelper::GetHalfSrc(context, op.BimmH0(), op.BimmH1());
    const HalfPair c = GetHalfRegister(context, op.SrcC(), op.CSwizzle(), /*abs=*/false, op.NegC());
    EmitHfma2(context, op.OFmt(), a, b, c, op.Dest(), op.Sat());
}

void Hfma2C(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstHfma2C>();
    const HalfPair a = GetHalfRegister(context, op.SrcA(), op.ASwizzle(), /*abs=*/false, /*neg=*/false);
    // One buffer value multiplies both halves of A, while the addend can still differ per half
    // through CSwizzle.
    const HalfPair b = GetHalfCbuf(context, op.CbufSlot(), op.CbufOffset(), /*abs=*/false, op.NegA());
    const HalfPair c = GetHalfRegister(context, op.SrcC(), op.CSwizzle(), /*abs=*/false, op.NegC());
    EmitHfma2(context, op.OFmt(), a, b, c, op.Dest(), op.Sat());
}

void Hfma2Rc(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstHfma2Rc>();
    const HalfPair a = GetHalfRegister(context, op.SrcA(), op.ASwizzle(), /*abs=*/false, /*neg=*/false);
    // The register factor is taken from the SrcC field but unpacked with BSwizzle, because the
    // buffer word takes the place of the addend in this form.
    const HalfPair b = GetHalfRegister(context, op.SrcC(), op.BSwizzle(), /*abs=*/false, op.NegA());
    const HalfPair c = GetHalfCbuf(context, op.CbufSlot(), op.CbufOffset(), /*abs=*/false, op.NegC());
    EmitHfma2(context, op.OFmt(), a, b, c, op.Dest(), op.Sat());
}

// The addends are the two halves of the destination's old value.
void Hfma232i(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstHfma232i>();
    const HalfPair a = GetHalfRegister(context, op.SrcA(), op.ASwizzle(), /*abs=*/false, /*neg=*/false);
    const HalfPair b = InstEmitHelper::GetHalfSrc(context, op.Imm32());
    // Register rd is both addend and destination, so it has to be read before WritePair replaces
    // it. Old halves (1.0, 2.0) with products (3.0, 4.0) leave (4.0, 6.0).
    const HalfPair c = GetHalfRegister(context, op.Dest(), HalfSwizzle::F16, /*abs=*/false, op.NegC());
    // Saturation is fixed off, so results outside [0, 1] are kept.
    EmitHfma2(context, OFmt::F16, a, b, c, op.Dest(), /*saturate=*/false);
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
