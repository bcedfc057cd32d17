#pragma once
// A small Maxwell assembler for test fixtures.
//
// It encodes instruction words from the rows of the opcode table and from its
// own table of field positions (not from the translator's word getters), so a
// test that assembles a word and decodes it checks the decoder against an
// independent reading of the encoding.
//
// Text form, one instruction per line:
//
//     loop:                              a label: the address of the next instruction
//     @!P0 IaddI R1, R2, -4              guard, form, positional operands
//          FaddR R1, R2, R3 NegA=1       positional operands, then named fields
//          IsetpR P0, PT, R1, R2, PT Cmp=3
//          Bra loop                      a label operand becomes the branch offset
//          MovC R0, c[1][0x10]           constant buffer slot 1, byte offset 0x10
//          Exit
//          .word 0x123456789abcdef0      a raw word
//
// - The form is the emitter name of a table row (FaddR, Iadd32i, Bra, ...,
//   case-insensitive), or #N for row N of the table (the second CCTLT row is
//   #24).
// - Positional operands are comma- or space-separated and follow from the
//   row's properties: destinations first (Dest, Dest2, DestPred, DestPredInv),
//   then SrcA, the B operand of the form (register SrcB; Imm20 for I forms;
//   c[slot][byte offset] for C forms; register SrcC and then c[..][..] for RC
//   forms; Imm32 for 32I forms), Rb2, SrcC, SrcPred, and the branch target.
//   Give all of them or none.
// - Named fields are Name=value: the common fields (Dest, ConditionCode, SrcA,
//   Pred, PredInv, SrcB, Imm20, Imm32, CbufOffset, CbufSlot, SrcC, Offset,
//   Dest2, Rb2, SrcPred, SrcPredInv, DestPred, DestPredInv), the fields a form
//   registers in MaxwellFormFields.cpp, and raw bits [48]=1 or [20..43]=0x10.
// - Values: R5, RZ, P3, PT, !P3 (also sets the field's invert bit), integers
//   (decimal or 0x hex, negative ones in two's complement), floating-point
//   literals for immediates (1.5, -2.0), c[slot][byte offset], labels.
// - Without a guard the instruction runs always (Pred = PT); flow-control
//   forms without condition code get 15 (always).
// - Every word at a byte address that is a multiple of 32 is a scheduling
//   word; the assembler inserts them.
//
// Malformed input throws std::invalid_argument naming the line.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tarnvale::Graphics::Shader::Decoders {
struct InstTableRow;
} // namespace Tarnvale::Graphics::Shader::Decoders

namespace TestSupport::Maxwell {

// The word the assembler puts at every byte address that is a multiple of 32.
inline constexpr uint64_t SchedulingWord = 0x001F8000FC0007E0ull;

struct Program {
    // Code words from address 0, scheduling words included.
    std::vector<uint64_t> Words;
    // Byte address of every label.
    std::map<std::string, uint64_t, std::less<>> Labels;
    // Byte address of every instruction (and .word), in source order.
    std::vector<uint64_t> InstructionAddresses;

    // Byte address of a label; throws std::invalid_argument when there is none.
    uint64_t Address(std::string_view label) const;
    // Size of the code in bytes.
    uint64_t SizeInBytes() const { return Words.size() * 8; }
    // The code as little-endian bytes.
    std::vector<uint8_t> Bytes() const;
};

// Assembles a program starting at byte address 0.
Program Assemble(std::string_view source);

// Encodes a single instruction of the text form at a byte address (used for
// branch offsets given as numbers; labels are not available here).
uint64_t AssembleInstruction(std::string_view line, uint64_t address = 8);

// Encodes one word of a table row with named field values (as in the text
// form, but with numbers only). The opcode bits select a slot that the row
// owns; the guard defaults to PT.
using FieldValues = std::vector<std::pair<std::string, int64_t>>;
uint64_t Encode(const Tarnvale::Graphics::Shader::Decoders::InstTableRow& row, const FieldValues& fields = {});
// The same by form name (FaddR) or row reference (#24).
uint64_t Encode(std::string_view form, const FieldValues& fields = {});

// The row a form name (case-insensitive) or #N names; throws
// std::invalid_argument when there is none.
const Tarnvale::Graphics::Shader::Decoders::InstTableRow& FindRow(std::string_view form);

// Opcode-table slots (word bits 50-63) that a row owns: matched by its
// encoding and not taken by a more specific row, or by an equally specific
// row that comes first. Derived from the rows alone.
const std::vector<uint32_t>& OwnedSlots(const Tarnvale::Graphics::Shader::Decoders::InstTableRow& row);
// The row that owns a slot, or null for an empty slot.
const Tarnvale::Graphics::Shader::Decoders::InstTableRow* SlotOwner(uint32_t slot);

} // namespace TestSupport::Maxwell
