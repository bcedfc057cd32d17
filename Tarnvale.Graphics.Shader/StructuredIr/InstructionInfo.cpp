/*
 * Answers type questions about instructions from a constant table built at compile time. Rows
 * holds the readable form, a static check ties each row to its code, and MakeTable turns the rows
 * into the entries that GetInfo returns. The queries find an entry by the code without its flags,
 * then GetFinalVarType uses the flags to replace the placeholder type with a concrete one.
 * GetSrcVarType and IsUnary answer for some instructions before they reach the table. GetInfo
 * reports a missing entry as unfilled, while the queries that need one throw.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/InstructionInfo.h"

#include <array>
#include <initializer_list>
#include <string>

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::StructuredIr::InstructionInfo {

namespace {

// The longest rows, such as BitfieldInsert, use all four places. A fifth source would index past
// Src during constant evaluation, which does not compile.
constexpr std::size_t MaxSources = 4;

// Build-time form of an entry. It owns its source types in a fixed array, which the spans in Table
// later point into.
struct Row {
    Instruction Inst;
    bool Filled;
    AggregateType Dest;
    // Number of places of Src in use. The rest hold the zero value, which is also what Any means,
    // so the count alone tells a real source from an empty place.
    std::size_t Count;
    std::array<AggregateType, MaxSources> Src;
};

// An instruction that produces no value: never filled.
constexpr Row NoValue(Instruction inst) {
    return Row{inst, false, AggregateType::Invalid, 0, {}};
}

// Fills a row from its list of sources. Void as dest still makes a filled row: BranchIfTrue has a
// Bool source that can be looked up, but asking for its result type throws.
constexpr Row Types(Instruction inst, AggregateType dest, std::initializer_list<AggregateType> sources) {
    Row row{inst, true, dest, sources.size(), {}};
    std::size_t i = 0;
    for (AggregateType source : sources) {
        row.Src[i++] = source;
    }
    return row;
}

using I = Instruction;
constexpr AggregateType Any = AggregateType::Invalid; // the instruction's own scalar type
// Not equal to Invalid as a whole, so GetFinalVarType returns it as it stands, without adding a
// scalar type.
constexpr AggregateType AnyVec4 = AggregateType::Vector4; // the same with Vector4 bits
constexpr AggregateType Void = AggregateType::Void;
constexpr AggregateType Bool = AggregateType::Bool;
constexpr AggregateType FP32 = AggregateType::FP32;
constexpr AggregateType FP64 = AggregateType::FP64;
constexpr AggregateType S32 = AggregateType::S32;
constexpr AggregateType U32 = AggregateType::U32;

// One row per instruction code, in code order; row 0 belongs to no
// instruction. Calls, loads, stores, image and texture operations list no
// sources: GetSrcVarType answers those before the table.
constexpr std::array<Row, static_cast<std::size_t>(Instruction::Count)> Rows{{
    NoValue(static_cast<Instruction>(0)),
    Types(I::Absolute, Any, {Any}),
    Types(I::Add, Any, {Any, Any}),
    Types(I::AtomicAdd, U32, {S32, S32, U32}),
    Types(I::AtomicAnd, U32, {S32, S32, U32}),
    Types(I::AtomicCompareAndSwap, U32, {S32, S32, U32, U32}),
    Types(I::AtomicMinS32, S32, {S32, S32, S32}),
    Types(I::AtomicMinU32, U32, {S32, S32, U32}),
    Types(I::AtomicMaxS32, S32, {S32, S32, S32}),
    Types(I::AtomicMaxU32, U32, {S32, S32, U32}),
    Types(I::AtomicOr, U32, {S32, S32, U32}),
    Types(I::AtomicSwap, U32, {S32, S32, U32}),
    Types(I::AtomicXor, U32, {S32, S32, U32}),
    Types(I::Ballot, U32, {Bool}),
    NoValue(I::Barrier),
    Types(I::BitCount, S32, {S32}),
    Types(I::BitfieldExtractS32, S32, {S32, S32, S32}),
    Types(I::BitfieldExtractU32, U32, {U32, S32, S32}),
    Types(I::BitfieldInsert, S32, {S32, S32, S32, S32}),
    Types(I::BitfieldReverse, S32, {S32}),
    Types(I::BitwiseAnd, S32, {S32, S32}),
    Types(I::BitwiseExclusiveOr, S32, {S32, S32}),
    Types(I::BitwiseNot, S32, {S32}),
    Types(I::BitwiseOr, S32, {S32, S32}),
    NoValue(I::Branch),
    Types(I::BranchIfFalse, Void, {Bool}),
    Types(I::BranchIfTrue, Void, {Bool}),
    Types(I::Call, Any, {}),
    Types(I::Ceiling, Any, {Any, Any}),
    Types(I::Clamp, Any, {Any, Any, Any}),
    Types(I::ClampU32, U32, {U32, U32, U32}),
    NoValue(I::Comment),
    Types(I::CompareEqual, Bool, {Any, Any}),
    Types(I::CompareGreater, Bool, {Any, Any}),
    Types(I::CompareGreaterOrEqual, Bool, {Any, Any}),
    Types(I::CompareGreaterOrEqualU32, Bool, {U32, U32}),
    Types(I::CompareGreaterU32, Bool, {U32, U32}),
    Types(I::CompareLess, Bool, {Any, Any}),
    Types(I::CompareLessOrEqual, Bool, {Any, Any}),
    Types(I::CompareLessOrEqualU32, Bool, {U32, U32}),
    Types(I::CompareLessU32, Bool, {U32, U32}),
    Types(I::CompareNotEqual, Bool, {Any, Any}),
    Types(I::ConditionalSelect, Any, {Bool, Any, Any}),
    Types(I::ConvertFP32ToFP64, FP64, {FP32}),
    Types(I::ConvertFP64ToFP32, FP32, {FP64}),
    Types(I::ConvertFP32ToS32, S32, {FP32}),
    Types(I::ConvertFP32ToU32, U32, {FP32}),
    Types(I::ConvertFP64ToS32, S32, {FP64}),
    Types(I::ConvertFP64ToU32, U32, {FP64}),
    Types(I::ConvertS32ToFP32, FP32, {S32}),
    Types(I::ConvertS32ToFP64, FP64, {S32}),
    Types(I::ConvertU32ToFP32, FP32, {U32}),
    Types(I::ConvertU32ToFP64, FP64, {U32}),
    NoValue(I::Copy),
    Types(I::Cosine, Any, {Any}),
    Types(I::Ddx, FP32, {FP32}),
    Types(I::Ddy, FP32, {FP32}),
    NoValue(I::Discard),
    Types(I::Divide, Any, {Any, Any}),
    NoValue(I::EmitVertex),
    NoValue(I::EndPrimitive),
    Types(I::ExponentB2, Any, {Any}),
    NoValue(I::FSIBegin),
    NoValue(I::FSIEnd),
    Types(I::FindLSB, S32, {S32}),
    Types(I::FindMSBS32, S32, {S32}),
    Types(I::FindMSBU32, S32, {U32}),
    Types(I::Floor, Any, {Any}),
    Types(I::FusedMultiplyAdd, Any, {Any, Any, Any}),
    NoValue(I::GroupMemoryBarrier),
    Types(I::ImageLoad, FP32, {}),
    Types(I::ImageStore, Void, {}),
    Types(I::ImageAtomic, S32, {}),
    Types(I::IsNan, Bool, {Any}),
    Types(I::Load, FP32, {}),
    Types(I::Lod, FP32, {}),
    Types(I::LogarithmB2, Any, {Any}),
    Types(I::LogicalAnd, Bool, {Bool, Bool}),
    Types(I::LogicalExclusiveOr, Bool, {Bool, Bool}),
    Types(I::LogicalNot, Bool, {Bool}),
    Types(I::LogicalOr, Bool, {Bool, Bool}),
    NoValue(I::LoopBreak),
    NoValue(I::LoopContinue),
    NoValue(I::MarkLabel),
    Types(I::Maximum, Any, {Any, Any}),
    Types(I::MaximumU32, U32, {U32, U32}),
    NoValue(I::MemoryBarrier),
    Types(I::Minimum, Any, {Any, Any}),
    Types(I::MinimumU32, U32, {U32, U32}),
    Types(I::Modulo, Any, {Any, Any}),
    Types(I::Multiply, Any, {Any, Any}),
    Types(I::MultiplyHighS32, S32, {S32, S32}),
    Types(I::MultiplyHighU32, U32, {U32, U32}),
    Types(I::Negate, Any, {Any}),
    Types(I::PackDouble2x32, FP64, {U32, U32}),
    Types(I::PackHalf2x16, U32, {FP32, FP32}),
    Types(I::ReciprocalSquareRoot, Any, {Any}),
    Types(I::Return, Void, {U32}),
    Types(I::Round, Any, {Any}),
    Types(I::ShiftLeft, S32, {S32, S32}),
    Types(I::ShiftRightS32, S32, {S32, S32}),
    Types(I::ShiftRightU32, U32, {U32, S32}),
    Types(I::Shuffle, FP32, {FP32, U32}),
    Types(I::ShuffleDown, FP32, {FP32, U32}),
    Types(I::ShuffleUp, FP32, {FP32, U32}),
    Types(I::ShuffleXor, FP32, {FP32, U32}),
    Types(I::Sine, Any, {Any}),
    Types(I::SquareRoot, Any, {Any}),
    Types(I::Store, Void, {}),
    Types(I::Subtract, Any, {Any, Any}),
    Types(I::SwizzleAdd, FP32, {FP32, FP32, S32}),
    Types(I::TextureSample, FP32, {}),
    Types(I::TextureQuerySamples, S32, {S32}),
    Types(I::TextureQuerySize, S32, {S32, S32}),
    Types(I::Truncate, Any, {Any}),
    Types(I::UnpackDouble2x32, U32, {FP64}),
    Types(I::UnpackHalf2x16, FP32, {U32}),
    Types(I::VectorExtract, Any, {AnyVec4, S32}),
    Types(I::VoteAll, Bool, {Bool}),
    Types(I::VoteAllEqual, Bool, {Bool}),
    Types(I::VoteAny, Bool, {Bool}),
}};

// GetInfo indexes by code alone, so a misplaced row would give one instruction the types of
// another. Absolute must have code 1 and Add code 2, for instance. A row missing at the end is
// caught too: the array fills up with zero rows, whose Inst does not match their index.
constexpr bool RowsAreInCodeOrder() {
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        if (static_cast<std::size_t>(Rows[i].Inst) != i) {
            return false;
        }
    }
    return true;
}
static_assert(RowsAreInCodeOrder(), "every row must sit at its instruction's code");

constexpr std::array<InstInfo, Rows.size()> MakeTable() {
    std::array<InstInfo, Rows.size()> table{};
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        // The span points into Rows and copies nothing. That works because Rows has static
        // storage, so the entries stay valid for the whole run. Its length is Count, which leaves
        // out the unused places.
        table[i] = InstInfo{Rows[i].Filled, Rows[i].Dest, std::span<const AggregateType>(Rows[i].Src.data(), Rows[i].Count)};
    }
    return table;
}

constexpr std::array<InstInfo, Rows.size()> Table = MakeTable();

// Has static storage so that GetInfo can return a reference to it for codes outside the table.
constexpr InstInfo Unfilled{};

std::string FormatInstruction(Instruction inst) {
    std::string_view name = IntermediateRepresentation::InstructionName(inst);
    // The name is used only when no bit outside the code is set. A plain Sine appears by name,
    // while Sine with the FP32 flag appears as the decimal value of the whole combination, so the
    // message does not hide the flag.
    if (!name.empty() && (inst & ~Instruction::Mask) == static_cast<Instruction>(0)) {
        return std::string(name);
    }
    return std::to_string(static_cast<int32_t>(inst));
}

// Common lookup for the queries that need an entry. It throws both for a NoValue row, such as
// Barrier, and for a code outside the table.
const InstInfo& FilledInfo(Instruction inst) {
    const InstInfo& info = GetInfo(inst);
    if (!info.Filled) {
        throw Common::ArgumentException("Instruction \"" + FormatInstruction(inst) + "\" has no value types.");
    }
    return info;
}

} // namespace

const InstInfo& GetInfo(Instruction inst) noexcept {
    // Masking lets every typed variant share one row: Add with the FP64 flag still has code 2. The
    // bounds check keeps the lookup free of exceptions for any input.
    auto code = static_cast<std::size_t>(inst & Instruction::Mask);
    return code < Table.size() ? Table[code] : Unfilled;
}

AggregateType GetFinalVarType(AggregateType type, Instruction inst) {
    if (type == AggregateType::Invalid) {
        // FP32 is tested first, so it wins if both flags are set. Add with FP64 resolves to FP64,
        // and Add with neither flag to S32.
        if ((inst & Instruction::FP32) != static_cast<Instruction>(0)) {
            return AggregateType::FP32;
        }
        if ((inst & Instruction::FP64) != static_cast<Instruction>(0)) {
            return AggregateType::FP64;
        }
        return AggregateType::S32;
    }
    // Void marks an instruction that yields nothing, so there is no type to hand back for it.
    if (type == AggregateType::Void) {
        throw Common::ArgumentException("Invalid operand for instruction \"" + FormatInstruction(inst) + "\".");
    }
    return type;
}

AggregateType GetDestVarType(Instruction inst) {
    // The flag affects only placeholder results: CompareEqual with FP32 gives Bool here, although
    // its sources resolve to FP32.
    return GetFinalVarType(FilledInfo(inst).DestType, inst);
}

AggregateType GetSrcVarType(Instruction inst, int32_t index) {
    // These rows list no sources, so the table would reject every index. The answer here does not
    // depend on index, which is not checked.
    if (inst == I::Call || inst == I::Load || inst == I::Store) {
        return AggregateType::S32;
    }
    if (inst == I::ImageLoad || inst == I::ImageStore || inst == I::ImageAtomic || inst == I::Lod ||
        inst == I::TextureSample) {
        return AggregateType::FP32;
    }
    // The atomic rows do list sources, but this answer comes first: source 2 of AtomicAdd is U32
    // in its row and S32 here. The result type still comes from the row.
    if (IntermediateRepresentation::InstructionExtensions::IsAtomic(inst)) {
        return AggregateType::S32;
    }
    const InstInfo& info = FilledInfo(inst);
    // The limit is the row's own count, not MaxSources: Add has two sources, so index 2 throws.
    if (index < 0 || static_cast<std::size_t>(index) >= info.SrcTypes.size()) {
        Common::ThrowIndexOutOfRange();
    }
    return GetFinalVarType(info.SrcTypes[static_cast<std::size_t>(index)], inst);
}

bool IsUnary(Instruction inst) {
    // Copy has a NoValue row, so it must be answered before FilledInfo, which would throw.
    if (inst == I::Copy) {
        return true;
    }
    if (inst == I::TextureSample) {
        return false;
    }
    // Counts the sources listed in the row: true for Negate with one, false for Add with two. An
    // instruction without an entry throws instead of giving false.
    return FilledInfo(inst).SrcTypes.size() == 1;
}

} // namespace Tarnvale::Graphics::Shader::StructuredIr::InstructionInfo
