#pragma once
// The IR instruction set. Every operation carries one code below, possibly
// combined with one floating-point type flag (FP32 or FP64) above the low 16
// bits. Per-instruction tables elsewhere have Count entries indexed by the
// code; entry 0 belongs to no operation.

#include <cstdint>
#include <string_view>

#include "Tarnvale.Common/Flags.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

// X(name, code): one row per instruction, in code order.
#define TARNVALE_IR_INSTRUCTIONS(X) \
    X(Absolute, 1) \
    X(Add, 2) \
    X(AtomicAdd, 3) \
    X(AtomicAnd, 4) \
    X(AtomicCompareAndSwap, 5) \
    X(AtomicMinS32, 6) \
    X(AtomicMinU32, 7) \
    X(AtomicMaxS32, 8) \
    X(AtomicMaxU32, 9) \
    X(AtomicOr, 10) \
    X(AtomicSwap, 11) \
    X(AtomicXor, 12) \
    X(Ballot, 13) \
    X(Barrier, 14) \
    X(BitCount, 15) \
    X(BitfieldExtractS32, 16) \
    X(BitfieldExtractU32, 17) \
    X(BitfieldInsert, 18) \
    X(BitfieldReverse, 19) \
    X(BitwiseAnd, 20) \
    X(BitwiseExclusiveOr, 21) \
    X(BitwiseNot, 22) \
    X(BitwiseOr, 23) \
    X(Branch, 24) \
    X(BranchIfFalse, 25) \
    X(BranchIfTrue, 26) \
    X(Call, 27) \
    X(Ceiling, 28) \
    X(Clamp, 29) \
    X(ClampU32, 30) \
    X(Comment, 31) \
    X(CompareEqual, 32) \
    X(CompareGreater, 33) \
    X(CompareGreaterOrEqual, 34) \
    X(CompareGreaterOrEqualU32, 35) \
    X(CompareGreaterU32, 36) \
    X(CompareLess, 37) \
    X(CompareLessOrEqual, 38) \
    X(CompareLessOrEqualU32, 39) \
    X(CompareLessU32, 40) \
    X(CompareNotEqual, 41) \
    X(ConditionalSelect, 42) \
    X(ConvertFP32ToFP64, 43) \
    X(ConvertFP64ToFP32, 44) \
    X(ConvertFP32ToS32, 45) \
    X(ConvertFP32ToU32, 46) \
    X(ConvertFP64ToS32, 47) \
    X(ConvertFP64ToU32, 48) \
    X(ConvertS32ToFP32, 49) \
    X(ConvertS32ToFP64, 50) \
    X(ConvertU32ToFP32, 51) \
    X(ConvertU32ToFP64, 52) \
    X(Copy, 53) \
    X(Cosine, 54) \
    X(Ddx, 55) \
    X(Ddy, 56) \
    X(Discard, 57) \
    X(Divide, 58) \
    X(EmitVertex, 59) \
    X(EndPrimitive, 60) \
    X(ExponentB2, 61) \
    X(FSIBegin, 62) \
    X(FSIEnd, 63) \
    X(FindLSB, 64) \
    X(FindMSBS32, 65) \
    X(FindMSBU32, 66) \
    X(Floor, 67) \
    X(FusedMultiplyAdd, 68) \
    X(GroupMemoryBarrier, 69) \
    X(ImageLoad, 70) \
    X(ImageStore, 71) \
    X(ImageAtomic, 72) \
    X(IsNan, 73) \
    X(Load, 74) \
    X(Lod, 75) \
    X(LogarithmB2, 76) \
    X(LogicalAnd, 77) \
    X(LogicalExclusiveOr, 78) \
    X(LogicalNot, 79) \
    X(LogicalOr, 80) \
    X(LoopBreak, 81) \
    X(LoopContinue, 82) \
    X(MarkLabel, 83) \
    X(Maximum, 84) \
    X(MaximumU32, 85) \
    X(MemoryBarrier, 86) \
    X(Minimum, 87) \
    X(MinimumU32, 88) \
    X(Modulo, 89) \
    X(Multiply, 90) \
    X(MultiplyHighS32, 91) \
    X(MultiplyHighU32, 92) \
    X(Negate, 93) \
    X(PackDouble2x32, 94) \
    X(PackHalf2x16, 95) \
    X(ReciprocalSquareRoot, 96) \
    X(Return, 97) \
    X(Round, 98) \
    X(ShiftLeft, 99) \
    X(ShiftRightS32, 100) \
    X(ShiftRightU32, 101) \
    X(Shuffle, 102) \
    X(ShuffleDown, 103) \
    X(ShuffleUp, 104) \
    X(ShuffleXor, 105) \
    X(Sine, 106) \
    X(SquareRoot, 107) \
    X(Store, 108) \
    X(Subtract, 109) \
    X(SwizzleAdd, 110) \
    X(TextureSample, 111) \
    X(TextureQuerySamples, 112) \
    X(TextureQuerySize, 113) \
    X(Truncate, 114) \
    X(UnpackDouble2x32, 115) \
    X(UnpackHalf2x16, 116) \
    X(VectorExtract, 117) \
    X(VoteAll, 118) \
    X(VoteAllEqual, 119) \
    X(VoteAny, 120) \

enum class Instruction : int32_t {
#define TARNVALE_X(name, code) name = code,
    TARNVALE_IR_INSTRUCTIONS(TARNVALE_X)
#undef TARNVALE_X

    Count = 121, // size of tables indexed by code
    FP32 = 0x10000,
    FP64 = 0x20000,
    Mask = 0xffff,
};
TARNVALE_FLAGS(Instruction)

// The member name of a code (the low 16 bits of the value, so a type flag does
// not change it), or the empty text for a code that is no member.
std::string_view InstructionName(Instruction inst) noexcept;

// Classification of a code; each test looks at the low 16 bits only.
class InstructionExtensions {
public:
    InstructionExtensions() = delete;

    static constexpr Instruction Code(Instruction inst) noexcept { return inst & Instruction::Mask; }

    static constexpr bool IsAtomic(Instruction inst) noexcept {
        return Code(inst) >= Instruction::AtomicAdd && Code(inst) <= Instruction::AtomicXor;
    }
    static constexpr bool IsComparison(Instruction inst) noexcept {
        return Code(inst) >= Instruction::CompareEqual && Code(inst) <= Instruction::CompareNotEqual;
    }
    static constexpr bool IsTextureQuery(Instruction inst) noexcept {
        Instruction code = Code(inst);
        return code == Instruction::Lod || code == Instruction::TextureQuerySamples ||
               code == Instruction::TextureQuerySize;
    }
    static constexpr bool IsImage(Instruction inst) noexcept {
        return Code(inst) >= Instruction::ImageLoad && Code(inst) <= Instruction::ImageAtomic;
    }
    static constexpr bool IsImageStore(Instruction inst) noexcept {
        return Code(inst) == Instruction::ImageStore || Code(inst) == Instruction::ImageAtomic;
    }
};

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
