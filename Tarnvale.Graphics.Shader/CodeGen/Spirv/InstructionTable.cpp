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
// order. Two kinds of row have no generator, and an operation that reaches
// one raises NotImplementedException with the instruction's name:
//   Empty    - the structured program never holds the instruction as an
//              operation (branches and labels became blocks, copies became
//              assignments);
//   NotBuilt - the generator is not written yet.
#define TARNVALE_SPIRV_GENERATOR_TABLE(X) \
    X(Absolute, NotBuilt) \
    X(Add, NotBuilt) \
    X(AtomicAdd, NotBuilt) \
    X(AtomicAnd, NotBuilt) \
    X(AtomicCompareAndSwap, NotBuilt) \
    X(AtomicMinS32, NotBuilt) \
    X(AtomicMinU32, NotBuilt) \
    X(AtomicMaxS32, NotBuilt) \
    X(AtomicMaxU32, NotBuilt) \
    X(AtomicOr, NotBuilt) \
    X(AtomicSwap, NotBuilt) \
    X(AtomicXor, NotBuilt) \
    X(Ballot, NotBuilt) \
    X(Barrier, NotBuilt) \
    X(BitCount, NotBuilt) \
    X(BitfieldExtractS32, NotBuilt) \
    X(BitfieldExtractU32, NotBuilt) \
    X(BitfieldInsert, NotBuilt) \
    X(BitfieldReverse, NotBuilt) \
    X(BitwiseAnd, NotBuilt) \
    X(BitwiseExclusiveOr, NotBuilt) \
    X(BitwiseNot, NotBuilt) \
    X(BitwiseOr, NotBuilt) \
    X(Branch, Empty) \
    X(BranchIfFalse, Empty) \
    X(BranchIfTrue, Empty) \
    X(Call, NotBuilt) \
    X(Ceiling, NotBuilt) \
    X(Clamp, NotBuilt) \
    X(ClampU32, NotBuilt) \
    X(Comment, GenerateComment) \
    X(CompareEqual, NotBuilt) \
    X(CompareGreater, NotBuilt) \
    X(CompareGreaterOrEqual, NotBuilt) \
    X(CompareGreaterOrEqualU32, NotBuilt) \
    X(CompareGreaterU32, NotBuilt) \
    X(CompareLess, NotBuilt) \
    X(CompareLessOrEqual, NotBuilt) \
    X(CompareLessOrEqualU32, NotBuilt) \
    X(CompareLessU32, NotBuilt) \
    X(CompareNotEqual, NotBuilt) \
    X(ConditionalSelect, NotBuilt) \
    X(ConvertFP32ToFP64, NotBuilt) \
    X(ConvertFP64ToFP32, NotBuilt) \
    X(ConvertFP32ToS32, NotBuilt) \
    X(ConvertFP32ToU32, NotBuilt) \
    X(ConvertFP64ToS32, NotBuilt) \
    X(ConvertFP64ToU32, NotBuilt) \
    X(ConvertS32ToFP32, NotBuilt) \
    X(ConvertS32ToFP64, NotBuilt) \
    X(ConvertU32ToFP32, NotBuilt) \
    X(ConvertU32ToFP64, NotBuilt) \
    X(Copy, Empty) \
    X(Cosine, NotBuilt) \
    X(Ddx, NotBuilt) \
    X(Ddy, NotBuilt) \
    X(Discard, GenerateDiscard) \
    X(Divide, NotBuilt) \
    X(EmitVertex, NotBuilt) \
    X(EndPrimitive, NotBuilt) \
    X(ExponentB2, NotBuilt) \
    X(FSIBegin, NotBuilt) \
    X(FSIEnd, NotBuilt) \
    X(FindLSB, NotBuilt) \
    X(FindMSBS32, NotBuilt) \
    X(FindMSBU32, NotBuilt) \
    X(Floor, NotBuilt) \
    X(FusedMultiplyAdd, NotBuilt) \
    X(GroupMemoryBarrier, NotBuilt) \
    X(ImageLoad, NotBuilt) \
    X(ImageStore, NotBuilt) \
    X(ImageAtomic, NotBuilt) \
    X(IsNan, NotBuilt) \
    X(Load, NotBuilt) \
    X(Lod, NotBuilt) \
    X(LogarithmB2, NotBuilt) \
    X(LogicalAnd, NotBuilt) \
    X(LogicalExclusiveOr, NotBuilt) \
    X(LogicalNot, NotBuilt) \
    X(LogicalOr, NotBuilt) \
    X(LoopBreak, GenerateLoopBreak) \
    X(LoopContinue, GenerateLoopContinue) \
    X(MarkLabel, Empty) \
    X(Maximum, NotBuilt) \
    X(MaximumU32, NotBuilt) \
    X(MemoryBarrier, NotBuilt) \
    X(Minimum, NotBuilt) \
    X(MinimumU32, NotBuilt) \
    X(Modulo, NotBuilt) \
    X(Multiply, NotBuilt) \
    X(MultiplyHighS32, NotBuilt) \
    X(MultiplyHighU32, NotBuilt) \
    X(Negate, NotBuilt) \
    X(PackDouble2x32, NotBuilt) \
    X(PackHalf2x16, NotBuilt) \
    X(ReciprocalSquareRoot, NotBuilt) \
    X(Return, GenerateReturn) \
    X(Round, NotBuilt) \
    X(ShiftLeft, NotBuilt) \
    X(ShiftRightS32, NotBuilt) \
    X(ShiftRightU32, NotBuilt) \
    X(Shuffle, NotBuilt) \
    X(ShuffleDown, NotBuilt) \
    X(ShuffleUp, NotBuilt) \
    X(ShuffleXor, NotBuilt) \
    X(Sine, NotBuilt) \
    X(SquareRoot, NotBuilt) \
    X(Store, NotBuilt) \
    X(Subtract, NotBuilt) \
    X(SwizzleAdd, NotBuilt) \
    X(TextureSample, NotBuilt) \
    X(TextureQuerySamples, NotBuilt) \
    X(TextureQuerySize, NotBuilt) \
    X(Truncate, NotBuilt) \
    X(UnpackDouble2x32, NotBuilt) \
    X(UnpackHalf2x16, NotBuilt) \
    X(VectorExtract, NotBuilt) \
    X(VoteAll, NotBuilt) \
    X(VoteAllEqual, NotBuilt) \
    X(VoteAny, NotBuilt)

constexpr Generator Empty = nullptr;
constexpr Generator NotBuilt = nullptr;

// The table must hold every instruction once, at its code.
constexpr bool RowsFollowCodes() {
    int32_t expected = 1;
#define TARNVALE_X(name, generator)                       \
    if (static_cast<int32_t>(Instruction::name) != expected) { \
        return false;                                     \
    }                                                     \
    ++expected;
    TARNVALE_SPIRV_GENERATOR_TABLE(TARNVALE_X)
#undef TARNVALE_X
    return expected == static_cast<int32_t>(Instruction::Count);
}
static_assert(RowsFollowCodes(), "the generator table must list every IR instruction in code order");

constexpr std::array<Generator, static_cast<std::size_t>(Instruction::Count)> MakeTable() {
    std::array<Generator, static_cast<std::size_t>(Instruction::Count)> table{};
#define TARNVALE_X(name, generator) table[static_cast<std::size_t>(Instruction::name)] = generator;
    TARNVALE_SPIRV_GENERATOR_TABLE(TARNVALE_X)
#undef TARNVALE_X
    return table;
}

constexpr std::array<Generator, static_cast<std::size_t>(Instruction::Count)> Table = MakeTable();

} // namespace

OperationResult Generate(CodeGenContext& context, StructuredIr::AstOperation& operation) {
    const auto code = static_cast<uint32_t>(operation.Inst & Instruction::Mask);
    if (code >= Table.size()) {
        throw Common::InvalidOperationException("Instruction code " + std::to_string(code) +
                                                " is outside the instruction set.");
    }
    const Generator generator = Table[code];
    if (generator == nullptr) {
        std::string name(IntermediateRepresentation::InstructionName(operation.Inst));
        if (name.empty()) {
            name = std::to_string(code);
        }
        throw Common::NotImplementedException(name);
    }
    return generator(context, operation);
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Instructions
