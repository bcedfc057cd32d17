// The test assembler is what every decoder and emitter fixture is written
// with, so its encodings are checked here against the opcode table and the
// word getters.

#include "support/Maxwell/MaxwellAssembler.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstTable.h"
#include "support/Maxwell/GraphicsHeader.h"

namespace Tarnvale::Graphics::Shader::Decoders {
namespace {

namespace Asm = TestSupport::Maxwell;

// Takes the word first, the reverse of GetOp. The default address 8 is where the first instruction
// of a program lands, after the scheduling word at 0.
InstOp Decode(uint64_t word, uint64_t address = 8) { return InstTable::GetOp(address, word); }

TEST(MaxwellAssembler, InsertsSchedulingWordsAndBindsLabels) {
    const Asm::Program program = Asm::Assemble(R"(
        start:
            MovI R0, 1
            MovI R1, 2
            MovI R2, 3
        fourth:               ; lands after the scheduling word at 0x20
            MovI R3, 4
            Exit
        end:
    )");
    // One scheduling word precedes each group of up to three instructions, so five instructions
    // take seven words, with scheduling words at indexes 0 and 4.
    ASSERT_EQ(program.Words.size(), 7u);
    EXPECT_EQ(program.Words[0], Asm::SchedulingWord);
    EXPECT_EQ(program.Words[4], Asm::SchedulingWord);
    EXPECT_EQ(program.InstructionAddresses, (std::vector<uint64_t>{0x08, 0x10, 0x18, 0x28, 0x30}));
    EXPECT_EQ(program.Address("start"), 0x08u);
    EXPECT_EQ(program.Address("fourth"), 0x28u);
    // A label with nothing after it gets the address just past the last word: 7 * 8 = 0x38.
    EXPECT_EQ(program.Address("end"), 0x38u);
    EXPECT_EQ(Decode(program.Words[6]).Name, InstName::Exit);
    EXPECT_EQ(program.Bytes().size(), 56u);
    EXPECT_EQ(program.Bytes()[0], 0xE0); // little-endian
    EXPECT_THROW(program.Address("nowhere"), std::invalid_argument);
}

TEST(MaxwellAssembler, BranchTargetsAreLabelsOrAddresses) {
    const Asm::Program program = Asm::Assemble(R"(
        top:
            Ssy join
            @P0 Bra top
            @!P1 Bra join
            Bra 0x100
        join:
            Sync
    )");
    // The word at index i sits at address i * 8, and index 4 is a scheduling word, so the fourth
    // instruction is Words[5] at 0x28. Targets are stored relative to the next address, so each
    // word must be decoded with the address it was assembled for.
    const InstOp ssy = Decode(program.Words[1], 0x08);
    const InstOp back = Decode(program.Words[2], 0x10);
    const InstOp forward = Decode(program.Words[3], 0x18);
    const InstOp absolute = Decode(program.Words[5], 0x28);
    EXPECT_EQ(ssy.Name, InstName::Ssy);
    // The label is defined after its use, so the assembler must know the address of every label
    // before it can encode this offset.
    EXPECT_EQ(ssy.GetAbsoluteAddress(), program.Address("join"));
    EXPECT_EQ(back.GetAbsoluteAddress(), 0x08u);
    EXPECT_EQ(forward.GetAbsoluteAddress(), 0x30u);
    EXPECT_EQ(absolute.GetAbsoluteAddress(), 0x100u);

    const InstBra guarded(program.Words[2]);
    EXPECT_EQ(guarded.Pred(), 0);
    EXPECT_FALSE(guarded.PredInv());
    EXPECT_EQ(guarded.ConditionCode(), 15); // always, by default
    const InstBra negated(program.Words[3]);
    EXPECT_EQ(negated.Pred(), 1);
    EXPECT_TRUE(negated.PredInv());
    const InstBra unguarded(program.Words[5]);
    // An instruction without a guard carries predicate 7, so it differs from one guarded by P0,
    // whose field is 0.
    EXPECT_EQ(unguarded.Pred(), 7);
}

TEST(MaxwellAssembler, PositionalOperandsFollowTheForm) {
    const InstFfmaR ffma(Asm::AssembleInstruction("FfmaR R1, R2, R3, R4"));
    EXPECT_EQ(ffma.Dest(), 1);
    EXPECT_EQ(ffma.SrcA(), 2);
    EXPECT_EQ(ffma.SrcB(), 3);
    EXPECT_EQ(ffma.SrcC(), 4);

    const InstFfmaRc ffmaRc(Asm::AssembleInstruction("FfmaRc R1, R2, R3, c[1][0x8]"));
    // In this form the third operand goes to SrcC, because the constant buffer takes the place of
    // SrcB. Byte offset 0x8 is stored as 2, since the field counts 4-byte units.
    EXPECT_EQ(ffmaRc.SrcC(), 3);
    EXPECT_EQ(ffmaRc.CbufSlot(), 1);
    EXPECT_EQ(ffmaRc.CbufOffset(), 2);

    const InstIaddI iadd(Asm::AssembleInstruction("IaddI RZ, R2, -4"));
    EXPECT_EQ(iadd.Dest(), 255);
    // Negative numbers are stored in two's complement over 20 bits: 0x100000 - 4 = 0xFFFFC.
    EXPECT_EQ(iadd.Imm20(), 0xFFFFC);

    const InstFaddI fadd(Asm::AssembleInstruction("FaddI R0, R1, 1.5"));
    // The immediate holds the top 20 bits of the float, so shifting it left by 12 gives back 1.5.
    // This works only for values whose low 12 bits are zero.
    EXPECT_EQ(static_cast<uint32_t>(fadd.Imm20()) << 12, 0x3FC00000u);
    const InstFaddI negative(Asm::AssembleInstruction("FaddI R0, R1, -2.0"));
    EXPECT_EQ(static_cast<uint32_t>(negative.Imm20()) << 12, 0xC0000000u);

    const InstDaddI dadd(Asm::AssembleInstruction("DaddI R0, R2, 1.5"));
    // The form decides the precision: the same text 1.5 becomes the top 20 bits of a double here
    // and of a float in FaddI.
    EXPECT_EQ(static_cast<uint32_t>(dadd.Imm20()) << 12, 0x3FF80000u); // high word of 1.5

    // The form name is written in lower case to show that its case does not matter. Byte offset
    // 0x40 is stored as 0x40 / 4 = 0x10.
    const InstFmulC fmul(Asm::AssembleInstruction("fmulc R0, R1, c[2][0x40]"));
    EXPECT_EQ(fmul.CbufSlot(), 2);
    EXPECT_EQ(fmul.CbufOffset(), 0x10);

    const InstMov32i mov(Asm::AssembleInstruction("Mov32i R5, 0x12345678"));
    EXPECT_EQ(mov.Dest(), 5);
    EXPECT_EQ(mov.Imm32(), 0x12345678);
    const InstFadd32i fadd32(Asm::AssembleInstruction("Fadd32i R5, R6, 0.1"));
    // A full 32-bit immediate has room for the whole float, so 0.1 is rounded to the nearest float
    // instead of being refused as 1.1 is for FaddI.
    EXPECT_EQ(static_cast<uint32_t>(fadd32.Imm32()), 0x3DCCCCCDu);

    // Predicate destinations by kind, and a negated source predicate.
    const uint64_t isetp = Asm::AssembleInstruction("IsetpR P0, PT, R1, R2, !P3");
    const InstIsetpR isetpR(isetp);
    EXPECT_EQ((isetpR.Bits<3, 3>()), 0u);  // DestPred
    // PT is predicate 7, here as a destination.
    EXPECT_EQ((isetpR.Bits<0, 3>()), 7u);  // DestPredInv
    EXPECT_EQ(isetpR.SrcA(), 1);
    EXPECT_EQ(isetpR.SrcB(), 2);
    EXPECT_EQ((isetpR.Bits<39, 3>()), 3u); // SrcPred
    EXPECT_TRUE(isetpR.Bit<42>());       // SrcPredInv
    const InstLopR lop(Asm::AssembleInstruction("LopR R0, P2, R1, R2"));
    // The predicate destination has its own place in each form: bits 48-50 here, bits 51-53 in
    // Tex.
    EXPECT_EQ((lop.Bits<48, 3>()), 2u);
    const InstTex tex(Asm::AssembleInstruction("Tex R0, P5, R1, R2"));
    EXPECT_EQ((tex.Bits<51, 3>()), 5u);

    // Assembled for address 0x18, so the stored offset is 0x40 - 0x20 = 0x20. Decoding with
    // another address would move the target.
    const uint64_t brx = Asm::AssembleInstruction("Brx R4, 0x40", 0x18);
    EXPECT_EQ(InstBrx(brx).SrcA(), 4);
    EXPECT_EQ(Decode(brx, 0x18).GetAbsoluteAddress(), 0x40u);
}

TEST(MaxwellAssembler, NamedFieldsAndRawBits) {
    // Raw bit ranges include both ends, so [45..46] is two bits wide and 3 fills it.
    const InstFaddR fadd(Asm::AssembleInstruction("FaddR R1, R2, R3 [48]=1 [45..46]=3"));
    EXPECT_TRUE(fadd.Bit<48>());
    EXPECT_EQ((fadd.Bits<45, 2>()), 3u);
    EXPECT_EQ(fadd.Dest(), 1);

    // Written with named fields alone, which take registers as well as numbers; RZ becomes 255
    // here too.
    const InstAld ald(Asm::AssembleInstruction("Ald Dest=R4 SrcA=RZ Imm11=0x84 Size=3 O=1 SrcC=R7"));
    EXPECT_EQ(ald.Dest(), 4);
    EXPECT_EQ(ald.SrcA(), 255);
    EXPECT_EQ((ald.Bits<20, 11>()), 0x84u);
    EXPECT_EQ((ald.Bits<47, 2>()), 3u);
    EXPECT_TRUE(ald.Bit<32>());
    EXPECT_EQ(ald.SrcC(), 7);

    // An explicit ConditionCode replaces the default of 15, and it can be combined with a guard.
    const InstExit exit(Asm::AssembleInstruction("@!P4 Exit ConditionCode=2"));
    EXPECT_EQ(exit.ConditionCode(), 2);
    EXPECT_EQ(exit.Pred(), 4);
    EXPECT_TRUE(exit.PredInv());

    // The exclamation mark sets PredInv along with Pred. A named Offset is stored as given and not
    // turned from a target into a distance, so -8 at 0x28 leads back to 0x28.
    const InstBra bra(Asm::AssembleInstruction("Bra Pred=!P2 Offset=-8", 0x28));
    EXPECT_EQ(bra.Pred(), 2);
    EXPECT_TRUE(bra.PredInv());
    EXPECT_EQ(Decode(bra.RawOpCode, 0x28).GetAbsoluteAddress(), 0x28u);

    EXPECT_EQ(Asm::AssembleInstruction(".word 0xFFFFFFFFFFFFFFFF"), ~uint64_t{0});
    // Two rows are called Cctlt and the plain name picks the first. The second can be reached by
    // its row number, as in the next check.
    EXPECT_EQ(Asm::AssembleInstruction("Cctlt"), Asm::Encode("#23"));
    EXPECT_EQ(Decode(Asm::AssembleInstruction("#24 R3")).Props, InstProps::Rc);
}

TEST(MaxwellAssembler, RefusesMalformedInput) {
    // Each line breaks one rule. 0x100000 needs 21 bits, 1.1 as a float has ones in the 12 bits
    // the immediate drops, and row numbers end at 293.
    const char* bad[] = {
        "Frobnicate R1",                 // no such form
        "FaddR R1, R2",                  // too few operands
        "FaddR R1, R2, 5",               // a number where a register belongs
        "IaddI R1, R2, 0x100000",        // does not fit 20 bits
        "FaddI R0, R1, 1.1",             // too many significant bits
        "MovI R0, 1 Dest=2",             // two values for the same bits
        "Bra nowhere",                   // no such label
        "FaddR R1, R2, R3 Lut=1",        // no such field
        "@Q1 Exit",                      // bad guard
        "MovC R0, c[1][0x3]",            // offset not a multiple of 4
        "#294",                          // no such row
    };
    for (const char* line : bad) {
        EXPECT_THROW(Asm::Assemble(line), std::invalid_argument) << line;
    }
    // The message itself is checked here, so the exception is caught by hand, and FAIL covers the
    // case where none is thrown. Lines are counted from 1.
    try {
        Asm::Assemble("Exit\nFaddR R1, R2\n");
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()), "line 2: FaddR takes 3 operands (Dest, SrcA, SrcB), not 2");
    }
    EXPECT_THROW(Asm::Assemble("a: Exit\na: Exit"), std::invalid_argument);
}

TEST(GraphicsHeader, PutsEachOptionInItsField) {
    Asm::GraphicsHeaderOptions options;
    options.Stage = ShaderStage::TessellationEvaluation;
    options.KillsPixels = true;
    options.StreamOutMask = 0xA;
    options.ShaderLocalMemoryCrsSize = 64;
    options.OutputTopology = 7;
    options.MaxOutputVertexCount = 0xFFF;
    options.ImapTypes[5] = 0xE4;
    options.OmapTarget = 0x8F;
    options.OmapDepth = true;
    const auto words = Asm::BuildGraphicsHeader(options);
    // The sum is 1 + (3 << 5) + (3 << 10) + (1 << 15) + (0xA << 28).
    EXPECT_EQ(words[0], 0xA0008C61u); // type 1, version 3, stage 3, kills pixels, stream mask
    EXPECT_EQ(words[3], 0x07000040u);
    EXPECT_EQ(words[4], 0x00000FFFu);
    EXPECT_EQ(words[7], 0x0000E400u); // attribute 5 is byte 1 of word 7
    EXPECT_EQ(words[18], 0x8Fu);
    EXPECT_EQ(words[19], 0x2u);

    // One more than the 12-bit field can hold. It must be refused, since cutting it to 12 bits
    // would give a count of 0.
    options.MaxOutputVertexCount = 0x1000;
    EXPECT_THROW(Asm::BuildGraphicsHeader(options), std::invalid_argument);

    const Asm::Program program = Asm::Assemble("Exit");
    const std::vector<uint8_t> bytes = Asm::GraphicsShaderBytes(Asm::GraphicsHeaderOptions{}, program);
    // The header is 20 words of 4 bytes; the program is one scheduling word and Exit, 8 bytes
    // each.
    ASSERT_EQ(bytes.size(), 80u + 16u);
    EXPECT_EQ(bytes[0], 0x61); // vertex by default
    EXPECT_EQ(bytes[1], 0x04);
    EXPECT_EQ(bytes[80], 0xE0); // the scheduling word follows the header
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Decoders
