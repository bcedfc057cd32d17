/*
 * Checks the operand and result types of the shader instructions in two layers. First the whole
 * table is printed and compared as text, which shows the raw entries with their placeholders. Then
 * the functions that resolve an entry are tested: they replace placeholders by the type flag of
 * the instruction, answer some instructions without the table, and throw where there is no type to
 * give. A last test covers the types that follow from the kind of an operand alone.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/InstructionInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/OperandInfo.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionName;
using IntermediateRepresentation::OperandType;
namespace Info = InstructionInfo;

// The table uses two values as placeholders, so they print as such: Invalid as Any, a type still
// to be resolved, and Vector4 as AnyVec4. A type without a name here prints as its number, so an
// unexpected entry shows up in the comparison instead of being hidden.
std::string TypeText(AggregateType type) {
    switch (type) {
    case AggregateType::Invalid: return "Any";
    case AggregateType::Vector4: return "AnyVec4";
    case AggregateType::Void: return "Void";
    case AggregateType::Bool: return "Bool";
    case AggregateType::FP32: return "FP32";
    case AggregateType::FP64: return "FP64";
    case AggregateType::S32: return "S32";
    case AggregateType::U32: return "U32";
    default: return std::to_string(static_cast<int>(type));
    }
}

// Every entry of the table, one line per instruction: name, result type and
// source types, "none" for an entry that is not filled.
TEST(InstructionInfoTest, TableHoldsTheTypesOfEveryInstruction) {
    std::string table;
    // Code 0 is no instruction and is tested separately below. The rows follow the numeric order
    // of the enum, so adding, moving or renaming an instruction means changing the expected text
    // at the same place.
    for (int code = 1; code < static_cast<int>(Instruction::Count); ++code) {
        auto inst = static_cast<Instruction>(code);
        const Info::InstInfo& info = Info::GetInfo(inst);
        table += std::string(InstructionName(inst));
        // An unfilled entry has no meaningful types, so only the name and "none" are printed.
        if (!info.Filled) {
            table += " none\n";
            continue;
        }
        table += " " + TypeText(info.DestType) + " (";
        // An empty source list prints as "()", as for Call or Load. That differs from "none": the
        // entry is filled and has a result type, but lists no sources.
        for (std::size_t i = 0; i < info.SrcTypes.size(); ++i) {
            table += (i == 0 ? "" : ", ") + TypeText(info.SrcTypes[i]);
        }
        table += ")\n";
    }
    EXPECT_EQ(table,
        "Absolute Any (Any)\n"
        "Add Any (Any, Any)\n"
        "AtomicAdd U32 (S32, S32, U32)\n"
        "AtomicAnd U32 (S32, S32, U32)\n"
        "AtomicCompareAndSwap U32 (S32, S32, U32, U32)\n"
        "AtomicMinS32 S32 (S32, S32, S32)\n"
        "AtomicMinU32 U32 (S32, S32, U32)\n"
        "AtomicMaxS32 S32 (S32, S32, S32)\n"
        "AtomicMaxU32 U32 (S32, S32, U32)\n"
        "AtomicOr U32 (S32, S32, U32)\n"
        "AtomicSwap U32 (S32, S32, U32)\n"
        "AtomicXor U32 (S32, S32, U32)\n"
        "Ballot U32 (Bool)\n"
        "Barrier none\n"
        "BitCount S32 (S32)\n"
        "BitfieldExtractS32 S32 (S32, S32, S32)\n"
        "BitfieldExtractU32 U32 (U32, S32, S32)\n"
        "BitfieldInsert S32 (S32, S32, S32, S32)\n"
        "BitfieldReverse S32 (S32)\n"
        "BitwiseAnd S32 (S32, S32)\n"
        "BitwiseExclusiveOr S32 (S32, S32)\n"
        "BitwiseNot S32 (S32)\n"
        "BitwiseOr S32 (S32, S32)\n"
        "Branch none\n"
        "BranchIfFalse Void (Bool)\n"
        "BranchIfTrue Void (Bool)\n"
        "Call Any ()\n"
        "Ceiling Any (Any, Any)\n"
        "Clamp Any (Any, Any, Any)\n"
        "ClampU32 U32 (U32, U32, U32)\n"
        "Comment none\n"
        "CompareEqual Bool (Any, Any)\n"
        "CompareGreater Bool (Any, Any)\n"
        "CompareGreaterOrEqual Bool (Any, Any)\n"
        "CompareGreaterOrEqualU32 Bool (U32, U32)\n"
        "CompareGreaterU32 Bool (U32, U32)\n"
        "CompareLess Bool (Any, Any)\n"
        "CompareLessOrEqual Bool (Any, Any)\n"
        "CompareLessOrEqualU32 Bool (U32, U32)\n"
        "CompareLessU32 Bool (U32, U32)\n"
        "CompareNotEqual Bool (Any, Any)\n"
        "ConditionalSelect Any (Bool, Any, Any)\n"
        "ConvertFP32ToFP64 FP64 (FP32)\n"
        "ConvertFP64ToFP32 FP32 (FP64)\n"
        "ConvertFP32ToS32 S32 (FP32)\n"
        "ConvertFP32ToU32 U32 (FP32)\n"
        "ConvertFP64ToS32 S32 (FP64)\n"
        "ConvertFP64ToU32 U32 (FP64)\n"
        "ConvertS32ToFP32 FP32 (S32)\n"
        "ConvertS32ToFP64 FP64 (S32)\n"
        "ConvertU32ToFP32 FP32 (U32)\n"
        "ConvertU32ToFP64 FP64 (U32)\n"
        "Copy none\n"
        "Cosine Any (Any)\n"
        "Ddx FP32 (FP32)\n"
        "Ddy FP32 (FP32)\n"
        "Discard none\n"
        "Divide Any (Any, Any)\n"
        "EmitVertex none\n"
        "EndPrimitive none\n"
        "ExponentB2 Any (Any)\n"
        "FSIBegin none\n"
        "FSIEnd none\n"
        "FindLSB S32 (S32)\n"
        "FindMSBS32 S32 (S32)\n"
        "FindMSBU32 S32 (U32)\n"
        "Floor Any (Any)\n"
        "FusedMultiplyAdd Any (Any, Any, Any)\n"
        "GroupMemoryBarrier none\n"
        "ImageLoad FP32 ()\n"
        "ImageStore Void ()\n"
        "ImageAtomic S32 ()\n"
        "IsNan Bool (Any)\n"
        "Load FP32 ()\n"
        "Lod FP32 ()\n"
        "LogarithmB2 Any (Any)\n"
        "LogicalAnd Bool (Bool, Bool)\n"
        "LogicalExclusiveOr Bool (Bool, Bool)\n"
        "LogicalNot Bool (Bool)\n"
        "LogicalOr Bool (Bool, Bool)\n"
        "LoopBreak none\n"
        "LoopContinue none\n"
        "MarkLabel none\n"
        "Maximum Any (Any, Any)\n"
        "MaximumU32 U32 (U32, U32)\n"
        "MemoryBarrier none\n"
        "Minimum Any (Any, Any)\n"
        "MinimumU32 U32 (U32, U32)\n"
        "Modulo Any (Any, Any)\n"
        "Multiply Any (Any, Any)\n"
        "MultiplyHighS32 S32 (S32, S32)\n"
        "MultiplyHighU32 U32 (U32, U32)\n"
        "Negate Any (Any)\n"
        "PackDouble2x32 FP64 (U32, U32)\n"
        "PackHalf2x16 U32 (FP32, FP32)\n"
        "ReciprocalSquareRoot Any (Any)\n"
        "Return Void (U32)\n"
        "Round Any (Any)\n"
        "ShiftLeft S32 (S32, S32)\n"
        "ShiftRightS32 S32 (S32, S32)\n"
        "ShiftRightU32 U32 (U32, S32)\n"
        "Shuffle FP32 (FP32, U32)\n"
        "ShuffleDown FP32 (FP32, U32)\n"
        "ShuffleUp FP32 (FP32, U32)\n"
        "ShuffleXor FP32 (FP32, U32)\n"
        "Sine Any (Any)\n"
        "SquareRoot Any (Any)\n"
        "Store Void ()\n"
        "Subtract Any (Any, Any)\n"
        "SwizzleAdd FP32 (FP32, FP32, S32)\n"
        "TextureSample FP32 ()\n"
        "TextureQuerySamples S32 (S32)\n"
        "TextureQuerySize S32 (S32, S32)\n"
        "Truncate Any (Any)\n"
        "UnpackDouble2x32 U32 (FP64)\n"
        "UnpackHalf2x16 FP32 (U32)\n"
        "VectorExtract Any (AnyVec4, S32)\n"
        "VoteAll Bool (Bool)\n"
        "VoteAllEqual Bool (Bool)\n"
        "VoteAny Bool (Bool)\n");
}

// GetInfo accepts codes outside the table and returns an entry with Filled false, so callers have
// to test that flag before using the types. The functions that resolve a type throw for such a
// code instead.
TEST(InstructionInfoTest, EntryZeroAndCodesPastTheTableAreNotFilled) {
    EXPECT_FALSE(Info::GetInfo(static_cast<Instruction>(0)).Filled);
    EXPECT_FALSE(Info::GetInfo(Instruction::Count).Filled);
    EXPECT_FALSE(Info::GetInfo(static_cast<Instruction>(0xFFFF)).Filled);
    EXPECT_THROW(Info::GetDestVarType(static_cast<Instruction>(500)), Common::ArgumentException);
}

// One lookup and its expected answer. Inst may carry a type flag such as FP32 or-ed onto the
// instruction code.
struct TypeCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* Name;
    Instruction Inst;
    int Index; // -1 for the result
    AggregateType Expected;
};

class InstructionTypeTest : public testing::TestWithParam<TypeCase> {};

// A negative Index selects the result type, since GetSrcVarType itself rejects negative indexes.
TEST_P(InstructionTypeTest, ResolvesTheType) {
    const TypeCase& c = GetParam();
    AggregateType type = c.Index < 0 ? Info::GetDestVarType(c.Inst) : Info::GetSrcVarType(c.Inst, c.Index);
    EXPECT_EQ(type, c.Expected);
}

// Reading a case against the table: Add is listed as Any, so with the FP32 flag it resolves to
// FP32 and without a flag to S32, while LogicalAnd-like fixed types would ignore the flag.
// CompareLess shows both at once, with a fixed Bool result and sources that follow the flag. Call,
// Load, Store, ImageLoad, TextureSample and Lod list no sources at all, so an index such as 7 can
// succeed only because they are answered before the list is consulted.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstructionTypeTest,
    testing::Values(
        // The placeholder follows the type flag, S32 without one.
        TypeCase{"AddFP32", Instruction::Add | Instruction::FP32, -1, AggregateType::FP32},
        TypeCase{"AddFP64", Instruction::Add | Instruction::FP64, -1, AggregateType::FP64},
        TypeCase{"AddInteger", Instruction::Add, -1, AggregateType::S32},
        // Comparisons give Bool but compare values of their own type.
        TypeCase{"CompareLessResult", Instruction::CompareLess | Instruction::FP32, -1, AggregateType::Bool},
        TypeCase{"CompareLessSource", Instruction::CompareLess | Instruction::FP32, 0, AggregateType::FP32},
        TypeCase{"BitfieldExtractU32Value", Instruction::BitfieldExtractU32, 0, AggregateType::U32},
        TypeCase{"BitfieldExtractU32Offset", Instruction::BitfieldExtractU32, 1, AggregateType::S32},
        TypeCase{"SelectCondition", Instruction::ConditionalSelect, 0, AggregateType::Bool},
        TypeCase{"SelectValue", Instruction::ConditionalSelect | Instruction::FP32, 1, AggregateType::FP32},
        // Atomics read S32 sources whatever the table says.
        TypeCase{"AtomicAddValue", Instruction::AtomicAdd, 2, AggregateType::S32},
        TypeCase{"AtomicAddResult", Instruction::AtomicAdd, -1, AggregateType::U32},
        // The vector placeholder stays as it is.
        TypeCase{"VectorExtractVector", Instruction::VectorExtract, 0, AggregateType::Vector4},
        TypeCase{"VectorExtractIndex", Instruction::VectorExtract, 1, AggregateType::S32},
        // Sources that are answered before the table, at any index.
        TypeCase{"CallSource", Instruction::Call, 7, AggregateType::S32},
        TypeCase{"LoadSource", Instruction::Load, 3, AggregateType::S32},
        TypeCase{"StoreSource", Instruction::Store, 4, AggregateType::S32},
        TypeCase{"ImageLoadSource", Instruction::ImageLoad, 2, AggregateType::FP32},
        TypeCase{"TextureSampleSource", Instruction::TextureSample, 5, AggregateType::FP32},
        TypeCase{"LodSource", Instruction::Lod, 1, AggregateType::FP32},
        TypeCase{"ReturnSource", Instruction::Return, 0, AggregateType::U32},
        TypeCase{"ImageLoadResult", Instruction::ImageLoad, -1, AggregateType::FP32}),
    [](const testing::TestParamInfo<TypeCase>& param) { return std::string(param.param.Name); });

// These are the five rows printed as Void. Their entries are filled, so the error has to come from
// the Void result itself and not from a missing entry.
TEST(InstructionInfoTest, VoidEntriesHaveNoResult) {
    for (Instruction inst : {Instruction::Store, Instruction::ImageStore, Instruction::Return,
                             Instruction::BranchIfFalse, Instruction::BranchIfTrue}) {
        try {
            Info::GetDestVarType(inst);
            // Reached only when no exception came. ADD_FAILURE does not leave the test, so the
            // remaining instructions are still checked.
            ADD_FAILURE() << InstructionName(inst);
        } catch (const Common::ArgumentException& e) {
            EXPECT_EQ(e.Message(), "Invalid operand for instruction \"" + std::string(InstructionName(inst)) + "\".");
        }
    }
}

// The valid indexes run from 0 to the number of listed sources less one. Add has two, so 2 is the
// first bad index; TextureQuerySamples has one, so 1 is. A negative index is an error here too and
// does not stand for the result.
TEST(InstructionInfoTest, SourceIndexPastTheEntryIsOutOfRange) {
    EXPECT_THROW(Info::GetSrcVarType(Instruction::Add, 2), Common::IndexOutOfRangeException);
    EXPECT_THROW(Info::GetSrcVarType(Instruction::Negate, -1), Common::IndexOutOfRangeException);
    EXPECT_THROW(Info::GetSrcVarType(Instruction::TextureQuerySamples, 1), Common::IndexOutOfRangeException);
}

// These instructions print as "none" in the table. Result, source and unary queries all reject
// them with an ArgumentException, so Branch at index 0 reports the missing entry and not an index
// out of range.
TEST(InstructionInfoTest, EntriesWithoutValuesAreErrors) {
    EXPECT_THROW(Info::GetDestVarType(Instruction::Barrier), Common::ArgumentException);
    EXPECT_THROW(Info::GetSrcVarType(Instruction::Branch, 0), Common::ArgumentException);
    EXPECT_THROW(Info::IsUnary(Instruction::MemoryBarrier), Common::ArgumentException);
}

// An instruction is unary when its entry lists exactly one source, and a type flag on the code
// does not change that. TextureSample and ImageLoad list none in the table, so they are not unary,
// whereas TextureQuerySamples lists one.
TEST(InstructionInfoTest, IsUnary) {
    EXPECT_TRUE(Info::IsUnary(Instruction::Negate));
    EXPECT_TRUE(Info::IsUnary(Instruction::Negate | Instruction::FP32));
    EXPECT_FALSE(Info::IsUnary(Instruction::Add));
    // Copy has no filled entry, yet it counts as unary instead of throwing like MemoryBarrier. It
    // therefore has to be recognised before the entry is looked at.
    EXPECT_TRUE(Info::IsUnary(Instruction::Copy));
    EXPECT_FALSE(Info::IsUnary(Instruction::TextureSample));
    EXPECT_FALSE(Info::IsUnary(Instruction::ImageLoad));
    EXPECT_TRUE(Info::IsUnary(Instruction::TextureQuerySamples));
}

// Undefined values, arguments and constants are S32 by their kind alone. For the four other kinds
// tested the kind does not settle the type, so the lookup throws and names the kind; for a local
// variable a caller must get the type elsewhere.
TEST(OperandInfoTest, TypesOfOperandKinds) {
    EXPECT_EQ(OperandInfo::GetVarType(OperandType::Undefined), AggregateType::S32);
    EXPECT_EQ(OperandInfo::GetVarType(OperandType::Argument), AggregateType::S32);
    EXPECT_EQ(OperandInfo::GetVarType(OperandType::Constant), AggregateType::S32);
    for (OperandType type : {OperandType::Register, OperandType::Label, OperandType::ConstantBuffer,
                             OperandType::LocalVariable}) {
        try {
            OperandInfo::GetVarType(type);
            // The numeric value identifies the kind that failed to throw, and the loop goes on
            // with the next one.
            ADD_FAILURE() << static_cast<int>(type);
        } catch (const Common::ArgumentException& e) {
            EXPECT_EQ(e.Message(), "Invalid operand type \"" +
                                       std::string(IntermediateRepresentation::OperandTypeName(type)) + "\".");
        }
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::StructuredIr
