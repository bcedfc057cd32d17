/*
 * Pins the numeric values and names of the IR enums, along with the functions that classify
 * instructions. An instruction value holds its code in the low sixteen bits and a type flag above
 * them, so names and classes have to come out the same with or without the flag. The storage kind,
 * I/O variable and texture flag tests do the same for their enums, including what is returned for
 * values past the end.
 */
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"

#include <gtest/gtest.h>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureFlags.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {
namespace {

// Fixes selected codes, so that inserting or moving an enumerator ahead of one of them shows up as
// a failure here.
TEST(Instruction, CodesKeepTheirPositionsIncludingTheOutOfOrderGroups) {
    EXPECT_EQ(static_cast<int32_t>(Instruction::Absolute), 1);
    EXPECT_EQ(static_cast<int32_t>(Instruction::AtomicMinS32), 6);
    EXPECT_EQ(static_cast<int32_t>(Instruction::AtomicMaxU32), 9);
    EXPECT_EQ(static_cast<int32_t>(Instruction::ConvertFP64ToFP32), 44);
    EXPECT_EQ(static_cast<int32_t>(Instruction::ImageAtomic), 72);
    EXPECT_EQ(static_cast<int32_t>(Instruction::MarkLabel), 83);
    EXPECT_EQ(static_cast<int32_t>(Instruction::TextureSample), 111);
    EXPECT_EQ(static_cast<int32_t>(Instruction::TextureQuerySize), 113);
    EXPECT_EQ(static_cast<int32_t>(Instruction::VoteAny), 120);
    // Count is one past the last code, VoteAny at 120, which makes it the exclusive bound for
    // loops over the codes.
    EXPECT_EQ(static_cast<int32_t>(Instruction::Count), 121);
    // Multiply is 0x5A, or 90, and FP32 adds 0x10000, so the two parts can be combined and
    // separated without overlap.
    EXPECT_EQ(static_cast<int32_t>(Instruction::Multiply | Instruction::FP32), 0x1005A);
}

TEST(Instruction, NamesCoverEveryCodeAndIgnoreTheTypeFlag) {
    // Starts at 1 because code 0 is not an instruction and has an empty name, as checked below. A
    // new code without a name entry fails here, with its number in the output.
    for (int32_t code = 1; code < static_cast<int32_t>(Instruction::Count); ++code) {
        EXPECT_FALSE(InstructionName(static_cast<Instruction>(code)).empty()) << code;
    }
    EXPECT_EQ(InstructionName(Instruction::FusedMultiplyAdd | Instruction::FP64), "FusedMultiplyAdd");
    EXPECT_EQ(InstructionName(static_cast<Instruction>(0)), "");
    EXPECT_EQ(InstructionName(Instruction::Count), "");
}

// One instruction with the answer expected from each of the five classifiers. The rows are filled
// by position, so the order of the flags matters.
struct ClassificationCase {
    Instruction Inst;
    bool Atomic, Comparison, TextureQuery, Image, ImageStore;
};

TEST(Instruction, ClassificationLooksAtTheLowSixteenBitsOnly) {
    // The rows with FP32 or FP64 show that the flag is masked off first. ImageAtomic counts as a
    // store as well as an image operation, since it writes. Lod is a texture query while
    // TextureSample is not, and Ballot and ConditionalSelect belong to none of the classes.
    const ClassificationCase cases[] = {
        {Instruction::AtomicAdd | Instruction::FP32, true, false, false, false, false},
        {Instruction::AtomicCompareAndSwap, true, false, false, false, false},
        {Instruction::AtomicXor, true, false, false, false, false},
        {Instruction::Ballot, false, false, false, false, false},
        {Instruction::CompareEqual | Instruction::FP64, false, true, false, false, false},
        {Instruction::CompareNotEqual, false, true, false, false, false},
        {Instruction::ConditionalSelect, false, false, false, false, false},
        {Instruction::Lod, false, false, true, false, false},
        {Instruction::TextureSample, false, false, false, false, false},
        {Instruction::TextureQuerySamples, false, false, true, false, false},
        {Instruction::TextureQuerySize, false, false, true, false, false},
        {Instruction::ImageLoad, false, false, false, true, false},
        {Instruction::ImageStore, false, false, false, true, true},
        {Instruction::ImageAtomic, false, false, false, true, true},
    };
    for (const ClassificationCase& c : cases) {
        // Adds the instruction name to a failure, because the five checks below look the same for
        // each row.
        SCOPED_TRACE(InstructionName(c.Inst));
        EXPECT_EQ(InstructionExtensions::IsAtomic(c.Inst), c.Atomic);
        EXPECT_EQ(InstructionExtensions::IsComparison(c.Inst), c.Comparison);
        EXPECT_EQ(InstructionExtensions::IsTextureQuery(c.Inst), c.TextureQuery);
        EXPECT_EQ(InstructionExtensions::IsImage(c.Inst), c.Image);
        EXPECT_EQ(InstructionExtensions::IsImageStore(c.Inst), c.ImageStore);
    }
}

TEST(StorageKindAndIoVariable, NamesFollowTheValues) {
    EXPECT_EQ(StorageKindName(StorageKind::None), "None");
    EXPECT_EQ(StorageKindName(StorageKind::GlobalMemoryU16), "GlobalMemoryU16");
    // Ties the count to the last enumerator: a kind added after it without raising the count, or
    // the reverse, fails here.
    EXPECT_EQ(static_cast<int32_t>(StorageKind::GlobalMemoryU16), StorageKindCount - 1);
    EXPECT_EQ(StorageKindName(static_cast<StorageKind>(StorageKindCount)), "");
    // Starts at 0, unlike the loop over instruction codes, because value 0 is a named variable
    // here.
    for (int32_t v = 0; v < IoVariableCount; ++v) {
        EXPECT_FALSE(IoVariableName(static_cast<IoVariable>(v)).empty()) << v;
    }
    EXPECT_EQ(static_cast<int32_t>(IoVariable::UserDefined), 37);
    EXPECT_EQ(IoVariableName(IoVariable::ViewportMask), "ViewportMask");
    EXPECT_EQ(static_cast<int32_t>(IoVariable::ViewportMask), IoVariableCount - 1);
    EXPECT_EQ(IoVariableName(static_cast<IoVariable>(IoVariableCount)), "");
}

TEST(TextureFlags, AtomicFieldSitsAboveTheFlagBits) {
    TextureFlags flags = TextureFlags::Bindless | TextureFlags::CAS;
    // CAS contributes 0x90000 and Bindless 0x1. The atomic operation is a number stored in a
    // field, not a set of independent bits, so it has to be read through AtomicMask as on the next
    // line.
    EXPECT_EQ(static_cast<int32_t>(flags), 0x90001);
    EXPECT_EQ(flags & TextureFlags::AtomicMask, TextureFlags::CAS);
    // Add is the zero value of the atomic field, so the flags alone cannot tell an atomic add from
    // no atomic operation. This is also why zero prints as "None" below.
    EXPECT_EQ(TextureFlags::Add, TextureFlags::None);
    EXPECT_EQ(TextureFlagsNames(flags), "Bindless|CAS");
    EXPECT_EQ(TextureFlagsNames(TextureFlags::None), "None");
    EXPECT_EQ(TextureFlagsNames(TextureFlags::IntCoords | TextureFlags::LodLevel), "IntCoords|LodLevel");
    // A value that cannot be put fully into names is printed whole in hex, so no bits vanish from
    // the output.
    EXPECT_EQ(TextureFlagsNames(static_cast<TextureFlags>(0xa0200)), "0xa0200");
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
