// Bitfields, bit counts, shifts and integer minimum/maximum run end to end:
// BFE and BFI at the limits of their fields, FLO and POPC (of 0 too), SHF,
// SHL and SHR by 0, 31, 32 and beyond, and IMNMX signed and unsigned. The
// expected words come from the bit-by-bit references below.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "ResultProgram.h"

namespace TestSupport::Vulkan {
namespace {

using namespace ResultWords;

std::string R(int reg) { return "R" + std::to_string(reg); }

uint32_t Reverse(uint32_t value) {
    uint32_t result = 0;
    for (uint32_t i = 0; i < 32; ++i) {
        result |= ((value >> i) & 1u) << (31 - i);
    }
    return result;
}

// BFE with a descriptor of start position (bits 0-7) and width (bits 8-15):
// the field's bits as far as the word reaches, the rest 0 or, when signed,
// copies of the last bit read (bit 31 when the field runs past it). A width
// of 0 gives 0.
uint32_t Bfe(uint32_t a, uint32_t descriptor, bool isSigned) {
    const uint32_t position = descriptor & 0xFFu;
    const uint32_t width = (descriptor >> 8) & 0xFFu;
    if (width == 0) {
        return 0;
    }
    const uint32_t fill = isSigned ? (a >> std::min(position + width - 1, 31u)) & 1u : 0u;
    uint32_t result = 0;
    for (uint32_t i = 0; i < 32; ++i) {
        const uint32_t bit = i < width && position + i <= 31 ? (a >> (position + i)) & 1u : fill;
        result |= bit << i;
    }
    return result;
}

// BFI: the low bits of A replace the field of C, as far as the word reaches.
uint32_t Bfi(uint32_t a, uint32_t descriptor, uint32_t c) {
    const uint32_t position = descriptor & 0xFFu;
    const uint32_t width = (descriptor >> 8) & 0xFFu;
    uint32_t result = c;
    for (uint32_t i = 0; i < width && position + i <= 31; ++i) {
        const uint32_t bit = 1u << (position + i);
        result = ((a >> i) & 1u) != 0 ? result | bit : result & ~bit;
    }
    return result;
}

// FLO: the position of the highest set bit, of the highest bit that differs
// from the sign when signed; all ones when there is none. With the shift
// amount, its distance from bit 31.
uint32_t Flo(uint32_t b, bool isSigned) {
    const uint32_t value = isSigned && (b >> 31) != 0 ? ~b : b;
    return value == 0 ? 0xFFFFFFFFu : 31u - static_cast<uint32_t>(std::countl_zero(value));
}

uint32_t FloShift(uint32_t b, bool isSigned = false) {
    const uint32_t value = isSigned && (b >> 31) != 0 ? ~b : b;
    return value == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(std::countl_zero(value));
}

// SHF: the 64-bit pair C:A shifted; left gives the high word, right the low
// word. 32-bit forms (MaxShift 0, 1) mask the amount to 31 with M and give 0
// from 32 on without it; 64-bit forms (2 unsigned, 3 signed) the same with 63
// and 64. An amount of 0 gives the words unshifted.
uint32_t Shf(bool left, int maxShift, bool mask, uint32_t a, uint32_t amount, uint32_t c) {
    const bool wide = maxShift >= 2;
    if (mask) {
        amount &= wide ? 63u : 31u;
    }
    if (amount >= (wide ? 64u : 32u)) {
        return 0;
    }
    const uint64_t pair = (static_cast<uint64_t>(c) << 32) | a;
    if (left) {
        return static_cast<uint32_t>((pair << amount) >> 32);
    }
    if (maxShift == 3) {
        return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(pair) >> amount));
    }
    return static_cast<uint32_t>(pair >> amount);
}

uint32_t Shl(uint32_t a, uint32_t amount, bool mask) {
    if (mask) {
        amount &= 31u;
    }
    return amount < 32 ? a << amount : 0;
}

uint32_t Shr(uint32_t a, uint32_t amount, bool mask, bool isSigned, bool reverse) {
    if (reverse) {
        a = Reverse(a);
    }
    if (mask) {
        amount &= 31u;
    }
    if (isSigned) {
        const int32_t value = static_cast<int32_t>(a);
        return static_cast<uint32_t>(amount < 32 ? value >> amount : value >> 31);
    }
    return amount < 32 ? a >> amount : 0;
}

ExecutionCase BfeCase() {
    ResultProgram p;
    const uint32_t a = 0xA5F00F5A;
    // Inside the word, ending at bit 31, running past it, starting past it,
    // the whole word, width 0, the largest descriptor.
    for (uint32_t descriptor : {0x0804u, 0x0C14u, 0x011Fu, 0x1018u, 0x2010u, 0x0828u, 0x2000u, 0x0010u, 0x0000u,
                                0xFFFFu, 0x01FFu}) {
        p.Check({{4, a}, {5, descriptor}},
                "BfeR R6, R4, R5\nBfeR R7, R4, R5 Signed=1\nBfeR R8, R4, R5 Brev=1\nBfeR R9, R4, R5 Signed=1 Brev=1",
                {{6, Bfe(a, descriptor, false)},
                 {7, Bfe(a, descriptor, true)},
                 {8, Bfe(Reverse(a), descriptor, false)},
                 {9, Bfe(Reverse(a), descriptor, true)}});
    }
    // The descriptor from the immediate and from a constant buffer; only
    // its low 16 bits count.
    p.Check({{4, a}}, "BfeI R6, R4, 0x0804 Signed=1\nBfeC R7, R4, " + p.Constant(0xFFFF0C10) + "\nBfeI R8, R4, 0x1018",
            {{6, Bfe(a, 0x0804, true)}, {7, Bfe(a, 0x0C10, false)}, {8, Bfe(a, 0x1018, false)}});
    return p.Case("bfe");
}

ExecutionCase BfiCase() {
    ResultProgram p;
    const uint32_t a = 0x12345678;
    const uint32_t c = 0xFEDCBA98;
    for (uint32_t descriptor : {0x0810u, 0x0100u, 0x011Fu, 0x1018u, 0x0828u, 0x2000u, 0x0010u, 0xFFFFu}) {
        p.Check({{4, a}, {5, descriptor}, {7, c}}, "BfiR R6, R4, R5, R7", {{6, Bfi(a, descriptor, c)}});
    }
    // Named first: the operands of + are evaluated in no fixed order, and
    // each constant takes the next word.
    const std::string descriptorWord = p.Constant(0x1018);
    const std::string insertWord = p.Constant(0x0F0F0F0F);
    p.Check({{4, a}, {5, 0x0C04}, {7, c}},
            "BfiI R6, R4, 0x0810, R7\nBfiC R8, R4, " + descriptorWord + ", R7\nBfiRc R9, R4, R5, " + insertWord,
            {{6, Bfi(a, 0x0810, c)}, {8, Bfi(a, 0x1018, c)}, {9, Bfi(a, 0x0C04, 0x0F0F0F0F)}});
    return p.Case("bfi");
}

ExecutionCase FloCase() {
    ResultProgram p;
    for (uint32_t b : {0u, 1u, 0x00010000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFF0000u}) {
        p.Check({{5, b}},
                "FloR R6, R5\nFloR R7, R5 Signed=1\nFloR R8, R5 Sh=1\nFloR R9, R5 NegB=1\nFloR R10, R5 NegB=1 Sh=1\n"
                "FloR R11, R5 Signed=1 Sh=1",
                {{6, Flo(b, false)},
                 {7, Flo(b, true)},
                 {8, FloShift(b)},
                 {9, Flo(~b, false)},
                 {10, FloShift(~b)},
                 {11, FloShift(b, true)}});
    }
    p.Check({}, "FloI R6, 0x10000\nFloI R7, -3 Signed=1\nFloC R8, " + p.Constant(0) + " Sh=1",
            {{6, 16}, {7, 1}, {8, 0xFFFFFFFF}});
    return p.Case("flo");
}

ExecutionCase PopcCase() {
    ResultProgram p;
    for (uint32_t b : {0u, 0xFFFFFFFFu, 0x80000001u, 0x12345678u}) {
        p.Check({{5, b}}, "PopcR R6, R5\nPopcR R7, R5 NegB=1",
                {{6, static_cast<uint32_t>(std::popcount(b))}, {7, static_cast<uint32_t>(std::popcount(~b))}});
    }
    p.Check({}, "PopcI R6, -1\nPopcI R7, 0 NegB=1\nPopcC R8, " + p.Constant(0x0F0F0F0F), {{6, 32}, {7, 32}, {8, 16}});
    return p.Case("popc");
}

// Words of one SHF check: for each amount, left and right at 32 bits, at 64
// bits unsigned, right at 64 bits signed, and the same masked.
ExecutionCase ShfCase() {
    ResultProgram p;
    const uint32_t a = 0x89ABCDEF;
    const uint32_t c = 0x81234567;
    for (uint32_t amount : {0u, 1u, 31u, 32u, 33u, 40u, 63u, 64u}) {
        std::string code;
        RegisterWords out;
        int reg = 8;
        for (bool mask : {false, true}) {
            for (auto [left, maxShift] : {std::pair<bool, int>{true, 0}, {false, 0}, {true, 2}, {false, 2},
                                          {false, 3}, {true, 1}}) {
                if (maxShift == 3 && amount >= 64 && !mask) {
                    continue; // the signed 64-bit shift past its width is left out: no defined fill
                }
                code += std::string(left ? "ShfLR " : "ShfRR ") + R(reg) + ", R4, R5, R6 MaxShift=" +
                        std::to_string(maxShift) + " M=" + std::to_string(mask) + "\n";
                out.push_back({reg, Shf(left, maxShift, mask, a, amount, c)});
                ++reg;
            }
        }
        p.Check({{4, a}, {5, amount}, {6, c}}, code, out);
    }
    // The immediate forms, and the flags.
    p.Check({{4, a}, {6, c}},
            "ShfLI Dest=R8 SrcA=R4 Imm6=0 SrcC=R6 MaxShift=0\n"
            "ShfRI Dest=R9 SrcA=R4 Imm6=0 SrcC=R6 MaxShift=0\n"
            "ShfLI Dest=R10 SrcA=R4 Imm6=40 SrcC=R6 MaxShift=2\n"
            "ShfRI Dest=R11 SrcA=R4 Imm6=40 SrcC=R6 MaxShift=3\n"
            "ShfRI Dest=R12 SrcA=R4 Imm6=32 SrcC=R6 MaxShift=0\n"
            "ShfRI Dest=R13 SrcA=R4 Imm6=36 SrcC=R6 MaxShift=0 M=1\n"
            "ShfLI Dest=R14 SrcA=R4 Imm6=31 SrcC=R6 MaxShift=0 WriteCC=1" +
                ReadZeroAndSign,
            Join({{8, c},
                  {9, a},
                  {10, a << 8},
                  {11, Shf(false, 3, false, a, 40, c)},
                  {12, 0},
                  {13, Shf(false, 0, true, a, 4, c)},
                  {14, Shf(true, 0, false, a, 31, c)}},
                 ZeroAndSign(Shf(true, 0, false, a, 31, c))));
    return p.Case("shf");
}

ExecutionCase ShiftCase() {
    ResultProgram p;
    const uint32_t a = 0x8123456F;
    for (uint32_t amount : {0u, 1u, 31u, 32u, 40u, 0xFFFFFFFFu}) {
        p.Check({{4, a}, {5, amount}},
                "ShlR R6, R4, R5\nShlR R7, R4, R5 M=1\n"
                "ShrR R8, R4, R5\nShrR R9, R4, R5 Signed=1\nShrR R10, R4, R5 M=1\nShrR R11, R4, R5 Signed=1 M=1\n"
                "ShrR R12, R4, R5 Brev=1\nShrR R13, R4, R5 Signed=1 Brev=1",
                {{6, Shl(a, amount, false)},
                 {7, Shl(a, amount, true)},
                 {8, Shr(a, amount, false, false, false)},
                 {9, Shr(a, amount, false, true, false)},
                 {10, Shr(a, amount, true, false, false)},
                 {11, Shr(a, amount, true, true, false)},
                 {12, Shr(a, amount, false, false, true)},
                 {13, Shr(a, amount, false, true, true)}});
    }
    // A negative immediate amount is far beyond 32 unsigned.
    const std::string shlAmount = p.Constant(33); // named first: each constant takes the next word
    const std::string shrAmount = p.Constant(33);
    p.Check({{4, a}},
            "ShlI R6, R4, -1\nShlI R7, R4, -1 M=1\nShlI R8, R4, 4\nShrI R9, R4, 4 Signed=1\nShrI R10, R4, -1 Signed=1\n"
            "ShlC R11, R4, " +
                shlAmount + " M=1\nShrC R12, R4, " + shrAmount,
            {{6, 0}, {7, a << 31}, {8, a << 4}, {9, Shr(a, 4, false, true, false)}, {10, 0xFFFFFFFF}, {11, a << 1}, {12, 0}});
    return p.Case("shl_shr");
}

ExecutionCase ImnmxCase() {
    ResultProgram p;
    for (auto [a, b] : {std::pair<uint32_t, uint32_t>{0xFFFFFFFF, 1}, {0x80000000, 0x7FFFFFFF}, {5, 5}, {0, 0x80000000}}) {
        const auto sa = static_cast<int32_t>(a);
        const auto sb = static_cast<int32_t>(b);
        const uint32_t signedMin = static_cast<uint32_t>(std::min(sa, sb));
        p.Check({{4, a}, {5, b}},
                "ImnmxR R6, R4, R5, PT\nImnmxR R7, R4, R5, !PT\nImnmxR R8, R4, R5, PT Signed=1\n"
                "ImnmxR R9, R4, R5, !PT Signed=1 WriteCC=1" +
                    ReadZeroAndSign,
                Join({{6, std::min(a, b)},
                      {7, std::max(a, b)},
                      {8, signedMin},
                      {9, static_cast<uint32_t>(std::max(sa, sb))}},
                     ZeroAndSign(static_cast<uint32_t>(std::max(sa, sb)))));
    }
    // The select predicate as computed, the immediate and the constant.
    p.Check({{4, 0xFFFFFFF0}, {5, 3}},
            "IsetpR P1, PT, R5, R4, PT IComp=1\nImnmxR R6, R4, R5, P1\nImnmxR R7, R4, R5, !P1\n"
            "ImnmxI R8, R4, -5, PT Signed=1\nImnmxI R9, R4, -5, PT\nImnmxC R10, R4, " +
                p.Constant(0x80000000) + ", !PT Signed=1",
            {{6, 3}, {7, 0xFFFFFFF0}, {8, 0xFFFFFFF0}, {9, 0xFFFFFFF0}, {10, 0xFFFFFFF0}});
    return p.Case("imnmx");
}

std::vector<ExecutionCase> IntegerBitfieldCases() {
    return {BfeCase(), BfiCase(), FloCase(), PopcCase(), ShfCase(), ShiftCase(), ImnmxCase()};
}

} // namespace

BRIMCAST_EXECUTION_CASES(IntegerBitfield, IntegerBitfieldCases);

} // namespace TestSupport::Vulkan
