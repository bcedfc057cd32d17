/*
 * Checks how loads, stores and atomics on constant-buffer, global, local and shared memory are
 * emitted. Each case assembles a real instruction word, decodes it through the instruction table
 * and calls the emitter found there in a new context. One parameterized test then compares the IR
 * text and the logged messages with the row's expectations, so rejected encodings are covered
 * along with accepted ones. The tables differ mainly in how a byte address is turned into the
 * operands that each storage kind takes.
 */
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Translation/EmitterHarness.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstTable.h"
#include "support/Maxwell/MaxwellAssembler.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

// What is left of one emission. Both members hold their own data, so the result stays valid after
// the harness that made it is destroyed.
struct Emitted {
    // IR dump of the function; empty when the instruction was refused before anything was
    // appended.
    std::string Ir;
    // Messages logged during emission, one entry per report, so repeated reports of the same text
    // can be counted.
    std::vector<std::string> Messages;
};

// Emits one assembled instruction in a fresh function whose local and shared
// memories are declared (ids 0 and 0).
Emitted EmitOne(const std::string& line, ShaderStage stage = ShaderStage::Compute) {
    Testing::EmitterSetup setup;
    // The stage is put into the setup before the harness is built from it. Lds, Sts and Atoms are
    // refused outside a stage that allows them.
    setup.Stage = stage;
    Testing::EmitterHarness harness(setup);
    // Declares both memories up front with id 0, which is the leading 0 in the operands of
    // Load{LocalMemory} and Load{SharedMemory} in the tables.
    harness.Resources.SetCurrentLocalMemory(0, true);
    harness.Resources.SetCurrentSharedMemory(0, true);
    // Going through the assembler and the decoder means that a wrong field position on either side
    // shows up as wrong IR here.
    const uint64_t word = TestSupport::Maxwell::AssembleInstruction(line);
    // The emitter is handed only the context, so the decoded instruction has to be stored there
    // before the call on the next line.
    harness.Context.CurrentOp = Decoders::InstTable::GetOp(0x8, word);
    harness.Context.CurrentOp.Emitter(harness.Context);
    // Gathers text and messages while the harness still exists, since it goes away with this
    // return.
    return {harness.Dump(), harness.Accessor.Messages};
}

// One row of the tables below. Rows are filled by position, and the defaults let an accepted
// instruction give just its name, line and IR.
struct MemoryCase {
    // Serves as the test's name, so it must be unique within its table and contain only letters,
    // digits and underscores.
    const char* Name;
    // One instruction for the assembler. Fields that are not written, such as Offset in several
    // rows, count as 0.
    const char* Line;
    // Exact IR listing. An empty string is a real expectation too: it requires that a refused
    // instruction appends nothing.
    const char* Ir;
    // Null means that no message may be logged, which is stricter than leaving messages unchecked.
    const char* Message = nullptr;
    // Compute is the default because shared memory is accepted there; the rows that test the
    // refusal name another stage.
    ShaderStage Stage = ShaderStage::Compute;
    // How many times Message is logged.
    size_t MessageCount = 1;
};

// GoogleTest finds this overload through the type's namespace and uses it to print the parameter.
// Without it the row would be shown as raw bytes.
void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.Name; }

// Shared by the five tables, each instantiated under its own prefix, so two tables may use the
// same row name.
class InstEmitMemoryTest : public ::testing::TestWithParam<MemoryCase> {};

// Compares the IR first and then the messages, for accepted and refused instructions alike.
TEST_P(InstEmitMemoryTest, EmitsTheIrSequence) {
    const MemoryCase& c = GetParam();
    const Emitted emitted = EmitOne(c.Line, c.Stage);
    // Checked even when a message is expected, as a refused instruction may still leave IR behind:
    // a rejected Atom writes 0 to its destination.
    EXPECT_EQ(emitted.Ir, c.Ir) << c.Line;
    if (c.Message == nullptr) {
        // The streamed part is evaluated only when the expectation fails. The list then has at
        // least one message, so front() is valid.
        EXPECT_TRUE(emitted.Messages.empty()) << emitted.Messages.front();
    } else {
        // Stops the test on a wrong count. With an empty list the loop below would have nothing to
        // compare and would pass.
        ASSERT_EQ(emitted.Messages.size(), c.MessageCount);
        for (const std::string& message : emitted.Messages) {
            // Repeated reports must have the same text, so one Message is enough for RunTimeSlot
            // and its two words.
            EXPECT_EQ(message, c.Message);
        }
    }
}

// Gives GoogleTest the row's name instead of a running number, so a failure names the instruction
// form.
std::string CaseName(const ::testing::TestParamInfo<MemoryCase>& info) { return info.param.Name; }

// --- Constant-buffer loads ---------------------------------------------------

const MemoryCase LdcCases[] = {
    // One word at a register index plus a byte offset.
    {"B32", "Ldc R1, R2 Slot=1 Offset=0x10 Size=4",
     "%0 = Add R2, 16\n"
     "%1 = ShiftRightU32 %0, 2\n"
     "%2 = Add %1, 0\n"
     "%3 = ShiftRightU32 %2, 2\n"
     "%4 = BitwiseAnd %2, 3\n"
     "%5 = Load{ConstantBuffer} 1, 0, %3, %4\n"
     "R1 = Copy %5\n"},
    // Negative byte offsets are signed 16-bit.
    {"NegativeOffset", "Ldc R1, R2 Slot=1 Offset=-4 Size=4",
     "%0 = Add R2, -4\n"
     "%1 = ShiftRightU32 %0, 2\n"
     "%2 = Add %1, 0\n"
     "%3 = ShiftRightU32 %2, 2\n"
     "%4 = BitwiseAnd %2, 3\n"
     "%5 = Load{ConstantBuffer} 1, 0, %3, %4\n"
     "R1 = Copy %5\n"},
    // Small sizes extract from the containing word at the address's byte.
    {"U8", "Ldc R1, R2 Slot=0 Offset=3 Size=0",
     "%0 = Add R2, 3\n"
     "%1 = ShiftRightU32 %0, 2\n"
     "%2 = Add %1, 0\n"
     "%3 = ShiftRightU32 %2, 2\n"
     "%4 = BitwiseAnd %2, 3\n"
     "%5 = Load{ConstantBuffer} 1, 0, %3, %4\n"
     "%6 = BitwiseAnd %0, 3\n"
     "%7 = ShiftLeft %6, 3\n"
     "%8 = ShiftRightU32 %5, %7\n"
     "%9 = BitwiseAnd %8, 255\n"
     "R1 = Copy %9\n"},
    {"S8", "Ldc R1, R2 Slot=0 Offset=1 Size=1",
     "%0 = Add R2, 1\n"
     "%1 = ShiftRightU32 %0, 2\n"
     "%2 = Add %1, 0\n"
     "%3 = ShiftRightU32 %2, 2\n"
     "%4 = BitwiseAnd %2, 3\n"
     "%5 = Load{ConstantBuffer} 1, 0, %3, %4\n"
     "%6 = BitwiseAnd %0, 3\n"
     "%7 = ShiftLeft %6, 3\n"
     "%8 = ShiftRightU32 %5, %7\n"
     "%9 = BitfieldExtractS32 %8, 0, 8\n"
     "R1 = Copy %9\n"},
    {"U16", "Ldc R1, R2 Slot=0 Offset=2 Size=2",
     "%0 = Add R2, 2\n"
     "%1 = ShiftRightU32 %0, 2\n"
     "%2 = Add %1, 0\n"
     "%3 = ShiftRightU32 %2, 2\n"
     "%4 = BitwiseAnd %2, 3\n"
     "%5 = Load{ConstantBuffer} 1, 0, %3, %4\n"
     "%6 = BitwiseAnd %0, 3\n"
     "%7 = ShiftLeft %6, 3\n"
     "%8 = ShiftRightU32 %5, %7\n"
     "%9 = BitwiseAnd %8, 65535\n"
     "R1 = Copy %9\n"},
    {"S16", "Ldc R1, R2 Slot=0 Offset=2 Size=3",
     "%0 = Add R2, 2\n"
     "%1 = ShiftRightU32 %0, 2\n"
     "%2 = Add %1, 0\n"
     "%3 = ShiftRightU32 %2, 2\n"
     "%4 = BitwiseAnd %2, 3\n"
     "%5 = Load{ConstantBuffer} 1, 0, %3, %4\n"
     "%6 = BitwiseAnd %0, 3\n"
     "%7 = ShiftLeft %6, 3\n"
     "%8 = ShiftRightU32 %5, %7\n"
     "%9 = BitfieldExtractS32 %8, 0, 16\n"
     "R1 = Copy %9\n"},
    // Two consecutive words into a register pair.
    {"B64", "Ldc R4, R2 Slot=2 Offset=8 Size=5",
     "%0 = Add R2, 8\n"
     "%1 = ShiftRightU32 %0, 2\n"
     "%2 = Add %1, 0\n"
     "%3 = ShiftRightU32 %2, 2\n"
     "%4 = BitwiseAnd %2, 3\n"
     "%5 = Load{ConstantBuffer} 1, 0, %3, %4\n"
     "R4 = Copy %5\n"
     "%6 = Add %1, 1\n"
     "%7 = ShiftRightU32 %6, 2\n"
     "%8 = BitwiseAnd %6, 3\n"
     "%9 = Load{ConstantBuffer} 1, 0, %7, %8\n"
     "R5 = Copy %9\n"},
    // RZ ends the destinations: R254 takes one word, RZ none.
    {"B64IntoR254", "Ldc R254, R2 Slot=1 Size=5",
     "%0 = Add R2, 0\n"
     "%1 = ShiftRightU32 %0, 2\n"
     "%2 = Add %1, 0\n"
     "%3 = ShiftRightU32 %2, 2\n"
     "%4 = BitwiseAnd %2, 3\n"
     "%5 = Load{ConstantBuffer} 1, 0, %3, %4\n"
     "R254 = Copy %5\n"},
    {"IntoRZ", "Ldc RZ, R2 Slot=1 Size=4",
     "%0 = Add R2, 0\n"
     "%1 = ShiftRightU32 %0, 2\n"},
    // A slot taken from the index register at run time cannot be bound: each
    // word is reported and reads as 0.
    {"RunTimeSlot", "Ldc R4, R2 Slot=3 AddressMode=2 Size=5",
     "%0 = BitfieldExtractU32 R2, 16, 16\n"
     "%1 = Add 3, %0\n"
     "%2 = BitwiseAnd R2, 65535\n"
     "%3 = Add %2, 0\n"
     "%4 = ShiftRightU32 %3, 2\n"
     "%5 = Add %4, 0\n"
     "%6 = ShiftRightU32 %5, 2\n"
     "%7 = BitwiseAnd %5, 3\n"
     "R4 = Copy 0\n"
     "%8 = Add %4, 1\n"
     "%9 = ShiftRightU32 %8, 2\n"
     "%10 = BitwiseAnd %8, 3\n"
     "R5 = Copy 0\n",
     "Constant buffer slot computed at run time is not supported.", ShaderStage::Compute, 2},
    {"B128", "Ldc R4, R2 Slot=1 Size=6", "", "Invalid LDC size: B128."},
    {"Size7", "Ldc R4, R2 Slot=1 Size=7", "", "Invalid LDC size: 7."},
};
// The address is split twice: bytes to a word index, then the word index to a group of four words
// and a position in it. With R2 = 0x20 and offset 0x10 the byte address is 0x30, the word index
// 12, the group 3 and the position 0. U8 with R2 = 0 and offset 3 loads word 0, shifts it right by
// (3 & 3) * 8 = 24 and keeps 8 bits. For RunTimeSlot, R2 = 0x00010008 would add 1 to the slot and
// 8 to the byte offset. The refused sizes append nothing.
INSTANTIATE_TEST_SUITE_P(Ldc, InstEmitMemoryTest, ::testing::ValuesIn(LdcCases), CaseName);

// --- Global memory -------------------------------------------------------------

const MemoryCase GlobalCases[] = {
    // Each size's storage kind carries its width and signedness.
    {"LdgU8", "Ldg R1, R2 Offset=8 Size=0",
     "%0 = Add R2, 8\n"
     "%1 = Copy R2\n"
     "%2 = Add %1, 8\n"
     "%3 = Load{GlobalMemoryU8} %2, 0\n"
     "R1 = Copy %3\n"},
    {"LdgS8", "Ldg R1, R2 Offset=8 Size=1",
     "%0 = Add R2, 8\n"
     "%1 = Copy R2\n"
     "%2 = Add %1, 8\n"
     "%3 = Load{GlobalMemoryS8} %2, 0\n"
     "R1 = Copy %3\n"},
    {"LdgU16", "Ldg R1, R2 Offset=8 Size=2",
     "%0 = Add R2, 8\n"
     "%1 = Copy R2\n"
     "%2 = Add %1, 8\n"
     "%3 = Load{GlobalMemoryU16} %2, 0\n"
     "R1 = Copy %3\n"},
    {"LdgS16", "Ldg R1, R2 Offset=8 Size=3",
     "%0 = Add R2, 8\n"
     "%1 = Copy R2\n"
     "%2 = Add %1, 8\n"
     "%3 = Load{GlobalMemoryS16} %2, 0\n"
     "R1 = Copy %3\n"},
    {"LdgB32", "Ldg R1, R2 Offset=-8 Size=4",
     "%0 = Add R2, -8\n"
     "%1 = Copy R2\n"
     "%2 = Add %1, -8\n"
     "%3 = Load{GlobalMemory} %2, 0\n"
     "R1 = Copy %3\n"},
    {"LdgB64", "Ldg R4, R2 Offset=8 Size=5",
     "%0 = Add R2, 8\n"
     "%1 = Copy R2\n"
     "%2 = Add %1, 8\n"
     "%3 = Load{GlobalMemory} %2, 0\n"
     "R4 = Copy %3\n"
     "%4 = Add %1, 12\n"
     "%5 = Load{GlobalMemory} %4, 0\n"
     "R5 = Copy %5\n"},
    {"LdgB128", "Ldg R4, R2 Size=6",
     "%0 = Add R2, 0\n"
     "%1 = Copy R2\n"
     "%2 = Add %1, 0\n"
     "%3 = Load{GlobalMemory} %2, 0\n"
     "R4 = Copy %3\n"
     "%4 = Add %1, 4\n"
     "%5 = Load{GlobalMemory} %4, 0\n"
     "R5 = Copy %5\n"
     "%6 = Add %1, 8\n"
     "%7 = Load{GlobalMemory} %6, 0\n"
     "R6 = Copy %7\n"
     "%8 = Add %1, 12\n"
     "%9 = Load{GlobalMemory} %8, 0\n"
     "R7 = Copy %9\n"},
    // The second 128-bit size loads four words as well.
    {"LdgSize7", "Ldg R4, R2 Size=7",
     "%0 = Add R2, 0\n"
     "%1 = Copy R2\n"
     "%2 = Add %1, 0\n"
     "%3 = Load{GlobalMemory} %2, 0\n"
     "R4 = Copy %3\n"
     "%4 = Add %1, 4\n"
     "%5 = Load{GlobalMemory} %4, 0\n"
     "R5 = Copy %5\n"
     "%6 = Add %1, 8\n"
     "%7 = Load{GlobalMemory} %6, 0\n"
     "R6 = Copy %7\n"
     "%8 = Add %1, 12\n"
     "%9 = Load{GlobalMemory} %8, 0\n"
     "R7 = Copy %9\n"},
    // A 64-bit address: the high word in R3, with the carry of the offset.
    {"LdgExtended", "Ldg R4, R2 Offset=16 Size=5 E=1",
     "%0 = Add R2, 16\n"
     "%1 = CompareLessU32 %0, 16\n"
     "%2 = ConditionalSelect %1, 1, 0\n"
     "%3 = Add R3, %2\n"
     "%4 = Copy R2\n"
     "%5 = Add %4, 16\n"
     "%6 = Load{GlobalMemory} %5, %3\n"
     "R4 = Copy %6\n"
     "%7 = Add %4, 20\n"
     "%8 = Load{GlobalMemory} %7, %3\n"
     "R5 = Copy %8\n"},
    // The address register is read once, before R2 is overwritten.
    {"LdgDestIsAddress", "Ldg R2, R2 Size=5",
     "%0 = Add R2, 0\n"
     "%1 = Copy R2\n"
     "%2 = Add %1, 0\n"
     "%3 = Load{GlobalMemory} %2, 0\n"
     "R2 = Copy %3\n"
     "%4 = Add %1, 4\n"
     "%5 = Load{GlobalMemory} %4, 0\n"
     "R3 = Copy %5\n"},
    {"LdgB128IntoR254", "Ldg R254, R2 Size=6",
     "%0 = Add R2, 0\n"
     "%1 = Copy R2\n"
     "%2 = Add %1, 0\n"
     "%3 = Load{GlobalMemory} %2, 0\n"
     "R254 = Copy %3\n"},
    {"StgU8", "Stg R1, R2 Offset=8 Size=0",
     "%0 = Add R2, 8\n"
     "%1 = Copy R2\n"
     "%2 = Add %1, 8\n"
     "Store{GlobalMemoryU8} %2, 0, R1\n"},
    {"StgS16", "Stg R1, R2 Offset=8 Size=3",
     "%0 = Add R2, 8\n"
     "%1 = Copy R2\n"
     "%2 = Add %1, 8\n"
     "Store{GlobalMemoryS16} %2, 0, R1\n"},
    {"StgB32", "Stg R1, R2 Offset=8 Size=4",
     "%0 = Add R2, 8\n"
     "%1 = Copy R2\n"
     "%2 = Add %1, 8\n"
     "Store{GlobalMemory} %2, 0, R1\n"},
    {"StgB64", "Stg R4, R2 Size=5",
     "%0 = Add R2, 0\n"
     "%1 = Copy R2\n"
     "%2 = Add %1, 0\n"
     "Store{GlobalMemory} %2, 0, R4\n"
     "%3 = Add %1, 4\n"
     "Store{GlobalMemory} %3, 0, R5\n"},
    {"StgB128Extended", "Stg R4, R2 Offset=4 Size=6 E=1",
     "%0 = Add R2, 4\n"
     "%1 = CompareLessU32 %0, 4\n"
     "%2 = ConditionalSelect %1, 1, 0\n"
     "%3 = Add R3, %2\n"
     "%4 = Copy R2\n"
     "%5 = Add %4, 4\n"
     "Store{GlobalMemory} %5, %3, R4\n"
     "%6 = Add %4, 8\n"
     "Store{GlobalMemory} %6, %3, R5\n"
     "%7 = Add %4, 12\n"
     "Store{GlobalMemory} %7, %3, R6\n"
     "%8 = Add %4, 16\n"
     "Store{GlobalMemory} %8, %3, R7\n"},
    // Past RZ the first value register is stored again; from RZ, zeros.
    {"StgB64FromR254", "Stg R254, R2 Size=5",
     "%0 = Add R2, 0\n"
     "%1 = Copy R2\n"
     "%2 = Add %1, 0\n"
     "Store{GlobalMemory} %2, 0, R254\n"
     "%3 = Add %1, 4\n"
     "Store{GlobalMemory} %3, 0, R254\n"},
    {"StgFromRZ", "Stg RZ, R2 Size=5",
     "%0 = Add R2, 0\n"
     "%1 = Copy R2\n"
     "%2 = Add %1, 0\n"
     "Store{GlobalMemory} %2, 0, 0\n"
     "%3 = Add %1, 4\n"
     "Store{GlobalMemory} %3, 0, 0\n"},
    {"StgSize7", "Stg R4, R2 Size=7", "", "Invalid store size: 7."},
};
// Global memory is addressed in bytes, and narrow accesses leave the extraction to the storage
// kind, so no shift or mask appears. With E=1 the high word gets the carry of the low sum: R2 =
// 0xFFFFFFF8 plus 16 wraps to 8, and 8 < 16 selects 1 to add to R3. That high word is computed
// once and used for each word of the access. Without E it is the constant 0. Size 7 is treated
// differently by the two directions: the load takes four words, the store is refused with no IR.
INSTANTIATE_TEST_SUITE_P(Global, InstEmitMemoryTest, ::testing::ValuesIn(GlobalCases), CaseName);

// --- Local memory ----------------------------------------------------------------

const MemoryCase LocalCases[] = {
    {"LdlB32", "Ldl R1, R2 Offset=4 Size=4",
     "%0 = Copy R2\n"
     "%1 = Add %0, 4\n"
     "%2 = ShiftRightU32 %1, 2\n"
     "%3 = BitwiseAnd %1, 3\n"
     "%4 = ShiftLeft %3, 3\n"
     "%5 = Load{LocalMemory} 0, %2\n"
     "R1 = Copy %5\n"},
    {"LdlU8", "Ldl R1, R2 Offset=1 Size=0",
     "%0 = Copy R2\n"
     "%1 = Add %0, 1\n"
     "%2 = ShiftRightU32 %1, 2\n"
     "%3 = BitwiseAnd %1, 3\n"
     "%4 = ShiftLeft %3, 3\n"
     "%5 = Load{LocalMemory} 0, %2\n"
     "%6 = ShiftRightU32 %5, %4\n"
     "%7 = BitwiseAnd %6, 255\n"
     "R1 = Copy %7\n"},
    {"LdlS8", "Ldl R1, R2 Offset=1 Size=1",
     "%0 = Copy R2\n"
     "%1 = Add %0, 1\n"
     "%2 = ShiftRightU32 %1, 2\n"
     "%3 = BitwiseAnd %1, 3\n"
     "%4 = ShiftLeft %3, 3\n"
     "%5 = Load{LocalMemory} 0, %2\n"
     "%6 = ShiftRightU32 %5, %4\n"
     "%7 = BitfieldExtractS32 %6, 0, 8\n"
     "R1 = Copy %7\n"},
    {"LdlU16", "Ldl R1, R2 Offset=2 Size=2",
     "%0 = Copy R2\n"
     "%1 = Add %0, 2\n"
     "%2 = ShiftRightU32 %1, 2\n"
     "%3 = BitwiseAnd %1, 3\n"
     "%4 = ShiftLeft %3, 3\n"
     "%5 = Load{LocalMemory} 0, %2\n"
     "%6 = ShiftRightU32 %5, %4\n"
     "%7 = BitwiseAnd %6, 65535\n"
     "R1 = Copy %7\n"},
    {"LdlS16", "Ldl R1, R2 Offset=2 Size=3",
     "%0 = Copy R2\n"
     "%1 = Add %0, 2\n"
     "%2 = ShiftRightU32 %1, 2\n"
     "%3 = BitwiseAnd %1, 3\n"
     "%4 = ShiftLeft %3, 3\n"
     "%5 = Load{LocalMemory} 0, %2\n"
     "%6 = ShiftRightU32 %5, %4\n"
     "%7 = BitfieldExtractS32 %6, 0, 16\n"
     "R1 = Copy %7\n"},
    // Both words are addressed from R2 as it was before the load.
    {"LdlB64DestIsAddress", "Ldl R2, R2 Size=5",
     "%0 = Copy R2\n"
     "%1 = Add %0, 0\n"
     "%2 = ShiftRightU32 %1, 2\n"
     "%3 = BitwiseAnd %1, 3\n"
     "%4 = ShiftLeft %3, 3\n"
     "%5 = Load{LocalMemory} 0, %2\n"
     "R2 = Copy %5\n"
     "%6 = Add %0, 4\n"
     "%7 = ShiftRightU32 %6, 2\n"
     "%8 = BitwiseAnd %6, 3\n"
     "%9 = ShiftLeft %8, 3\n"
     "%10 = Load{LocalMemory} 0, %7\n"
     "R3 = Copy %10\n"},
    {"LdlB128IntoR253", "Ldl R253, R2 Size=6",
     "%0 = Copy R2\n"
     "%1 = Add %0, 0\n"
     "%2 = ShiftRightU32 %1, 2\n"
     "%3 = BitwiseAnd %1, 3\n"
     "%4 = ShiftLeft %3, 3\n"
     "%5 = Load{LocalMemory} 0, %2\n"
     "R253 = Copy %5\n"
     "%6 = Add %0, 4\n"
     "%7 = ShiftRightU32 %6, 2\n"
     "%8 = BitwiseAnd %6, 3\n"
     "%9 = ShiftLeft %8, 3\n"
     "%10 = Load{LocalMemory} 0, %7\n"
     "R254 = Copy %10\n"},
    {"LdlSize7", "Ldl R1, R2 Size=7", "", "Invalid load size: 7."},
    {"StlB32", "Stl R1, R2 Offset=4 Size=4",
     "%0 = Copy R2\n"
     "%1 = Add %0, 4\n"
     "%2 = ShiftRightU32 %1, 2\n"
     "%3 = BitwiseAnd %1, 3\n"
     "%4 = ShiftLeft %3, 3\n"
     "Store{LocalMemory} 0, %2, R1\n"},
    // Small stores read, merge and write back the containing word.
    {"StlU16", "Stl R1, R2 Offset=2 Size=2",
     "%0 = Copy R2\n"
     "%1 = Add %0, 2\n"
     "%2 = ShiftRightU32 %1, 2\n"
     "%3 = BitwiseAnd %1, 3\n"
     "%4 = ShiftLeft %3, 3\n"
     "%5 = Load{LocalMemory} 0, %2\n"
     "%6 = BitwiseAnd R1, 65535\n"
     "%7 = BitfieldInsert %5, %6, %4, 16\n"
     "Store{LocalMemory} 0, %2, %7\n"},
    {"StlS8", "Stl R1, R2 Offset=3 Size=1",
     "%0 = Copy R2\n"
     "%1 = Add %0, 3\n"
     "%2 = ShiftRightU32 %1, 2\n"
     "%3 = BitwiseAnd %1, 3\n"
     "%4 = ShiftLeft %3, 3\n"
     "%5 = Load{LocalMemory} 0, %2\n"
     "%6 = BitwiseAnd R1, 255\n"
     "%7 = BitfieldInsert %5, %6, %4, 8\n"
     "Store{LocalMemory} 0, %2, %7\n"},
    {"StlB64", "Stl R4, R2 Size=5",
     "%0 = Copy R2\n"
     "%1 = Add %0, 0\n"
     "%2 = ShiftRightU32 %1, 2\n"
     "%3 = BitwiseAnd %1, 3\n"
     "%4 = ShiftLeft %3, 3\n"
     "Store{LocalMemory} 0, %2, R4\n"
     "%5 = Add %0, 4\n"
     "%6 = ShiftRightU32 %5, 2\n"
     "%7 = BitwiseAnd %5, 3\n"
     "%8 = ShiftLeft %7, 3\n"
     "Store{LocalMemory} 0, %6, R5\n"},
    {"StlSize7", "Stl R1, R2 Size=7", "", "Invalid store size: 7."},
};
// Local memory is read and written in whole words, so small sizes need a shift of (address & 3) *
// 8 bits. For StlS8 with R2 = 0 and offset 3 the word is 0 and the shift 24: storing 0xAB over
// 0x11223344 gives 0xAB223344. The signed store masks with 255 like an unsigned one, because the
// low bits written are the same. Only signed loads differ: a loaded half of 0x8001 becomes
// 0xFFFF8001. In LdlB128IntoR253 the loads end after R254, as the next register would be RZ.
INSTANTIATE_TEST_SUITE_P(Local, InstEmitMemoryTest, ::testing::ValuesIn(LocalCases), CaseName);

// --- Shared memory -------------------------------------------------------------

const MemoryCase SharedCases[] = {
    {"LdsB32", "Lds R1, R2 Offset=4 Size=4",
     "%0 = Copy R2\n"
     "%1 = Add %0, 4\n"
     "%2 = ShiftRightU32 %1, 2\n"
     "%3 = BitwiseAnd %1, 3\n"
     "%4 = ShiftLeft %3, 3\n"
     "%5 = Load{SharedMemory} 0, %2\n"
     "R1 = Copy %5\n"},
    {"LdsS8", "Lds R1, R2 Offset=1 Size=1",
     "%0 = Copy R2\n"
     "%1 = Add %0, 1\n"
     "%2 = ShiftRightU32 %1, 2\n"
     "%3 = BitwiseAnd %1, 3\n"
     "%4 = ShiftLeft %3, 3\n"
     "%5 = Load{SharedMemory} 0, %2\n"
     "%6 = ShiftRightU32 %5, %4\n"
     "%7 = BitfieldExtractS32 %6, 0, 8\n"
     "R1 = Copy %7\n"},
    {"LdsB128", "Lds R4, R2 Size=6",
     "%0 = Copy R2\n"
     "%1 = Add %0, 0\n"
     "%2 = ShiftRightU32 %1, 2\n"
     "%3 = BitwiseAnd %1, 3\n"
     "%4 = ShiftLeft %3, 3\n"
     "%5 = Load{SharedMemory} 0, %2\n"
     "R4 = Copy %5\n"
     "%6 = Add %0, 4\n"
     "%7 = ShiftRightU32 %6, 2\n"
     "%8 = BitwiseAnd %6, 3\n"
     "%9 = ShiftLeft %8, 3\n"
     "%10 = Load{SharedMemory} 0, %7\n"
     "R5 = Copy %10\n"
     "%11 = Add %0, 8\n"
     "%12 = ShiftRightU32 %11, 2\n"
     "%13 = BitwiseAnd %11, 3\n"
     "%14 = ShiftLeft %13, 3\n"
     "%15 = Load{SharedMemory} 0, %12\n"
     "R6 = Copy %15\n"
     "%16 = Add %0, 12\n"
     "%17 = ShiftRightU32 %16, 2\n"
     "%18 = BitwiseAnd %16, 3\n"
     "%19 = ShiftLeft %18, 3\n"
     "%20 = Load{SharedMemory} 0, %17\n"
     "R7 = Copy %20\n"},
    {"LdsSize7", "Lds R1, R2 Size=7", "", "Invalid load size: 7."},
    {"LdsInFragment", "Lds R1, R2 Size=4", "", "Lds instruction is not valid on \"Fragment\" stage.",
     ShaderStage::Fragment},
    {"StsB32", "Sts R1, R2 Offset=4 Size=4",
     "%0 = Copy R2\n"
     "%1 = Add %0, 4\n"
     "%2 = ShiftRightU32 %1, 2\n"
     "%3 = BitwiseAnd %1, 3\n"
     "%4 = ShiftLeft %3, 3\n"
     "Store{SharedMemory} 0, %2, R1\n"},
    // 8- and 16-bit stores go to the byte address without a load.
    {"StsU8", "Sts R1, R2 Offset=1 Size=0",
     "%0 = Copy R2\n"
     "%1 = Add %0, 1\n"
     "%2 = ShiftRightU32 %1, 2\n"
     "%3 = BitwiseAnd %1, 3\n"
     "%4 = ShiftLeft %3, 3\n"
     "Store{SharedMemory8} 0, %1, R1\n"},
    {"StsU16", "Sts R1, R2 Offset=2 Size=2",
     "%0 = Copy R2\n"
     "%1 = Add %0, 2\n"
     "%2 = ShiftRightU32 %1, 2\n"
     "%3 = BitwiseAnd %1, 3\n"
     "%4 = ShiftLeft %3, 3\n"
     "Store{SharedMemory16} 0, %1, R1\n"},
    {"StsB64FromR254", "Sts R254, R2 Size=5",
     "%0 = Copy R2\n"
     "%1 = Add %0, 0\n"
     "%2 = ShiftRightU32 %1, 2\n"
     "%3 = BitwiseAnd %1, 3\n"
     "%4 = ShiftLeft %3, 3\n"
     "Store{SharedMemory} 0, %2, R254\n"
     "%5 = Add %0, 4\n"
     "%6 = ShiftRightU32 %5, 2\n"
     "%7 = BitwiseAnd %5, 3\n"
     "%8 = ShiftLeft %7, 3\n"
     "Store{SharedMemory} 0, %6, R254\n"},
    {"StsFromRZ", "Sts RZ, R2 Size=5",
     "%0 = Copy R2\n"
     "%1 = Add %0, 0\n"
     "%2 = ShiftRightU32 %1, 2\n"
     "%3 = BitwiseAnd %1, 3\n"
     "%4 = ShiftLeft %3, 3\n"
     "Store{SharedMemory} 0, %2, 0\n"
     "%5 = Add %0, 4\n"
     "%6 = ShiftRightU32 %5, 2\n"
     "%7 = BitwiseAnd %5, 3\n"
     "%8 = ShiftLeft %7, 3\n"
     "Store{SharedMemory} 0, %6, 0\n"},
    {"StsSize7", "Sts R1, R2 Size=7", "", "Invalid store size: 7."},
    {"StsInVertex", "Sts R1, R2 Size=4", "", "Sts instruction is not valid on \"Vertex\" stage.",
     ShaderStage::Vertex},
};
// Loads work as for local memory, on words with a shift for small sizes. Small stores do not: they
// pass the byte address %1 to an 8- or 16-bit storage kind and leave R1 unmasked. Reading and
// writing back a whole word could undo what another invocation stored in a neighbouring byte
// meanwhile. The shift in %4 is computed for all sizes, so it appears in word accesses as well. A
// stage that is not allowed is reported once, before any address is computed, so the IR stays
// empty.
INSTANTIATE_TEST_SUITE_P(Shared, InstEmitMemoryTest, ::testing::ValuesIn(SharedCases), CaseName);

// --- Atomics and reductions ------------------------------------------------------

const MemoryCase AtomicCases[] = {
    {"AtomAdd", "Atom R1, R2, R3 Offset=8 Op=0 Size=0",
     "%0 = Add R2, 8\n"
     "%1 = AtomicAdd{GlobalMemory} %0, 0, R3\n"
     "R1 = Copy %1\n"},
    {"AtomMinU32", "Atom R1, R2, R3 Op=1 Size=0",
     "%0 = Add R2, 0\n"
     "%1 = AtomicMinU32{GlobalMemory} %0, 0, R3\n"
     "R1 = Copy %1\n"},
    {"AtomMinS32", "Atom R1, R2, R3 Op=1 Size=1",
     "%0 = Add R2, 0\n"
     "%1 = AtomicMinS32{GlobalMemory} %0, 0, R3\n"
     "R1 = Copy %1\n"},
    {"AtomMaxU32", "Atom R1, R2, R3 Op=2 Size=0",
     "%0 = Add R2, 0\n"
     "%1 = AtomicMaxU32{GlobalMemory} %0, 0, R3\n"
     "R1 = Copy %1\n"},
    {"AtomMaxS32", "Atom R1, R2, R3 Op=2 Size=1",
     "%0 = Add R2, 0\n"
     "%1 = AtomicMaxS32{GlobalMemory} %0, 0, R3\n"
     "R1 = Copy %1\n"},
    {"AtomAnd", "Atom R1, R2, R3 Op=5 Size=0",
     "%0 = Add R2, 0\n"
     "%1 = AtomicAnd{GlobalMemory} %0, 0, R3\n"
     "R1 = Copy %1\n"},
    {"AtomOr", "Atom R1, R2, R3 Op=6 Size=1",
     "%0 = Add R2, 0\n"
     "%1 = AtomicOr{GlobalMemory} %0, 0, R3\n"
     "R1 = Copy %1\n"},
    {"AtomXor", "Atom R1, R2, R3 Op=7 Size=0",
     "%0 = Add R2, 0\n"
     "%1 = AtomicXor{GlobalMemory} %0, 0, R3\n"
     "R1 = Copy %1\n"},
    {"AtomExch", "Atom R1, R2, R3 Op=8 Size=0",
     "%0 = Add R2, 0\n"
     "%1 = AtomicSwap{GlobalMemory} %0, 0, R3\n"
     "R1 = Copy %1\n"},
    // The offset is signed: all bits set add -1.
    {"AtomNegativeOffset", "Atom R1, R2, R3 Offset=-1 Op=0 Size=0",
     "%0 = Add R2, -1\n"
     "%1 = AtomicAdd{GlobalMemory} %0, 0, R3\n"
     "R1 = Copy %1\n"},
    {"AtomExtended", "Atom R1, R2, R5 Offset=4 E=1 Op=0 Size=0",
     "%0 = Add R2, 4\n"
     "%1 = CompareLessU32 %0, 4\n"
     "%2 = ConditionalSelect %1, 1, 0\n"
     "%3 = Add R3, %2\n"
     "%4 = AtomicAdd{GlobalMemory} %0, %3, R5\n"
     "R1 = Copy %4\n"},
    // RZ as a 64-bit address has high word 0 and still carries.
    {"AtomExtendedRZ", "Atom R1, RZ, R5 Offset=4 E=1 Op=0 Size=0",
     "%0 = Add 0, 4\n"
     "%1 = CompareLessU32 %0, 4\n"
     "%2 = ConditionalSelect %1, 1, 0\n"
     "%3 = Add 0, %2\n"
     "%4 = AtomicAdd{GlobalMemory} %0, %3, R5\n"
     "R1 = Copy %4\n"},
    // Rejected atomics still write 0 to the destination.
    {"AtomU64", "Atom R1, R2, R3 Op=0 Size=2",
     "%0 = Add R2, 0\n"
     "R1 = Copy 0\n", "Invalid reduction type: U64."},
    {"AtomSize6", "Atom R1, R2, R3 Op=0 Size=6",
     "%0 = Add R2, 0\n"
     "R1 = Copy 0\n", "Invalid reduction type: 6."},
    {"AtomInc", "Atom R1, R2, R3 Op=3 Size=0",
     "%0 = Add R2, 0\n"
     "R1 = Copy 0\n", "Invalid atomic operation: Inc."},
    {"AtomSafeadd", "Atom R1, R2, R3 Op=10 Size=2",
     "%0 = Add R2, 0\n"
     "R1 = Copy 0\n", "Invalid atomic operation: Safeadd."},
    {"AtomOp9", "Atom R1, R2, R3 Op=9 Size=0",
     "%0 = Add R2, 0\n"
     "R1 = Copy 0\n", "Invalid atomic operation: 9."},
    // The reduction's offset is unsigned: all bits set add 1048575.
    {"RedAddExtended", "Red R2, R5 Offset=0xFFFFF E=1 Op=0 Size=0",
     "%0 = Add R2, 0xfffff\n"
     "%1 = CompareLessU32 %0, 0xfffff\n"
     "%2 = ConditionalSelect %1, 1, 0\n"
     "%3 = Add R3, %2\n"
     "%4 = AtomicAdd{GlobalMemory} %0, %3, R5\n"},
    {"RedMinS32", "Red R2, R5 Op=1 Size=1",
     "%0 = Add R2, 0\n"
     "%1 = AtomicMinS32{GlobalMemory} %0, 0, R5\n"},
    {"RedDec", "Red R2, R5 Op=4 Size=0",
     "%0 = Add R2, 0\n", "Invalid atomic operation: Dec."},
    // Shared atomics address words: the byte address / 4 plus the word offset.
    {"AtomsAdd", "Atoms R1, R2, R3 Offset=4 Op=0 Size=0",
     "%0 = ShiftRightU32 R2, 2\n"
     "%1 = Add %0, 4\n"
     "%2 = AtomicAdd{SharedMemory} 0, %1, R3\n"
     "R1 = Copy %2\n"},
    {"AtomsMaxS32", "Atoms R1, R2, R3 Offset=-1 Op=2 Size=1",
     "%0 = ShiftRightU32 R2, 2\n"
     "%1 = Add %0, -1\n"
     "%2 = AtomicMaxS32{SharedMemory} 0, %1, R3\n"
     "R1 = Copy %2\n"},
    {"AtomsExch", "Atoms R1, R2, R3 Op=8 Size=0",
     "%0 = ShiftRightU32 R2, 2\n"
     "%1 = Add %0, 0\n"
     "%2 = AtomicSwap{SharedMemory} 0, %1, R3\n"
     "R1 = Copy %2\n"},
    {"AtomsS64", "Atoms R1, R2, R3 Op=0 Size=3",
     "%0 = ShiftRightU32 R2, 2\n"
     "%1 = Add %0, 0\n"
     "R1 = Copy 0\n", "Invalid reduction type: S64."},
    {"AtomsInFragment", "Atoms R1, R2, R3 Op=0 Size=0", "",
     "Atoms instruction is not valid on \"Fragment\" stage.", ShaderStage::Fragment},
};
// Size picks signedness only for the minimum and maximum; AtomOr with Size=1 gives the same
// AtomicOr as Size=0 would. AtomSafeadd combines an unsupported operation with Size=2, which
// AtomU64 shows is refused by itself, yet only the operation is reported. Rejected forms still
// compute the address, and those with a destination write 0 to it, so later code reads a defined
// value. Red has no destination and writes no register. For AtomsAdd, R2 = 0x20 gives word 8, and
// Offset=4 makes it word 12, not byte 0x24.
INSTANTIATE_TEST_SUITE_P(Atomics, InstEmitMemoryTest, ::testing::ValuesIn(AtomicCases), CaseName);

// A slot above 17 names no constant buffer and fails the translation.
TEST(InstEmitMemory, LdcOfAnUnknownSlotFails) {
    // Unlike a refused size, which is logged and lets the translation go on, this error leaves
    // EmitOne as an exception, so there is no IR or message list to inspect.
    EXPECT_THROW(EmitOne("Ldc R1, R2 Slot=18 Size=4"), Common::IndexOutOfRangeException);
    // Slot 17 is the last one accepted. Checking it next to 18 fixes the limit from both sides;
    // what it emits is not looked at here.
    EXPECT_NO_THROW(EmitOne("Ldc R1, R2 Slot=17 Size=4"));
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
