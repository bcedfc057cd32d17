// Conversions: F2F (float to float of another precision, or rounding to an
// integral value), F2I (float to integer), I2F (integer to float) and I2I
// (integer to integer of another width or signedness), each in its register,
// immediate and constant-buffer form.

#include "Tarnvale.Graphics.Shader/Instructions/InstEmitConversion.h"

#include <algorithm>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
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
using Decoders::DstFmt;
using Decoders::HalfSwizzle;
using Decoders::IDstFmt;
using Decoders::ISrcDstFmt;
using IntermediateRepresentation::Instruction;
using Translation::EmitterContext;

namespace {

// These type flags go with each floating-point helper call and must match how the operand is
// carried in the IR. A binary16 value is already widened to a single when it is unpacked, so it
// goes with FP32.
constexpr Instruction FP32 = Instruction::FP32;
constexpr Instruction FP64 = Instruction::FP64;

// Being noreturn, this lets the Unpack functions end after their switch without a return value.
[[noreturn]] void ThrowInvalidType(DstFmt format) {
    throw Common::ArgumentException("Invalid floating point type \"" + Decoders::ToString(format) + "\".");
}

// Where a value of the format lives in the IR: a binary16 and a single are
// single-precision values; F64, and a destination format without a member,
// are doubles.
bool IsDouble(DstFmt format) {
    // The test works by exclusion, so a value that names no format counts as a double. WriteFP
    // falls through to its double branch in the same way; the two must agree, or a single would be
    // stored as a 64-bit value.
    return format != DstFmt::F16 && format != DstFmt::F32;
}

// Constants of 64-bit range limits, by their low 32 bits.
Operand* ConstLimit(EmitterContext& context, int64_t value) {
    // Going through the unsigned types keeps the low 32 bits without a signed overflow: 0xFFFFFFFF
    // becomes the constant -1, which an unsigned clamp reads as the full maximum, and -32768 stays
    // -32768.
    return Const(context, static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))));
}

bool IsSigned(ISrcDstFmt format) {
    return format == ISrcDstFmt::S8 || format == ISrcDstFmt::S16 || format == ISrcDstFmt::S32;
}

// An enum object can hold a number that none of its enumerators has, since the format comes from
// instruction bits. EmitI2I uses this check to reject such values before it looks up a range for
// them.
bool IsMember(ISrcDstFmt format) {
    switch (format) {
    case ISrcDstFmt::U8:
    case ISrcDstFmt::U16:
    case ISrcDstFmt::U32:
    case ISrcDstFmt::S8:
    case ISrcDstFmt::S16:
    case ISrcDstFmt::S32:
        return true;
    }
    return false;
}

// The 8- or 16-bit part of an integer source at byte byteSelection,
// sign-extended for a signed format; a 32-bit source as it is. A 16-bit part
// that would run past bit 31 (byte 3) takes the bits up to bit 31, as a
// shift right would.
Operand* ExtractSource(EmitterContext& context, Operand* value, int32_t format, int32_t byteSelection) {
    // The low two bits give the size for both signednesses, so a signed format four above its
    // unsigned counterpart passes the same test. The format is taken as a plain integer because
    // EmitI2F passes it on without checking that it has a member.
    const int32_t low = format & 3;
    if (low != static_cast<int32_t>(ISrcDstFmt::U8) && low != static_cast<int32_t>(ISrcDstFmt::U16)) {
        return value;
    }
    const bool isSigned = format >= 4 && format <= 7;
    // The selection is a byte index, reduced to 0-3 so that the offset is at most 24.
    const int32_t offset = (byteSelection & 3) * 8;
    // The limit keeps offset plus width within 32. A 16-bit part at byte 2 has offset 16 and width
    // 16; at byte 3 the offset is 24 and the width min(16, 8) = 8, and a signed extract then takes
    // bit 31 as the sign.
    const int32_t width = std::min(low == static_cast<int32_t>(ISrcDstFmt::U8) ? 8 : 16, 32 - offset);
    Operand* offsetOperand = Const(context, offset);
    Operand* widthOperand = Const(context, width);
    return isSigned ? BitfieldExtractS32(context, value, offsetOperand, widthOperand)
                    : BitfieldExtractU32(context, value, offsetOperand, widthOperand);
}

// The register, immediate and constant-buffer forms differ only in how the source is fetched.
// These templates read the remaining fields by accessor name, so a decoded type must offer all the
// names used here.
template <typename T>
void EmitF2fForm(EmitterContext& context, const T& op, Operand* source) {
    EmitF2F(context, op.SrcFmt(), op.DstFmt(), op.RoundMode(), source, op.Dest(), op.AbsB(), op.NegB(), op.Sat());
}

template <typename T>
void EmitF2iForm(EmitterContext& context, const T& op, Operand* source) {
    EmitF2I(context, op.SrcFmt(), op.IDstFmt(), op.RoundMode(), source, op.Dest(), op.AbsB(), op.NegB());
}

// There is no rounding mode or saturate to pass on for this conversion; the byte selection takes
// their place.
template <typename T>
void EmitI2fForm(EmitterContext& context, const T& op, Operand* source) {
    EmitI2F(context, op.ISrcFmt(), op.DstFmt(), source, op.ByteSel(), op.Dest(), op.AbsB(), op.NegB());
}

template <typename T>
void EmitI2iForm(EmitterContext& context, const T& op, Operand* source) {
    EmitI2I(context, op.ISrcFmt(), op.IDstFmt(), source, op.ByteSel(), op.Dest(), op.AbsB(), op.NegB(), op.Sat(),
            op.WriteCC());
}

} // namespace

// --- Floating-point operands of a format ----------------------------------------

Operand* UnpackReg(EmitterContext& context, DstFmt format, bool high, int32_t reg) {
    switch (format) {
    case DstFmt::F16: {
        Operand* source = Gpr(context, reg);
        // Both halves are unpacked to singles and one is picked, index 0 being the low half. The
        // high flag has no effect on the F32 and F64 cases.
        const auto pair = InstEmitHelper::GetHalfUnpacked(context, source, HalfSwizzle::F16);
        return pair[high ? 1 : 0];
    }
    case DstFmt::F32:
        return Gpr(context, reg);
    case DstFmt::F64:
        return InstEmitFloatOperands::GetDoubleRegister(context, reg);
    }
    // The cases above all return, so this is reached just for a format outside the three. The
    // conversions can therefore rely on a valid source format when the operand came from one of
    // these readers.
    ThrowInvalidType(format);
}

// This follows UnpackReg, with the constant-buffer word in place of the register; a double is read
// through the helper that takes the same slot and offset.
Operand* UnpackCbuf(EmitterContext& context, DstFmt format, bool high, int32_t slot, int32_t offset) {
    switch (format) {
    case DstFmt::F16: {
        Operand* source = Cbuf(context, slot, offset);
        const auto pair = InstEmitHelper::GetHalfUnpacked(context, source, HalfSwizzle::F16);
        return pair[high ? 1 : 0];
    }
    case DstFmt::F32:
        return Cbuf(context, slot, offset);
    case DstFmt::F64:
        return InstEmitFloatOperands::GetDoubleCbuf(context, slot, offset);
    }
    ThrowInvalidType(format);
}

Operand* UnpackImm(EmitterContext& context, DstFmt format, bool high, int32_t value) {
    switch (format) {
    case DstFmt::F16: {
        Operand* source = Const(context, value);
        const auto pair = InstEmitHelper::GetHalfUnpacked(context, source, HalfSwizzle::F16);
        return pair[high ? 1 : 0];
    }
    case DstFmt::F32:
        return Const(context, value);
    case DstFmt::F64: {
        // The immediate supplies the sign, the exponent and the top of the fraction, and the rest
        // of the fraction is zero. A value of 0x3FF00000 gives the double 1.0.
        Operand* low = Const(context, 0);
        Operand* highWord = Const(context, value);
        return PackDouble2x32(context, low, highWord);
    }
    }
    ThrowInvalidType(format);
}

// The value must already have the IR type of the format: a single for F16 and F32, a double
// otherwise. Callers convert first and store last.
void WriteFP(EmitterContext& context, DstFmt format, Operand* value, int32_t rd) {
    if (format == DstFmt::F16) {
        Operand* zero = Const(context, 0);
        // The narrowing to binary16 happens in this pack, not in the conversions, which hand over
        // a single. The whole register is replaced, so the old high half of rd is lost.
        Operand* packed = PackHalf2x16(context, value, zero);
        Operand* dest = Gpr(context, rd);
        Copy(context, dest, packed);
    } else if (format == DstFmt::F32) {
        Operand* dest = Gpr(context, rd);
        Copy(context, dest, value);
    } else {
        InstEmitHelper::SetDest(context, value, rd, /*isFP64=*/true);
    }
}

// --- The conversions ------------------------------------------------------------

void EmitF2F(EmitterContext& context, DstFmt srcType, DstFmt dstType, int32_t roundMode, Operand* source, int32_t rd,
             bool absolute, bool negate, bool saturate) {
    // The source is tested for F64 directly, while the destination uses IsDouble, which also takes
    // in values without a member. The modifiers and the rounding run in the source's precision,
    // the saturate in the destination's.
    const bool srcIsDouble = srcType == DstFmt::F64;
    const bool dstIsDouble = IsDouble(dstType);
    const Instruction srcFp = srcIsDouble ? FP64 : FP32;
    const Instruction dstFp = dstIsDouble ? FP64 : FP32;
    Operand* value = source;
    // Taking the absolute value before the negation makes both together give -|x|; the other order
    // would cancel the negation.
    if (absolute) {
        value = FPAbsolute(context, value, srcFp);
    }
    if (negate) {
        value = FPNegate(context, value, srcFp);
    }
    // Rounding to an integral value exists only within one format.
    if (srcType == dstType) {
        // The rounding sees the value after its modifiers, which matters for the directed modes:
        // 1.5 negated and rounded down gives -2, not -1. Any mode outside 4-7 leaves the value
        // unrounded, as do differing formats.
        switch (roundMode) {
        case 4:
            value = FPRound(context, value, srcFp);
            break;
        case 5:
            value = FPFloor(context, value, srcFp);
            break;
        case 6:
            value = FPCeiling(context, value, srcFp);
            break;
        case 7:
            value = FPTruncate(context, value, srcFp);
            break;
        default:
            break;
        }
    }
    // A binary16 is single precision in the IR, so only the change to or
    // from a double converts.
    if (srcIsDouble && !dstIsDouble) {
        value = FP64ConvertToFP32(context, value);
    } else if (!srcIsDouble && dstIsDouble) {
        value = FP32ConvertToFP64(context, value);
    }
    // The value has its final precision by now, so the clamp must be told dstFp; with srcFp the
    // flag would not match the operand after a change of precision.
    if (saturate) {
        value = FPSaturate(context, value, dstFp);
    }
    WriteFP(context, dstType, value, rd);
}

// The steps are modifiers, rounding, a floor of zero for unsigned results, conversion, and a clamp
// for 16-bit formats. Just one register is written, whatever the destination format.
void EmitF2I(EmitterContext& context, DstFmt srcType, IDstFmt dstType, int32_t roundMode, Operand* source, int32_t rd,
             bool absolute, bool negate) {
    if (dstType == IDstFmt::U64) {
        // This is a notice and not an early exit; the conversion below still runs and writes rd.
        context.GpuAccessor().Log("F2I to \"U64\" is not supported; the value is converted to a 32-bit unsigned "
                                  "integer.");
    }
    const bool srcIsDouble = srcType == DstFmt::F64;
    const Instruction srcFp = srcIsDouble ? FP64 : FP32;
    Operand* value = source;
    if (absolute) {
        value = FPAbsolute(context, value, srcFp);
    }
    if (negate) {
        value = FPNegate(context, value, srcFp);
    }
    // The mask makes modes 4-7 act like 0-3, so 5 rounds down just as 1 does. Unlike in EmitF2F, a
    // rounding always takes place, and the default case is the remaining value 3.
    switch (roundMode & 3) {
    case 0:
        value = FPRound(context, value, srcFp);
        break;
    case 1:
        value = FPFloor(context, value, srcFp);
        break;
    case 2:
        value = FPCeiling(context, value, srcFp);
        break;
    default:
        value = FPTruncate(context, value, srcFp);
        break;
    }
    // Formats not listed here, U64 among them, take the unsigned path.
    const bool isSigned = dstType == IDstFmt::S16 || dstType == IDstFmt::S32 || dstType == IDstFmt::S64;
    if (!isSigned) {
        // Negative inputs become 0.
        Operand* zero = srcIsDouble ? PackDouble2x32(context, 0.0) : Const(context, 0);
        value = FPMaximum(context, value, zero, srcFp);
    }
    // The operand's precision and the result's signedness pick one of four conversions. The result
    // is a 32-bit integer in each case.
    if (srcIsDouble) {
        value = isSigned ? FP64ConvertToS32(context, value) : FP64ConvertToU32(context, value);
    } else {
        value = isSigned ? FP32ConvertToS32(context, value) : FP32ConvertToU32(context, value);
    }
    // The narrow formats are converted at 32 bits and clamped afterwards, so an input of 70000.0
    // gives 65535 for U16 and 32767 for S16. A negative S16 result keeps its sign in all 32 bits
    // of rd.
    if (dstType == IDstFmt::U16 || dstType == IDstFmt::S16) {
        Operand* min = ConstLimit(context, InstEmitAluHelper::GetIntMin(dstType));
        Operand* max = ConstLimit(context, InstEmitAluHelper::GetIntMax(dstType));
        value = isSigned ? IClampS32(context, value, min, max) : IClampU32(context, value, min, max);
    }
    Operand* dest = Gpr(context, rd);
    Copy(context, dest, value);
}

// The modifiers act on the whole register before the part is taken out, the reverse of EmitI2I.
// With 0x00000501 and byte 1, a negation gives 0xFFFFFAFF and the part is 0xFA, because the low
// byte borrows from it; that is -6 for S8 and 250 for U8.
void EmitI2F(EmitterContext& context, ISrcDstFmt srcType, DstFmt dstType, Operand* source, int32_t byteSelection,
             int32_t rd, bool absolute, bool negate) {
    Operand* value = source;
    if (absolute) {
        value = IAbsolute(context, value);
    }
    if (negate) {
        value = INegate(context, value);
    }
    const auto format = static_cast<int32_t>(srcType);
    // This must stay the same range test as in ExtractSource, or the part would be extended one
    // way and converted the other.
    const bool isSigned = format >= 4 && format <= 7;
    value = ExtractSource(context, value, format, byteSelection);
    // An F16 destination takes the single-precision path here and is narrowed by WriteFP.
    if (IsDouble(dstType)) {
        value = isSigned ? IConvertS32ToFP64(context, value) : IConvertU32ToFP64(context, value);
    } else {
        value = isSigned ? IConvertS32ToFP32(context, value) : IConvertU32ToFP32(context, value);
    }
    WriteFP(context, dstType, value, rd);
}

void EmitI2I(EmitterContext& context, ISrcDstFmt srcType, ISrcDstFmt dstType, Operand* source, int32_t byteSelection,
             int32_t rd, bool absolute, bool negate, bool saturate, bool writeCC) {
    // The check comes before anything is emitted, so rd and the flags keep their old values after
    // a rejected format.
    if (!IsMember(srcType) || !IsMember(dstType)) {
        context.GpuAccessor().Log("Invalid I2I conversion from \"" + Decoders::ToString(srcType) + "\" to \"" +
                                  Decoders::ToString(dstType) + "\".");
        return;
    }
    // The part is widened to 32 bits before the modifiers, so the absolute value of the S8 part
    // 0x80 is 128 and does not wrap within 8 bits.
    Operand* value = ExtractSource(context, source, static_cast<int32_t>(srcType), byteSelection);
    if (absolute) {
        value = IAbsolute(context, value);
    }
    if (negate) {
        value = INegate(context, value);
    }
    // The destination format matters past the check above only through this clamp. For an S16
    // source of -300, S8 gives -128 and U8 gives 0.
    if (saturate) {
        // The source's signedness says how its bits are read, the
        // destination's which range they are clamped to: a negative signed
        // value saturates to 0 in an unsigned format, an unsigned value above
        // a signed format's maximum to that maximum.
        const bool srcSigned = IsSigned(srcType);
        const bool dstSigned = IsSigned(dstType);
        const int64_t dstMin = InstEmitAluHelper::GetIntMin(dstType);
        const int64_t dstMax = InstEmitAluHelper::GetIntMax(dstType);
        if (srcSigned) {
            // Every signed 32-bit value is at most 0x7FFFFFFF, so U32's
            // maximum is reached there.
            Operand* min = ConstLimit(context, dstMin);
            // Without the limit, U32's maximum 0xFFFFFFFF would become the constant -1, and a
            // signed clamp would have a maximum below its minimum of 0.
            Operand* max = ConstLimit(context, std::min<int64_t>(dstMax, 0x7FFFFFFF));
            value = IClampS32(context, value, min, max);
        } else {
            // An unsigned value is never below 0.
            Operand* min = ConstLimit(context, dstSigned ? 0 : dstMin);
            // Both limits are compared as unsigned here. A signed format's minimum such as -128
            // would read as 0xFFFFFF80 and lie above the maximum, which is why 0 is used instead.
            // A U8 source of 200 then becomes 127 in S8.
            Operand* max = ConstLimit(context, dstMax);
            value = IClampU32(context, value, min, max);
        }
    }
    Operand* dest = Gpr(context, rd);
    Copy(context, dest, value);
    // The flags are taken from the value after the modifiers and the clamp, so they describe what
    // rd holds. The call is made in both cases and writeCC decides inside it.
    InstEmitAluHelper::SetZnFlags(context, value, writeCC);
}

// --- F2F ----------------------------------------------------------------------

void F2fR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstF2fR>();
    Operand* source = UnpackReg(context, op.SrcFmt(), op.Sh(), op.SrcB());
    EmitF2fForm(context, op, source);
}

void F2fI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstF2fI>();
    // The immediate goes through the same expansion for all source formats, and UnpackImm then
    // reads the result as two halves, a single or the high word of a double.
    Operand* source = UnpackImm(context, op.SrcFmt(), op.Sh(), InstEmitFloatOperands::Imm20ToHigh(op.Imm20()));
    EmitF2fForm(context, op, source);
}

void F2fC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstF2fC>();
    Operand* source = UnpackCbuf(context, op.SrcFmt(), op.Sh(), op.CbufSlot(), op.CbufOffset());
    EmitF2fForm(context, op, source);
}

// --- F2I ----------------------------------------------------------------------

void F2iR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstF2iR>();
    Operand* source = UnpackReg(context, op.SrcFmt(), op.Sh(), op.SrcB());
    EmitF2iForm(context, op, source);
}

void F2iI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstF2iI>();
    Operand* source = UnpackImm(context, op.SrcFmt(), op.Sh(), InstEmitFloatOperands::Imm20ToHigh(op.Imm20()));
    EmitF2iForm(context, op, source);
}

void F2iC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstF2iC>();
    Operand* source = UnpackCbuf(context, op.SrcFmt(), op.Sh(), op.CbufSlot(), op.CbufOffset());
    EmitF2iForm(context, op, source);
}

// --- I2F ----------------------------------------------------------------------

void I2fR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstI2fR>();
    EmitI2fForm(context, op, Gpr(context, op.SrcB()));
}

void I2fI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstI2fI>();
    // The byte selection still applies to the extended immediate: an operand of -1 read as U8 at
    // byte 0 converts to 255.0, and as S8 to -1.0.
    EmitI2fForm(context, op, Const(context, SignExtendImm20(op.Imm20())));
}

void I2fC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstI2fC>();
    EmitI2fForm(context, op, Cbuf(context, op.CbufSlot(), op.CbufOffset()));
}

// --- I2I ----------------------------------------------------------------------

void I2iR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstI2iR>();
    EmitI2iForm(context, op, Gpr(context, op.SrcB()));
}

void I2iI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstI2iI>();
    EmitI2iForm(context, op, Const(context, SignExtendImm20(op.Imm20())));
}

void I2iC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstI2iC>();
    // The constant-buffer word is read whole, and EmitI2I then takes the selected part out of it,
    // as it does for a register.
    EmitI2iForm(context, op, Cbuf(context, op.CbufSlot(), op.CbufOffset()));
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
