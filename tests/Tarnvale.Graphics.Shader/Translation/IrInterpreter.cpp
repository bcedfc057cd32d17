/*
 * Executes shader IR over 32-bit values and throws as soon as an operation cannot be given a
 * definite meaning. Run walks either a flat operation list, where branches resolve through the
 * label positions collected by the constructor, or a function's blocks, where they follow block
 * links. Both walks handle control flow themselves and hand the remaining operations to Execute,
 * which reads the sources, tracks undefined values, asks a callback or Evaluate for the result and
 * writes it back. Registers, arguments, locals, undefined marks and recorded stores are members
 * that Run does not reset, so inputs and callbacks must be set before it and results read after
 * it.
 */
#include "IrInterpreter.h"

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/CommentNode.h"

namespace Tarnvale::Graphics::Shader::Testing {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;

namespace {

// Tests compare the complete message, prefix included, so changing the wording here changes what
// they expect. The noreturn attribute lets functions such as Read end in a failing branch without
// returning a value.
[[noreturn]] void Fail(const std::string& message) {
    throw std::runtime_error("IR interpreter: " + message);
}

float AsFloat(uint32_t bits) {
    return std::bit_cast<float>(bits);
}

uint32_t AsBits(float value) {
    return std::bit_cast<uint32_t>(value);
}

// True is all ones rather than 1, so the bitwise operations also work on booleans: BitwiseNot of
// true gives exactly false.
uint32_t Bool(bool value) {
    return value ? 0xFFFFFFFFu : 0u;
}

int32_t Signed(uint32_t value) {
    return static_cast<int32_t>(value);
}


// Truncation toward zero, saturating; NaN gives 0.
uint32_t FloatToU32(float value) {
    // Written as a negated comparison so that a NaN, which compares false with everything, leaves
    // here together with zero and the negatives.
    if (!(value > 0.0f)) {
        return 0;
    }
    // 2^32 is the first float past the range; casting it or anything larger to uint32_t would be
    // undefined behaviour in C++.
    if (value >= 4294967296.0f) {
        return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(value);
}

uint32_t FloatToS32(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    // -2^31 is itself in range and has this very bit pattern, so including it in the test changes
    // nothing, while 2^31 below is already one past the largest int32_t.
    if (value <= -2147483648.0f) {
        return 0x80000000u;
    }
    if (value >= 2147483648.0f) {
        return 0x7FFFFFFFu;
    }
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

// The index counts from bit 0: 0x00010000 has 15 leading zeros and gives 16. Zero has no set bit
// and gives all ones.
uint32_t FindMsbU32(uint32_t value) {
    return value == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(31 - std::countl_zero(value));
}

// The highest bit that differs from the sign bit.
uint32_t FindMsbS32(uint32_t value) {
    // Inverting a negative value turns its leading ones into zeros, so the unsigned search finds
    // the first differing bit. Both 0 and -1 have no such bit and give 0xFFFFFFFF.
    return FindMsbU32(Signed(value) < 0 ? ~value : value);
}

uint32_t FindLsb(uint32_t value) {
    return value == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(std::countr_zero(value));
}

uint32_t Reverse(uint32_t value) {
    uint32_t result = 0;
    for (int i = 0; i < 32; i++) {
        result |= ((value >> i) & 1u) << (31 - i);
    }
    return result;
}

// Being constexpr, it lets a combination such as Add | FP32 serve as a case label in Evaluate.
constexpr int32_t Code(Instruction inst) {
    return static_cast<int32_t>(inst);
}

// A width of 32 needs its own case because shifting a 32-bit value by 32 is undefined in C++. A
// width of 5 gives 0x1F.
uint32_t BitfieldMask(uint32_t bits) {
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

// binary16 to single precision, exactly.
float HalfToFloat(uint32_t half) {
    const uint32_t sign = (half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    const uint32_t mantissa = half & 0x3FFu;
    if (exponent == 0x1F) {
        // The largest exponent marks infinity when the mantissa is zero and a NaN otherwise;
        // shifting by 13 lines up the 10 mantissa bits with the 23 of single precision, so a NaN
        // payload is kept.
        return AsFloat(sign | 0x7F800000u | mantissa << 13);
    }
    if (exponent == 0) {
        // Exponent 0 has no implicit leading bit, so the value is mantissa * 2^-24. Negating the
        // float keeps the sign of zero: 0x8000 becomes -0.0.
        const float magnitude = std::ldexp(static_cast<float>(mantissa), -24);
        return sign != 0 ? -magnitude : magnitude;
    }
    // 112 is the difference of the exponent biases, 127 - 15. For 0x3C00 the exponent 15 becomes
    // 127, which gives 0x3F800000, or 1.0.
    return AsFloat(sign | (exponent + 112) << 23 | mantissa << 13);
}

// Single precision to binary16, rounded to nearest even; NaN stays a NaN.
uint32_t FloatToHalf(float value) {
    const uint32_t bits = AsBits(value);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    if (std::isnan(value)) {
        return sign | 0x7E00u;
    }
    const float magnitude = std::fabs(value);
    // 65520 lies halfway between 65504, the largest finite binary16 value, and 65536. The tie goes
    // to even, which is upward, so infinity starts here.
    if (magnitude >= 65520.0f) {
        return sign | 0x7C00u;
    }
    // Scale so that the binary16 unit in the last place becomes 1, round,
    // and rebuild; below 2^-14 the unit is the subnormal step 2^-24.
    int exponent = 0;
    // frexp returns a fraction in [0.5, 1), so the 11 significant bits end at 2^(exponent - 11).
    // For 1.0 the exponent is 1, the unit 2^-10 and the count of units 1024.
    std::frexp(magnitude, &exponent);
    const int unitExponent = std::max(exponent - 11, -24);
    // nearbyint follows the current rounding mode, so ties go to even as long as the default mode
    // is in force.
    const float units = std::nearbyint(std::ldexp(magnitude, -unitExponent));
    const double rounded = std::ldexp(static_cast<double>(units), unitExponent);
    // The bound is 2^-14, the smallest normal binary16 value. It is tested after rounding, so a
    // value that rounds up to it takes the normal path. Zero also ends here and keeps its sign.
    if (rounded < 6.103515625e-05) {
        return sign | static_cast<uint32_t>(std::ldexp(rounded, 24));
    }
    int roundedExponent = 0;
    // The exponent is taken again because rounding can carry into it: 1.9999 rounds to 2048 units
    // of 2^-10, which is 2.0, with exponent 2 instead of 1.
    const double fraction = std::frexp(rounded, &roundedExponent);
    // The scaled fraction lies in [1024, 2048), and the mask drops the implicit leading bit. For
    // 2.0 that leaves mantissa 0 and exponent field 2 + 14 = 16, giving 0x4000.
    const auto mantissa = static_cast<uint32_t>(std::ldexp(fraction, 11)) & 0x3FFu;
    return sign | static_cast<uint32_t>(roundedExponent + 14) << 10 | mantissa;
}

} // namespace

// Label positions are gathered before anything runs, so a forward branch finds its target. Labels
// are matched by operand address, and the last mark wins if one appears twice. The span does not
// own the list: it must outlive the interpreter and must not change size after this point.
IrInterpreter::IrInterpreter(std::span<Operation* const> operations) : operations_(operations) {
    for (size_t i = 0; i < operations.size(); ++i) {
        if (operations[i]->Inst == Instruction::MarkLabel) {
            labels_[operations[i]->Dest()] = i;
        }
    }
}

// A value that was never written fails instead of reading as zero. An undefined local does read,
// as the 0 that Execute stored for it, so callers have to check IsUndefined themselves.
uint32_t IrInterpreter::Read(const Operand* operand) const {
    switch (operand->Type) {
    case OperandType::Constant:
        return static_cast<uint32_t>(operand->Value);
    case OperandType::Argument: {
        auto found = Arguments.find(operand->Value);
        if (found == Arguments.end()) {
            Fail("argument " + std::to_string(operand->Value) + " is not set");
        }
        return found->second;
    }
    case OperandType::Register: {
        auto found = Registers.find(operand->GetRegister().GetHashCode());
        if (found == Registers.end()) {
            Fail("register " + std::to_string(operand->Value) + " is not set");
        }
        return found->second;
    }
    case OperandType::LocalVariable: {
        // Locals are keyed by operand address, so two operand objects are two different locals.
        auto found = locals_.find(operand);
        if (found == locals_.end()) {
            Fail("a local is read before it is written");
        }
        return found->second;
    }
    default:
        Fail("operand of type " + std::to_string(static_cast<int32_t>(operand->Type)) + " cannot be read");
    }
}

// Does not touch the undefined marks; Execute updates them right after this call. A constant has
// no storage and falls to the failing default.
void IrInterpreter::Write(const Operand* operand, uint32_t value) {
    switch (operand->Type) {
    case OperandType::Argument:
        Arguments[operand->Value] = value;
        return;
    case OperandType::Register:
        Registers[operand->GetRegister().GetHashCode()] = value;
        return;
    case OperandType::LocalVariable:
        locals_[operand] = value;
        return;
    default:
        Fail("operand of type " + std::to_string(static_cast<int32_t>(operand->Type)) + " cannot be written");
    }
}

// Computes a result from the source values alone; s holds them in source order. An undefined
// result is reported through undefinedResult_, which this method sets but does not clear, and the
// number returned with it is a mere placeholder.
uint32_t IrInterpreter::Evaluate(const Operation& operation, std::span<const uint32_t> s) {
    auto f = [&](size_t i) { return AsFloat(s[i]); };
    // A shift by 32 or more, and a bitfield that reaches past bit 31, have no
    // defined value.
    auto shift = [&](uint32_t amount) {
        // Returning 0 as the amount keeps the C++ shift itself well defined while the flag marks
        // the result.
        if (amount >= 32) {
            undefinedResult_ = true;
            return 0u;
        }
        return amount;
    };
    auto field = [&](uint32_t offset, uint32_t count) {
        // The offset is tested first so that 32 - offset cannot wrap. Offset 0 with count 32 is
        // accepted; offset 16 with count 17 would reach bit 32 and is undefined. False is returned
        // for an empty field too, and the flag tells the two apart.
        if (offset > 32 || count > 32 - offset) {
            undefinedResult_ = true;
            return false;
        }
        return count != 0;
    };
    switch (Code(operation.Inst)) {
    case Code(Instruction::Add):
        // Unsigned arithmetic wraps modulo 2^32, so one case serves signed and unsigned operands
        // and no overflow is undefined.
        return s[0] + s[1];
    case Code(Instruction::Subtract):
        return s[0] - s[1];
    case Code(Instruction::Multiply):
        return s[0] * s[1];
    case Code(Instruction::Negate):
        return 0u - s[0];
    case Code(Instruction::BitwiseAnd):
        return s[0] & s[1];
    case Code(Instruction::LogicalAnd):
        return Bool(s[0] != 0 && s[1] != 0);
    case Code(Instruction::LogicalOr):
        return Bool(s[0] != 0 || s[1] != 0);
    case Code(Instruction::LogicalNot):
        return Bool(s[0] == 0);
    case Code(Instruction::BitwiseOr):
        return s[0] | s[1];
    case Code(Instruction::BitwiseExclusiveOr):
        return s[0] ^ s[1];
    case Code(Instruction::BitwiseNot):
        return ~s[0];
    case Code(Instruction::ShiftLeft):
        return s[0] << shift(s[1]);
    case Code(Instruction::ShiftRightU32):
        return s[0] >> shift(s[1]);
    case Code(Instruction::ShiftRightS32):
        // Shifting the signed value copies the sign bit into the vacated positions: 0x80000000 by
        // 4 gives 0xF8000000.
        return static_cast<uint32_t>(Signed(s[0]) >> shift(s[1]));
    case Code(Instruction::CompareEqual):
        return Bool(s[0] == s[1]);
    case Code(Instruction::CompareNotEqual):
        return Bool(s[0] != s[1]);
    case Code(Instruction::CompareLess):
        return Bool(Signed(s[0]) < Signed(s[1]));
    case Code(Instruction::CompareGreater):
        return Bool(Signed(s[0]) > Signed(s[1]));
    case Code(Instruction::CompareGreaterOrEqual):
        return Bool(Signed(s[0]) >= Signed(s[1]));
    case Code(Instruction::CompareLessOrEqual):
        return Bool(Signed(s[0]) <= Signed(s[1]));
    case Code(Instruction::CompareLessU32):
        return Bool(s[0] < s[1]);
    case Code(Instruction::CompareLessOrEqualU32):
        return Bool(s[0] <= s[1]);
    case Code(Instruction::CompareGreaterU32):
        return Bool(s[0] > s[1]);
    case Code(Instruction::CompareGreaterOrEqualU32):
        return Bool(s[0] >= s[1]);
    case Code(Instruction::ConditionalSelect):
        return s[0] != 0 ? s[1] : s[2];
    case Code(Instruction::Copy):
        return s[0];
    case Code(Instruction::Minimum):
        return Signed(s[0]) < Signed(s[1]) ? s[0] : s[1];
    case Code(Instruction::Maximum):
        return Signed(s[0]) > Signed(s[1]) ? s[0] : s[1];
    case Code(Instruction::MinimumU32):
        return s[0] < s[1] ? s[0] : s[1];
    case Code(Instruction::MaximumU32):
        return s[0] > s[1] ? s[0] : s[1];
    case Code(Instruction::FindMSBU32):
        return FindMsbU32(s[0]);
    case Code(Instruction::BitCount):
        return static_cast<uint32_t>(std::popcount(s[0]));
    case Code(Instruction::FindMSBS32):
        return FindMsbS32(s[0]);
    case Code(Instruction::FindLSB):
        return FindLsb(s[0]);
    case Code(Instruction::BitfieldReverse):
        return Reverse(s[0]);
    case Code(Instruction::MultiplyHighU32):
        return static_cast<uint32_t>((uint64_t{s[0]} * uint64_t{s[1]}) >> 32);
    case Code(Instruction::MultiplyHighS32):
        // Both factors are sign-extended to 64 bits first: -1 * 2 is -2, whose upper half is
        // 0xFFFFFFFF, where the unsigned form gives 1.
        return static_cast<uint32_t>(static_cast<uint64_t>(int64_t{Signed(s[0])} * int64_t{Signed(s[1])}) >> 32);
    case Code(Instruction::BitfieldInsert): {
        // (base, insert, offset, count); a count of 0 keeps the base.
        if (!field(s[2], s[3])) {
            return s[0];
        }
        // A field that passed the check is not empty, so its offset is at most 31 and the shifts
        // below are defined.
        const uint32_t mask = BitfieldMask(s[3]) << s[2];
        // Insert bits beyond the count are masked off. With base 0xFFFF, insert 0x12, offset 4 and
        // count 4 the mask is 0xF0 and the result 0xFF2F.
        return (s[0] & ~mask) | ((s[1] << s[2]) & mask);
    }
    case Code(Instruction::BitfieldExtractU32):
        // (value, offset, count); a count of 0 gives 0.
        if (!field(s[1], s[2])) {
            return 0;
        }
        return (s[0] >> s[1]) & BitfieldMask(s[2]);
    case Code(Instruction::BitfieldExtractS32): {
        if (!field(s[1], s[2])) {
            return 0;
        }
        const uint32_t bits = (s[0] >> s[1]) & BitfieldMask(s[2]);
        const uint32_t sign = 1u << (s[2] - 1);
        // Extends the sign without a branch. For count 4 the sign bit is 8: field 0xF becomes 7 -
        // 8 = -1, and field 5 becomes 13 - 8 = 5.
        return (bits ^ sign) - sign;
    }
    case Code(Instruction::ConvertFP32ToU32):
        return FloatToU32(f(0));
    case Code(Instruction::ConvertFP32ToS32):
        return FloatToS32(f(0));
    case Code(Instruction::ConvertS32ToFP32):
        return AsBits(static_cast<float>(Signed(s[0])));
    case Code(Instruction::ConvertU32ToFP32):
        return AsBits(static_cast<float>(s[0]));
    case Code(Instruction::Add | Instruction::FP32):
        return AsBits(f(0) + f(1));
    case Code(Instruction::Subtract | Instruction::FP32):
        return AsBits(f(0) - f(1));
    case Code(Instruction::Multiply | Instruction::FP32):
        return AsBits(f(0) * f(1));
    case Code(Instruction::Divide | Instruction::FP32):
        return AsBits(f(0) / f(1));
    case Code(Instruction::Negate | Instruction::FP32):
        // Works on the bits, so 0.0 becomes -0.0 and a NaN keeps its payload.
        return s[0] ^ 0x80000000u;
    case Code(Instruction::Absolute | Instruction::FP32):
        return s[0] & 0x7FFFFFFFu;
    case Code(Instruction::Modulo | Instruction::FP32):
        // The floor makes the result take the divisor's sign, unlike std::fmod: -1 modulo 3 is -1
        // - 3 * -1 = 2.
        return AsBits(f(0) - f(1) * std::floor(f(0) / f(1)));
    case Code(Instruction::FusedMultiplyAdd | Instruction::FP32):
        return AsBits(std::fma(f(0), f(1), f(2)));
    case Code(Instruction::Clamp | Instruction::FP32):
        // fmax and fmin return the other operand when one is a NaN, so a NaN value becomes the
        // lower bound.
        return AsBits(std::fmin(std::fmax(f(0), f(1)), f(2)));
    case Code(Instruction::CompareEqual | Instruction::FP32):
        return Bool(f(0) == f(1));
    case Code(Instruction::CompareLess | Instruction::FP32):
        return Bool(f(0) < f(1));
    case Code(Instruction::CompareGreater | Instruction::FP32):
        return Bool(f(0) > f(1));
    case Code(Instruction::CompareLessOrEqual | Instruction::FP32):
        return Bool(f(0) <= f(1));
    case Code(Instruction::CompareGreaterOrEqual | Instruction::FP32):
        return Bool(f(0) >= f(1));
    // Ordered: false when either operand is a NaN.
    case Code(Instruction::CompareNotEqual | Instruction::FP32):
        return Bool(f(0) < f(1) || f(0) > f(1));
    case Code(Instruction::IsNan | Instruction::FP32):
        return Bool(std::isnan(f(0)));
    case Code(Instruction::Minimum | Instruction::FP32):
        return AsBits(std::fmin(f(0), f(1)));
    case Code(Instruction::Maximum | Instruction::FP32):
        return AsBits(std::fmax(f(0), f(1)));
    // Round is to nearest even.
    case Code(Instruction::Round | Instruction::FP32):
        return AsBits(std::nearbyint(f(0)));
    case Code(Instruction::Floor | Instruction::FP32):
        return AsBits(std::floor(f(0)));
    case Code(Instruction::Ceiling | Instruction::FP32):
        return AsBits(std::ceil(f(0)));
    case Code(Instruction::Truncate | Instruction::FP32):
        return AsBits(std::trunc(f(0)));
    case Code(Instruction::Absolute):
        // Negating in unsigned arithmetic avoids signed overflow; 0x80000000 stays as it is.
        return Signed(s[0]) < 0 ? 0u - s[0] : s[0];
    case Code(Instruction::Clamp):
        // The upper bound is applied last and wins if the bounds are crossed.
        return static_cast<uint32_t>(std::min(std::max(Signed(s[0]), Signed(s[1])), Signed(s[2])));
    case Code(Instruction::ClampU32):
        return std::min(std::max(s[0], s[1]), s[2]);
    case Code(Instruction::UnpackHalf2x16):
        // Index 0 takes the low half and any other index the high half.
        return AsBits(HalfToFloat(operation.Index == 0 ? s[0] & 0xFFFFu : s[0] >> 16));
    case Code(Instruction::PackHalf2x16):
        return FloatToHalf(f(0)) | FloatToHalf(f(1)) << 16;
    default: {
        std::string_view name = IntermediateRepresentation::InstructionName(operation.Inst);
        Fail("unsupported instruction " + std::string(name) + " (" +
             std::to_string(static_cast<int32_t>(operation.Inst)) + ")");
    }
    }
}

// A non-null function_ is what makes Run walk blocks. The function is held by pointer and must
// outlive the interpreter.
IrInterpreter::IrInterpreter(const IntermediateRepresentation::Function& function) : function_(&function) {}

// Locals alone can carry the mark, because Execute refuses an undefined value for other
// destinations before recording it.
bool IrInterpreter::IsUndefined(const Operand* operand) const {
    return undefinedLocals_.count(operand) != 0;
}

uint32_t IrInterpreter::ReadDefined(const Operand* operand, const char* what) const {
    if (IsUndefined(operand)) {
        Fail(std::string("an undefined value reaches ") + what);
    }
    return Read(operand);
}

// Sources are read first, then undefinedness is settled, then the value is computed, written and
// marked. A failure before the write leaves the destination unchanged.
void IrInterpreter::Execute(const Operation& operation) {
    const Instruction inst = operation.Inst;
    if (inst == Instruction::Comment) {
        return;
    }
    std::vector<uint32_t> sources;
    bool undefined = false;
    for (const Operand* source : operation.Sources()) {
        // Both arms of a select are read here, so an arm that was never written fails even when it
        // is not chosen.
        sources.push_back(Read(source));
        undefined = undefined || IsUndefined(source);
    }
    if (inst == Instruction::ConditionalSelect) {
        // Only the chosen arm matters.
        if (IsUndefined(operation.GetSource(0))) {
            Fail("an undefined value reaches a select condition");
        }
        // Replaces the flag gathered from the sources: the condition is known to be defined by
        // now, so the chosen arm decides alone.
        undefined = IsUndefined(operation.GetSource(sources[0] != 0 ? 1 : 2));
    }
    if (inst == Instruction::Store) {
        if (undefined) {
            Fail("an undefined value reaches a store");
        }
        Stores.push_back({operation.StorageKind, sources});
        return;
    }
    uint32_t value = 0;
    // The value stays 0 and is still written below, so a later Read finds an entry and does not
    // report the local as unwritten.
    if (undefined) {
        // Whatever an operation computes from an undefined value is undefined
        // too; nothing is evaluated.
    } else if (inst == Instruction::Load) {
        if (!OnLoad) {
            Fail("a load without a load handler");
        }
        value = OnLoad(operation.StorageKind, sources);
    } else if (IntermediateRepresentation::InstructionExtensions::IsAtomic(inst)) {
        if (!OnAtomic) {
            Fail("an atomic without an atomic handler");
        }
        value = OnAtomic(inst, operation.StorageKind, sources);
    } else if (inst == Instruction::TextureSample) {
        if (!OnTextureSample) {
            Fail("a texture sample without a texture handler");
        }
        value = OnTextureSample(static_cast<const IntermediateRepresentation::TextureOperation&>(operation), sources);
    } else if (inst == Instruction::Shuffle) {
        if (!OnShuffle) {
            Fail("a shuffle without a shuffle handler");
        }
        value = OnShuffle(sources[0], sources[1]);
    } else {
        // The flag must be cleared before the call, or one undefined shift would taint the
        // operations evaluated after it.
        undefinedResult_ = false;
        value = Evaluate(operation, sources);
        undefined = undefinedResult_;
    }
    if (operation.DestsCount() != 1) {
        Fail("an operation with " + std::to_string(operation.DestsCount()) + " destinations");
    }
    const Operand* dest = operation.Dest();
    // Registers and arguments have no undefined mark, so letting the value through would make it
    // look like an ordinary 0.
    if (undefined && dest->Type != OperandType::LocalVariable) {
        Fail(std::string("an undefined value is written to ") +
             (dest->Type == OperandType::Register ? "a register" : "an argument"));
    }
    Write(dest, value);
    if (undefined) {
        undefinedLocals_.insert(dest);
    } else {
        // A defined write lifts an earlier mark, which matters when a loop assigns the same local
        // again.
        undefinedLocals_.erase(dest);
    }
}

// Walks the flat list, or passes on to RunBlocks. Reaching the end of the list is a normal finish
// that returns an empty result.
IrInterpreter::Result IrInterpreter::Run(int32_t stepLimit) {
    if (function_ != nullptr) {
        return RunBlocks(stepLimit);
    }
    Result result;
    size_t position = 0;
    for (int32_t step = 0; position < operations_.size(); ++step) {
        // Labels and comments count as steps too. A program of exactly stepLimit steps still
        // finishes, since the loop condition is tested first.
        if (step >= stepLimit) {
            Fail("step limit reached");
        }
        const Operation& operation = *operations_[position];
        ++position;
        const Instruction inst = operation.Inst;
        auto jump = [&](const Operand* label) {
            auto found = labels_.find(label);
            if (found == labels_.end()) {
                Fail("branch to a label that is never marked");
            }
            // Execution resumes just after the mark. The position was already advanced before the
            // switch, so a branch that is not taken simply falls through.
            position = found->second + 1;
        };
        switch (inst) {
        case Instruction::MarkLabel:
            continue;
        case Instruction::Branch:
            jump(operation.Dest());
            continue;
        case Instruction::BranchIfTrue:
        case Instruction::BranchIfFalse: {
            const bool condition = ReadDefined(operation.GetSource(0), "a branch condition") != 0;
            // One comparison serves both branches: BranchIfFalse with a false condition compares
            // false with false and jumps.
            if (condition == (inst == Instruction::BranchIfTrue)) {
                jump(operation.Dest());
            }
            continue;
        }
        case Instruction::Discard:
            result.Discarded = true;
            return result;
        case Instruction::Return:
            if (operation.SourcesCount() != 0) {
                result.Value = ReadDefined(operation.GetSource(0), "a return");
            }
            return result;
        default:
            Execute(operation);
        }
    }
    return result;
}

// Block counterpart of the flat walk, starting at the first block and ending at a Return, a
// Discard or a null link.
IrInterpreter::Result IrInterpreter::RunBlocks(int32_t stepLimit) {
    Result result;
    if (function_->Blocks.empty()) {
        Fail("a function without blocks");
    }
    const IntermediateRepresentation::BasicBlock* block = function_->Blocks[0];
    int32_t steps = 0;
    while (block != nullptr) {
        // The fall-through successor is the default. A taken branch replaces it, and the move
        // happens once the block's operations have been walked.
        const IntermediateRepresentation::BasicBlock* next = block->Next();
        for (const IntermediateRepresentation::INode* node : block->Operations) {
            if (++steps > stepLimit) {
                Fail("step limit reached");
            }
            const Operation* operation = node->AsOperation();
            // A node that is not an operation cannot be executed, so the function must be free of
            // phi nodes before it is run.
            if (operation == nullptr) {
                Fail("a phi node");
            }
            const Instruction inst = operation->Inst;
            if (inst == Instruction::Branch) {
                next = block->Branch();
            } else if (inst == Instruction::BranchIfTrue || inst == Instruction::BranchIfFalse) {
                const bool condition = ReadDefined(operation->GetSource(0), "a branch condition") != 0;
                if (condition == (inst == Instruction::BranchIfTrue)) {
                    next = block->Branch();
                }
            } else if (inst == Instruction::Discard) {
                result.Discarded = true;
                return result;
            } else if (inst == Instruction::Return) {
                if (operation->SourcesCount() != 0) {
                    result.Value = ReadDefined(operation->GetSource(0), "a return");
                }
                return result;
            } else {
                Execute(*operation);
            }
        }
        block = next;
    }
    return result;
}

} // namespace Tarnvale::Graphics::Shader::Testing
