/*
 * Checks the 14-bit opcode lookup from two sides. The built-in table is read through GetOp: slots
 * are shifted into words, and the answers are compared with the rows' encoding strings, with the
 * test assembler's view of them and with fixed counts. The rule for who wins a contested slot is
 * tried apart, on empty tables filled through InstTableTestAccess. The remaining tests compare
 * name strings, branch targets and word getters with known values. Row indexes and slot counts are
 * literals, so adding, removing or moving a row means updating them here.
 */
#include "Tarnvale.Graphics.Shader/Decoders/InstTable.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"
#include "support/Maxwell/MaxwellAssembler.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// Reaches the table's private build step, to try encodings the real rows
// never contain.
struct InstTableTestAccess {
    // Starts with no rows, so a test sees only the encodings it adds itself.
    static std::unique_ptr<InstTable> Empty() { return std::unique_ptr<InstTable>(new InstTable()); }
    static void Add(InstTable& table, const char* encoding, InstName name, InstEmitter emitter) {
        table.Add(encoding, name, emitter, InstProps::None);
    }
    // Takes a slot rather than an instruction word, so nothing is shifted. The reference points
    // into the table and must not outlive it.
    static const TableEntry& Entry(const InstTable& table, uint32_t slot) { return table.entries_[slot]; }
};

namespace {

namespace Asm = TestSupport::Maxwell;
namespace InstEmit = Instructions::InstEmit;

// Puts the slot in the opcode bits and leaves all lower bits clear. Slot 1 becomes a word with
// only bit 50 set.
uint64_t SlotWord(uint32_t slot) { return uint64_t{slot} << InstTable::OpcodeShift; }

// Slots whose opcode bits match a row's encoding, owned or not.
std::vector<uint32_t> MatchingSlots(const InstTableRow& row) {
    // Tries every slot against the pattern, so a row with n don't-cares yields 2^n slots in
    // ascending order. This is what a row claims, before any contest with other rows.
    std::vector<uint32_t> slots;
    for (uint32_t slot = 0; slot < InstTable::Size; slot++) {
        bool matches = true;
        for (int i = 0; i < 14 && matches; i++) {
            // The first character of an encoding is the highest opcode bit: i = 0 tests slot bit
            // 13, which is word bit 63, and i = 13 tests slot bit 0, word bit 50.
            const bool bit = ((slot >> (13 - i)) & 1u) != 0;
            matches = row.Encoding[i] == 'x' || (row.Encoding[i] == '1') == bit;
        }
        if (matches) {
            slots.push_back(slot);
        }
    }
    return slots;
}

// Props has to be part of the comparison, because the two CCTLT rows share an emitter and only
// Props tells them apart. Address and Word belong to the decoded instruction, not to the row, and
// are left out.
bool HoldsRow(const InstOp& op, const InstTableRow& row) {
    return op.Name == row.Name && op.Emitter == row.Emitter && op.Props == row.Props;
}

TEST(InstTable, RowsFollowTheOrderOfNames) {
    const auto rows = InstTable::Rows();
    // An assertion rather than an expectation, since the fixed indexes below, up to 293, would run
    // past a shorter list.
    ASSERT_EQ(rows.size(), 294u);
    for (size_t i = 1; i < rows.size(); i++) {
        // Equal neighbours are allowed because several rows can carry the same name, one for each
        // operand form.
        EXPECT_LE(static_cast<int>(rows[i - 1].Name), static_cast<int>(rows[i].Name)) << rows[i].FormName;
    }
    EXPECT_EQ(rows[0].Name, InstName::Al2p);
    EXPECT_EQ(rows[293].Name, InstName::Xmad);
    EXPECT_STREQ(rows[293].FormName, "XmadRc");
    // The two CCTLT rows share their emitter and differ in what they read.
    EXPECT_EQ(rows[23].Emitter, rows[24].Emitter);
    EXPECT_EQ(rows[23].Props, InstProps::None);
    EXPECT_EQ(rows[24].Props, InstProps::Rc);
}

TEST(InstTable, CensusOfSlots) {
    int filled = 0;
    // Keyed by emitter and Props together; the emitter alone would add the slots of both CCTLT
    // rows into one count.
    std::map<std::pair<InstEmitter, InstProps>, int> perRow;
    for (uint32_t slot = 0; slot < InstTable::Size; slot++) {
        const InstOp op = InstTable::GetOp(0, SlotWord(slot));
        if (op.Emitter != nullptr) {
            filled++;
            perRow[{op.Emitter, op.Props}]++;
        } else {
            EXPECT_EQ(op.Name, InstName::Invalid);
            EXPECT_EQ(op.Props, InstProps::None);
        }
    }
    // The two totals add up to 16384, which is 2^14, so each slot is counted once as filled or
    // empty.
    EXPECT_EQ(filled, 12262);
    EXPECT_EQ(InstTable::Size - filled, 4122);

    // Every row keeps all the slots its encoding claims, except SUATOM.CAS and
    // TXD, which lose some to more specific rows.
    for (const InstTableRow& row : InstTable::Rows()) {
        const int claimed = static_cast<int>(MatchingSlots(row).size());
        // A row that holds no slot gets a fresh zero from the map, so a row hidden completely by
        // others fails the comparison below instead of being passed over.
        const int kept = perRow[{row.Emitter, row.Props}];
        if (row.Emitter == &InstEmit::SuatomCas) {
            EXPECT_EQ(claimed, 64);
            EXPECT_EQ(kept, 22);
        } else if (row.Emitter == &InstEmit::Txd) {
            EXPECT_EQ(claimed, 32);
            EXPECT_EQ(kept, 16);
        } else {
            EXPECT_EQ(kept, claimed) << row.FormName;
        }
    }
}

TEST(InstTable, SuatomCasLosesSlotsToMoreSpecificRows) {
    const InstTableRow& suatomCas = Asm::FindRow("SuatomCas");
    std::map<std::string, int> holders;
    for (uint32_t slot : MatchingSlots(suatomCas)) {
        const InstOp op = InstTable::GetOp(0, SlotWord(slot));
        std::string holder = ToString(op.Name);
        // Both CCTLT rows give the same name, so Props is added to count them separately.
        if (op.Name == InstName::Cctlt) {
            holder += op.Props == InstProps::Rc ? "/Rc" : "/None";
        }
        holders[holder]++;
    }
    const std::map<std::string, int> expected = {
        {"SuatomCas", 22}, {"Suatom", 16}, {"SuatomB2", 16}, {"Out", 2},        {"SuatomCasB", 2},
        {"Red", 2},        {"Cctlt/None", 2}, {"Cctlt/Rc", 2},
    };
    // Comparing whole maps also catches a holder that is not expected at all. The expected counts
    // add up to the 64 slots the pattern claims: 22 + 16 + 16 and five times 2.
    EXPECT_EQ(holders, expected);
    const InstOp out = InstTable::GetOp(0, Asm::Encode("OutC"));
    EXPECT_EQ(out.Emitter, &InstEmit::OutC);

    // Bits 56, 55, 54 = 0, 1, 0 under the SUATOM.CAS pattern: SUATOM.
    const uint64_t word = (uint64_t{0b1110101} << 57) | (uint64_t{0b010} << 54);
    // Bits 50-53 stay clear, so the slot looked up is 0b11101010100000.
    EXPECT_EQ(InstTable::GetOp(0, word).Name, InstName::Suatom);
}

TEST(InstTable, TxdWithBit54DecodesAsTxdB) {
    const uint64_t txd = Asm::Encode("Txd");
    const uint64_t bit54 = uint64_t{1} << 54;
    // Bit 54 is cleared and set explicitly, so the result does not depend on which value the
    // assembler chose for it. It is slot bit 4, and setting it moves the word into a slot held by
    // the more specific row.
    EXPECT_EQ(InstTable::GetOp(0, txd & ~bit54).Name, InstName::Txd);
    EXPECT_EQ(InstTable::GetOp(0, txd | bit54).Name, InstName::TxdB);
    EXPECT_EQ(InstTable::GetOp(0, txd | bit54).Props, Asm::FindRow("TxdB").Props);
}

TEST(InstTable, EveryRowEncodesToAWordThatDecodesBackToIt) {
    for (const InstTableRow& row : InstTable::Rows()) {
        // The assembler has to pick a slot the row really owns. For SUATOM.CAS, 42 of the 64
        // matching slots belong to other rows, and a word from one of those would not decode back.
        const uint64_t word = Asm::Encode(row);
        const InstOp op = InstTable::GetOp(0x48, word);
        EXPECT_TRUE(HoldsRow(op, row)) << row.FormName << " decoded as " << ToString(op.Name);
        EXPECT_EQ(op.Address, 0x48u);
        EXPECT_EQ(op.Word, word);
    }
}

// The assembler derives slot ownership from the rows by itself; the two
// readings must agree on all 16384 slots.
TEST(InstTable, AgreesWithTheAssemblersReadingOfTheRows) {
    for (uint32_t slot = 0; slot < InstTable::Size; slot++) {
        // All 50 bits below the opcode are set here, while the census leaves them clear, so
        // between them the two tests show that operand bits at either extreme do not change the
        // entry found.
        const InstOp op = InstTable::GetOp(0, SlotWord(slot) | 0x3FFFFFFFFFFFFull);
        const InstTableRow* owner = Asm::SlotOwner(slot);
        if (owner == nullptr) {
            EXPECT_EQ(op.Emitter, nullptr) << "slot " << slot;
        } else {
            EXPECT_TRUE(HoldsRow(op, *owner)) << "slot " << slot << " should be " << owner->FormName;
        }
    }
}

TEST(InstTable, WordsWithoutEntry) {
    const InstOp zero = InstTable::GetOp(0x10, 0);
    EXPECT_EQ(zero.Name, InstName::Invalid);
    EXPECT_EQ(zero.Emitter, nullptr);
    EXPECT_EQ(zero.Props, InstProps::None);
    // The address is filled in even when nothing decodes, so a caller can still tell where the
    // unknown word was.
    EXPECT_EQ(zero.Address, 0x10u);
    // The top slot is empty too: the index never leaves the table.
    EXPECT_EQ(InstTable::GetOp(0, ~uint64_t{0}).Name, InstName::Invalid);
}

TEST(InstTable, LowBitsOfAnEncodingDoNotDecode) {
    // The first CCTLT encoding fixes bits 36-48 clear, but decoding reads
    // only bits 50-63.
    const uint64_t cctlt = Asm::Encode("#23");
    // The values fill the 13 bits 36-48 with none, all and a mixture of ones. All three must give
    // the row without Rc.
    for (uint64_t bits : {uint64_t{0}, uint64_t{0x1FFF}, uint64_t{0x1234}}) {
        const InstOp op = InstTable::GetOp(0, cctlt | (bits << 36));
        EXPECT_EQ(op.Name, InstName::Cctlt);
        EXPECT_EQ(op.Props, InstProps::None);
    }
    const uint64_t tld4b = Asm::Encode("Tld4B");
    EXPECT_EQ(InstTable::GetOp(0, tld4b | (uint64_t{1} << 40)).Name, InstName::Tld4B);
}

TEST(InstTable, AddKeepsTheMoreSpecificAndOnATieTheFirstEncoding) {
    auto table = InstTableTestAccess::Empty();
    // Both claim slot 0b10000000000000 with one don't-care each.
    InstTableTestAccess::Add(*table, "1000000000000x", InstName::Bra, &InstEmit::Bra);
    InstTableTestAccess::Add(*table, "100000000000x0", InstName::Exit, &InstEmit::Exit);
    // Bra claims slots 0x2000 and 0x2001, Exit claims 0x2000 and 0x2002. They meet at 0x2000 with
    // one don't-care each, so the earlier Bra stays, and Exit still gets the slot it does not
    // share.
    EXPECT_EQ(InstTableTestAccess::Entry(*table, 0b10000000000000).Name, InstName::Bra);
    EXPECT_EQ(InstTableTestAccess::Entry(*table, 0b10000000000001).Name, InstName::Bra);
    EXPECT_EQ(InstTableTestAccess::Entry(*table, 0b10000000000010).Name, InstName::Exit);
    EXPECT_EQ(InstTableTestAccess::Entry(*table, 0b10000000000010).DontCareBits, 1);

    // A less specific encoding added later fills only the empty slots...
    InstTableTestAccess::Add(*table, "10000000000xxx", InstName::Ret, &InstEmit::Ret);
    // Ret claims 0x2000 to 0x2007 with three don't-cares. The first three slots are held with one,
    // so Ret gets only 0x2003 to 0x2007.
    EXPECT_EQ(InstTableTestAccess::Entry(*table, 0b10000000000001).Name, InstName::Bra);
    EXPECT_EQ(InstTableTestAccess::Entry(*table, 0b10000000000111).Name, InstName::Ret);
    EXPECT_EQ(InstTableTestAccess::Entry(*table, 0b10000000000111).DontCareBits, 3);
    // ...and a more specific one wins whatever the order.
    InstTableTestAccess::Add(*table, "10000000000001", InstName::Kil, &InstEmit::Kil);
    // Kil has no don't-cares and names slot 0x2001 alone, so it replaces Bra there although Bra
    // came first.
    EXPECT_EQ(InstTableTestAccess::Entry(*table, 0b10000000000001).Name, InstName::Kil);
    EXPECT_EQ(InstTableTestAccess::Entry(*table, 0b10000000000001).DontCareBits, 0);
    // Characters other than '1' and 'x' are clear bits; characters past the
    // fourteenth are not read.
    InstTableTestAccess::Add(*table, "01000000000000 and more", InstName::Nop, &InstEmit::Nop);
    InstTableTestAccess::Add(*table, "0-100000000000", InstName::Sync, &InstEmit::Sync);
    EXPECT_EQ(InstTableTestAccess::Entry(*table, 0b01000000000000).Name, InstName::Nop);
    // The dash stands for slot bit 12 and reads as clear; the '1' after it is bit 11, which gives
    // slot 0x800.
    EXPECT_EQ(InstTableTestAccess::Entry(*table, 0b00100000000000).Name, InstName::Sync);
}

TEST(InstTable, AddRefusesShortOrMissingEncodings) {
    auto table = InstTableTestAccess::Empty();
    // One character short of fourteen. The empty and null encodings below must end in the same
    // exception, not in a read past the string.
    EXPECT_THROW(InstTableTestAccess::Add(*table, "1000000000000", InstName::Bra, &InstEmit::Bra),
                 Common::ArgumentOutOfRangeException);
    EXPECT_THROW(InstTableTestAccess::Add(*table, "", InstName::Bra, &InstEmit::Bra),
                 Common::ArgumentOutOfRangeException);
    EXPECT_THROW(InstTableTestAccess::Add(*table, nullptr, InstName::Bra, &InstEmit::Bra),
                 Common::ArgumentOutOfRangeException);
    // A refused encoding must leave no trace, so the whole table is searched for entries written
    // before the exception.
    for (uint32_t slot = 0; slot < InstTable::Size; slot++) {
        ASSERT_EQ(InstTableTestAccess::Entry(*table, slot).Emitter, nullptr);
    }
}

TEST(InstName, Names) {
    EXPECT_EQ(ToString(InstName::Invalid), "Invalid");
    EXPECT_EQ(ToString(InstName::Al2p), "Al2p");
    EXPECT_EQ(ToString(InstName::Shf_2), "Shf_2");
    EXPECT_EQ(ToString(InstName::Shfl), "Shfl");
    EXPECT_EQ(ToString(InstName::Xmad), "Xmad");
    // Values without a name come back as their decimal number, which keeps messages about them
    // readable.
    EXPECT_EQ(ToString(static_cast<InstName>(181)), "181");
    EXPECT_EQ(ToString(static_cast<InstName>(255)), "255");
}

// One branch: Target is Address + 8 + the signed offset, taken modulo 2^64.
struct AbsoluteAddressCase {
    uint64_t Address;
    // The raw 24-bit pattern, not a signed number: 0xFFFFF8 means -8.
    uint32_t Offset; // bits 20-43
    uint64_t Target;
};

// GoogleTest finds this overload through the type's namespace and uses it to describe a failing
// case in hexadecimal.
void PrintTo(const AbsoluteAddressCase& c, std::ostream* out) {
    *out << std::hex << "0x" << c.Address << " + 8 + offset 0x" << c.Offset << " -> 0x" << c.Target;
}

class GetAbsoluteAddress : public testing::TestWithParam<AbsoluteAddressCase> {};

TEST_P(GetAbsoluteAddress, IsTheNextAddressPlusTheSignedOffset) {
    const AbsoluteAddressCase& c = GetParam();
    // Setting the eight bits just above the offset shows that the field ends at bit 43 and takes
    // its sign from there. If they leaked in, even the case with offset 0 would miss its target.
    const uint64_t word = Asm::Encode("Bra", {{"[20..43]", c.Offset}}) | (uint64_t{0xFF} << 44);
    InstOp op = InstTable::GetOp(c.Address, word);
    EXPECT_EQ(op.GetAbsoluteAddress(), c.Target);
}

// 0x7FFFFF and 0x800000 lie on either side of the sign change. In the last case 0x08 + 8 - 0x20 is
// -0x10, which as an unsigned address is 0xFFFFFFFFFFFFFFF0.
INSTANTIATE_TEST_SUITE_P(
    InstOp, GetAbsoluteAddress,
    testing::Values(AbsoluteAddressCase{0x28, 0xFFFFF8, 0x28},          // -8: the branch itself
                    AbsoluteAddressCase{0x28, 0x000000, 0x30},          // the next word
                    AbsoluteAddressCase{0x28, 0xFFFFE0, 0x10},          // backwards
                    AbsoluteAddressCase{0x08, 0x7FFFFF, 0x80000F},      // largest forward offset
                    AbsoluteAddressCase{0x800008, 0x800000, 0x10},      // largest backward offset
                    AbsoluteAddressCase{0x08, 0xFFFFE0, 0xFFFFFFFFFFFFFFF0})); // wraps below 0

TEST(InstWord, CommonFieldsReadWhatTheAssemblerWrites) {
    const uint64_t word = Asm::Encode("FfmaR", {{"Dest", 0x12}, {"SrcA", 0x34}, {"SrcB", 0x56}, {"SrcC", 0x78},
                                                 {"Pred", 5}, {"PredInv", 1}});
    const InstFfmaR ffma(word);
    EXPECT_EQ(ffma.Dest(), 0x12);
    // The condition code lies in the low bits that Dest also uses, so both getters return the same
    // 0x12. Which one has a meaning depends on the instruction.
    EXPECT_EQ(ffma.ConditionCode(), 0x12);
    EXPECT_EQ(ffma.SrcA(), 0x34);
    EXPECT_EQ(ffma.SrcB(), 0x56);
    EXPECT_EQ(ffma.SrcC(), 0x78);
    EXPECT_EQ(ffma.Pred(), 5);
    EXPECT_TRUE(ffma.PredInv());

    const InstIaddI iadd(Asm::Encode("IaddI", {{"Imm20", 0x80001}}));
    EXPECT_EQ(iadd.Imm20(), 0x80001); // raw: bit 19 comes from word bit 56
    EXPECT_TRUE(iadd.Bit<56>());
    // With no guard given the assembler writes predicate 7, not inverted.
    EXPECT_EQ(iadd.Pred(), 7);
    EXPECT_FALSE(iadd.PredInv());

    const InstIadd32i iadd32(Asm::Encode("Iadd32i", {{"Imm32", -2}}));
    // The 32-bit immediate is returned signed, unlike Imm20 above, which stays a raw pattern.
    EXPECT_EQ(iadd32.Imm32(), -2);

    // Both fields are filled to the top, 5 bits of slot and 14 bits of offset, so a getter that is
    // too narrow would lose a bit.
    const InstFaddC fadd(Asm::Encode("FaddC", {{"CbufSlot", 31}, {"CbufOffset", 0x3FFF}}));
    EXPECT_EQ(fadd.CbufSlot(), 31);
    EXPECT_EQ(fadd.CbufOffset(), 0x3FFF);
    EXPECT_EQ(fadd.SrcB(), 0xFF); // shares bits 20-27 with the offset
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Decoders
