/*
 * Dispatches one structured operation to the function that emits its SPIR-V. A single macro list
 * of instruction and generator pairs is expanded twice at compile time, first to check the rows
 * against the enumeration's codes and then to fill an array indexed by code. At run time the entry
 * point strips the operation's instruction value down to its code, looks up the array and calls
 * the function found there. The array is constant, so the context and the operation carry all the
 * state that changes during a call.
 */
#include <array>
#include <cstddef>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/InstructionGenerators.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/Instructions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Instructions {

using IntermediateRepresentation::Instruction;

namespace {

// The generator of every IR instruction, one row per instruction in code
// order. A row marked Empty has no generator: the structured program never
// holds the instruction as an operation (branches and labels became blocks,
// copies became assignments), and an operation that reaches one raises
// NotImplementedException with the instruction's name.
#define TARNVALE_SPIRV_GENERATOR_TABLE(X) \
    X(Absolute, GenerateAbsolute) \
    X(Add, GenerateAdd) \
    X(AtomicAdd, GenerateAtomicAdd) \
    X(AtomicAnd, GenerateAtomicAnd) \
    X(AtomicCompareAndSwap, GenerateAtomicCompareAndSwap) \
    X(AtomicMinS32, GenerateAtomicMinS32) \
    X(AtomicMinU32, GenerateAtomicMinU32) \
    X(AtomicMaxS32, GenerateAtomicMaxS32) \
    X(AtomicMaxU32, GenerateAtomicMaxU32) \
    X(AtomicOr, GenerateAtomicOr) \
    X(AtomicSwap, GenerateAtomicSwap) \
    X(AtomicXor, GenerateAtomicXor) \
    X(Ballot, GenerateBallot) \
    X(Barrier, GenerateBarrier) \
    X(BitCount, GenerateBitCount) \
    X(BitfieldExtractS32, GenerateBitfieldExtractS32) \
    X(BitfieldExtractU32, GenerateBitfieldExtractU32) \
    X(BitfieldInsert, GenerateBitfieldInsert) \
    X(BitfieldReverse, GenerateBitfieldReverse) \
    X(BitwiseAnd, GenerateBitwiseAnd) \
    X(BitwiseExclusiveOr, GenerateBitwiseExclusiveOr) \
    X(BitwiseNot, GenerateBitwiseNot) \
    X(BitwiseOr, GenerateBitwiseOr) \
    X(Branch, Empty) \
    X(BranchIfFalse, Empty) \
    X(BranchIfTrue, Empty) \
    X(Call, GenerateCall) \
    X(Ceiling, GenerateCeiling) \
    X(Clamp, GenerateClamp) \
    X(ClampU32, GenerateClampU32) \
    X(Comment, GenerateComment) \
    X(CompareEqual, GenerateCompareEqual) \
    X(CompareGreater, GenerateCompareGreater) \
    X(CompareGreaterOrEqual, GenerateCompareGreaterOrEqual) \
    X(CompareGreaterOrEqualU32, GenerateCompareGreaterOrEqualU32) \
    X(CompareGreaterU32, GenerateCompareGreaterU32) \
    X(CompareLess, GenerateCompareLess) \
    X(CompareLessOrEqual, GenerateCompareLessOrEqual) \
    X(CompareLessOrEqualU32, GenerateCompareLessOrEqualU32) \
    X(CompareLessU32, GenerateCompareLessU32) \
    X(CompareNotEqual, GenerateCompareNotEqual) \
    X(ConditionalSelect, GenerateConditionalSelect) \
    X(ConvertFP32ToFP64, GenerateConvertFP32ToFP64) \
    X(ConvertFP64ToFP32, GenerateConvertFP64ToFP32) \
    X(ConvertFP32ToS32, GenerateConvertFP32ToS32) \
    X(ConvertFP32ToU32, GenerateConvertFP32ToU32) \
    X(ConvertFP64ToS32, GenerateConvertFP64ToS32) \
    X(ConvertFP64ToU32, GenerateConvertFP64ToU32) \
    X(ConvertS32ToFP32, GenerateConvertS32ToFP32) \
    X(ConvertS32ToFP64, GenerateConvertS32ToFP64) \
    X(ConvertU32ToFP32, GenerateConvertU32ToFP32) \
    X(ConvertU32ToFP64, GenerateConvertU32ToFP64) \
    X(Copy, Empty) \
    X(Cosine, GenerateCosine) \
    X(Ddx, GenerateDdx) \
    X(Ddy, GenerateDdy) \
    X(Discard, GenerateDiscard) \
    X(Divide, GenerateDivide) \
    X(EmitVertex, GenerateEmitVertex) \
    X(EndPrimitive, GenerateEndPrimitive) \
    X(ExponentB2, GenerateExponentB2) \
    X(FSIBegin, GenerateFSIBegin) \
    X(FSIEnd, GenerateFSIEnd) \
    X(FindLSB, GenerateFindLSB) \
    X(FindMSBS32, GenerateFindMSBS32) \
    X(FindMSBU32, GenerateFindMSBU32) \
    X(Floor, GenerateFloor) \
    X(FusedMultiplyAdd, GenerateFusedMultiplyAdd) \
    X(GroupMemoryBarrier, GenerateGroupMemoryBarrier) \
    X(ImageLoad, GenerateImageLoad) \
    X(ImageStore, GenerateImageStore) \
    X(ImageAtomic, GenerateImageAtomic) \
    X(IsNan, GenerateIsNan) \
    X(Load, GenerateLoad) \
    X(Lod, GenerateLod) \
    X(LogarithmB2, GenerateLogarithmB2) \
    X(LogicalAnd, GenerateLogicalAnd) \
    X(LogicalExclusiveOr, GenerateLogicalExclusiveOr) \
    X(LogicalNot, GenerateLogicalNot) \
    X(LogicalOr, GenerateLogicalOr) \
    X(LoopBreak, GenerateLoopBreak) \
    X(LoopContinue, GenerateLoopContinue) \
    X(MarkLabel, Empty) \
    X(Maximum, GenerateMaximum) \
    X(MaximumU32, GenerateMaximumU32) \
    X(MemoryBarrier, GenerateMemoryBarrier) \
    X(Minimum, GenerateMinimum) \
    X(MinimumU32, GenerateMinimumU32) \
    X(Modulo, GenerateModulo) \
    X(Multiply, GenerateMultiply) \
    X(MultiplyHighS32, GenerateMultiplyHighS32) \
    X(MultiplyHighU32, GenerateMultiplyHighU32) \
    X(Negate, GenerateNegate) \
    X(PackDouble2x32, GeneratePackDouble2x32) \
    X(PackHalf2x16, GeneratePackHalf2x16) \
    X(ReciprocalSquareRoot, GenerateReciprocalSquareRoot) \
    X(Return, GenerateReturn) \
    X(Round, GenerateRound) \
    X(ShiftLeft, GenerateShiftLeft) \
    X(ShiftRightS32, GenerateShiftRightS32) \
    X(ShiftRightU32, GenerateShiftRightU32) \
    X(Shuffle, GenerateShuffle) \
    X(ShuffleDown, GenerateShuffleDown) \
    X(ShuffleUp, GenerateShuffleUp) \
    X(ShuffleXor, GenerateShuffleXor) \
    X(Sine, GenerateSine) \
    X(SquareRoot, GenerateSquareRoot) \
    X(Store, GenerateStore) \
    X(Subtract, GenerateSubtract) \
    X(SwizzleAdd, GenerateSwizzleAdd) \
    X(TextureSample, GenerateTextureSample) \
    X(TextureQuerySamples, GenerateTextureQuerySamples) \
    X(TextureQuerySize, GenerateTextureQuerySize) \
    X(Truncate, GenerateTruncate) \
    X(UnpackDouble2x32, GenerateUnpackDouble2x32) \
    X(UnpackHalf2x16, GenerateUnpackHalf2x16) \
    X(VectorExtract, GenerateVectorExtract) \
    X(VoteAll, GenerateVoteAll) \
    X(VoteAllEqual, GenerateVoteAllEqual) \
    X(VoteAny, GenerateVoteAny)

// Lets a row without a generator have the same shape as the others: the macro pastes this name
// where a function would stand, and the slot becomes a null pointer that Generate tests for.
constexpr Generator Empty = nullptr;

// The table must hold every instruction once, at its code.
constexpr bool RowsFollowCodes() {
    // Codes with rows start at 1, so Absolute must be 1, Add 2 and AtomicAdd 3. Code 0 has no row.
    int32_t expected = 1;
#define TARNVALE_X(name, generator)                       \
    if (static_cast<int32_t>(Instruction::name) != expected) { \
        return false;                                     \
    }                                                     \
    ++expected;
    // Expands to one comparison per row, which leaves the function at the first mismatch. A row
    // left out or repeated in the middle shifts the count and fails at the next row. One missing
    // at the end passes every comparison and is caught by the final test against Count, which must
    // be one past the last code. The generator column plays no part in the check.
    TARNVALE_SPIRV_GENERATOR_TABLE(TARNVALE_X)
#undef TARNVALE_X
    return expected == static_cast<int32_t>(Instruction::Count);
}
// MakeTable cannot notice a missing row itself: the slot would stay null and show up only as an
// exception when such an operation is generated. Adding an instruction to the enumeration
// therefore requires a row at the matching place for the build to succeed.
static_assert(RowsFollowCodes(), "the generator table must list every IR instruction in code order");

constexpr std::array<Generator, static_cast<std::size_t>(Instruction::Count)> MakeTable() {
    // The braces set every slot to null before the rows are written, so slot 0, which no row
    // fills, is treated like an Empty one.
    std::array<Generator, static_cast<std::size_t>(Instruction::Count)> table{};
#define TARNVALE_X(name, generator) table[static_cast<std::size_t>(Instruction::name)] = generator;
    TARNVALE_SPIRV_GENERATOR_TABLE(TARNVALE_X)
#undef TARNVALE_X
    return table;
}

// Computed by the compiler, so lookups need no start-up initialization and no locking.
constexpr std::array<Generator, static_cast<std::size_t>(Instruction::Count)> Table = MakeTable();

} // namespace

// Emission happens inside the chosen generator, which appends to the module through the context.
// Both failures found here are raised before any generator runs, so they leave the module as it
// was.
OperationResult Generate(CodeGenContext& context, StructuredIr::AstOperation& operation) {
    // The bits outside the mask, such as the FP32 and FP64 type flags, must not reach the index:
    // Add with and without FP32 both give code 2. The operation keeps its flags, and GenerateAdd
    // reads them to choose between float and integer addition.
    const auto code = static_cast<uint32_t>(operation.Inst & Instruction::Mask);
    // The array's index operator does not check its range, so this test has to come first. The
    // code is unsigned, so one comparison covers both ends.
    if (code >= Table.size()) {
        throw Common::InvalidOperationException("Instruction code " + std::to_string(code) +
                                                " is outside the instruction set.");
    }
    const Generator generator = Table[code];
    if (generator == nullptr) {
        std::string name(IntermediateRepresentation::InstructionName(operation.Inst));
        // An instruction without a name is reported by its decimal code, so the exception's text
        // is never blank.
        if (name.empty()) {
            name = std::to_string(code);
        }
        throw Common::NotImplementedException(name);
    }
    return generator(context, operation);
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Instructions
