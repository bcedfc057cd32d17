// The video instructions run end to end: VMAD (byte, half and word selectors
// of either signedness, the immediate B, negation modes, plus one, scaling
// and saturation), VMNMX (minimum and maximum, saturation and every
// secondary operation) and VSETP (comparisons of selected parts, combined
// with a second predicate). The expected words come from the references
// below, on the 64-bit values the instructions work with.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ResultProgram.h"

namespace TestSupport::Vulkan {
namespace {

// Selectors: bytes 0-3, halves 4 and 5, the word 6; bit 3 asks for sign
// extension.
constexpr int U8B0 = 0, U8B1 = 1, U8B3 = 3, U16H0 = 4, U16H1 = 5, U32 = 6;
constexpr int S8B0 = 8, S8B2 = 10, S16H0 = 12, S16H1 = 13, S32 = 14;

bool IsSigned(int select) { return (select & 8) != 0; }

// The part of a register a selector picks, as the 64-bit integer it stands
// for.
int64_t Select(uint32_t value, int select) {
    const int part = select & 7;
    if (part > 5) {
        return IsSigned(select) ? static_cast<int64_t>(static_cast<int32_t>(value)) : static_cast<int64_t>(value);
    }
    const bool half = part >= 4;
    const uint32_t shifted = value >> (half ? (part - 4) * 16 : part * 8);
    const uint32_t bits = half ? shifted & 0xFFFFu : shifted & 0xFFu;
    if (!IsSigned(select)) {
        return bits;
    }
    return half ? static_cast<int16_t>(bits) : static_cast<int8_t>(bits);
}

// The 16-bit immediate B, sign-extended when its selector is signed.
int64_t Immediate(uint32_t imm16, int select) {
    return IsSigned(select) ? static_cast<int16_t>(imm16) : static_cast<int64_t>(imm16);
}

struct VmadForm {
    int ASelect = U32;
    int BSelect = U32;
    int Mode = 0; // 0 A*B + C, 1 A*B - C, 2 -(A*B) + C, 3 A*B + C + 1
    int Scale = 0; // 1 shifts the 64-bit sum right by 7, 2 by 15
    bool Sat = false;
};

// VMAD on the selected values: C is added as an unsigned word (negated first
// in mode 1); the result counts as signed for a signed word selector or the
// negating modes; a saturated result clamps to the 32-bit range of its kind.
uint32_t Vmad(int64_t a, int64_t b, uint32_t c, const VmadForm& form) {
    uint64_t value = static_cast<uint64_t>(a) * static_cast<uint64_t>(b);
    if (form.Mode == 2) {
        value = 0 - value;
    }
    value += form.Mode == 1 ? static_cast<uint32_t>(0u - c) : c;
    if (form.Mode == 3) {
        value += 1;
    }
    const bool signedResult = form.ASelect == S32 || form.BSelect == S32 || form.Mode == 1 || form.Mode == 2;
    if (form.Scale == 1 || form.Scale == 2) {
        const int shift = form.Scale == 1 ? 7 : 15;
        value = signedResult ? static_cast<uint64_t>(static_cast<int64_t>(value) >> shift) : value >> shift;
    }
    if (form.Sat) {
        const auto wide = static_cast<int64_t>(value);
        if (signedResult) {
            return static_cast<uint32_t>(std::clamp<int64_t>(wide, INT32_MIN, INT32_MAX));
        }
        if ((value >> 32) != 0) {
            return wide < 0 ? 0u : 0xFFFFFFFFu;
        }
    }
    return static_cast<uint32_t>(value);
}

std::string VmadLine(int dest, const VmadForm& form) {
    return "Vmad R" + std::to_string(dest) + ", R4, R5, R6 BVideo=1 ASelect=" + std::to_string(form.ASelect) +
           " BSelect=" + std::to_string(form.BSelect) + " VmadMode=" + std::to_string(form.Mode) +
           " VideoScale=" + std::to_string(form.Scale) + " Sat=" + std::to_string(form.Sat) + "\n";
}

ExecutionCase VmadCase() {
    ResultProgram p;
    const std::vector<VmadForm> forms = {
        {U8B0, U8B0},       {U8B1, U8B3},          {S8B0, S8B2},         {S8B2, U8B1},
        {U16H0, U16H1},     {S16H1, S16H0},        {U16H1, S16H1},       {U32, U32},
        {S32, S32},         {S32, U8B0},           {U8B0, U8B1, 1},      {U8B0, U8B1, 2},
        {U32, U32, 3},      {U32, U32, 0, 1},      {U32, U32, 0, 2},     {S32, S32, 0, 1},
        {S32, S32, 0, 0, true}, {U32, U32, 0, 0, true}, {S16H1, U8B0, 2, 2, true},
    };
    for (auto [a, b, c] : {std::tuple<uint32_t, uint32_t, uint32_t>{0xC8C8C8C8, 0xC8C8C8C8, 0},
                           {0x40000000, 4, 0},
                           {0xC0000000, 4, 0},
                           {0x00010000, 0x00010000, 0},
                           {0x0000FFFF, 0x00010001, 0},
                           {0x80FF7F01, 0xFE02807F, 0x00001234}}) {
        std::string code;
        RegisterWords out;
        int reg = 8;
        for (const VmadForm& form : forms) {
            code += VmadLine(reg, form);
            out.push_back({reg, Vmad(Select(a, form.ASelect), Select(b, form.BSelect), c, form)});
            ++reg;
        }
        p.Check({{4, a}, {5, b}, {6, c}}, code, out);
    }
    // The immediate B, sign-extended or not by its selector, whose low bits
    // are bits 8-10 of the immediate.
    p.Check({{4, 2}, {6, 5}},
            "Vmad Dest=R8 SrcA=R4 SrcC=R6 ASelect=6 BSelect=8 Imm16=0x8001\n"
            "Vmad Dest=R9 SrcA=R4 SrcC=R6 ASelect=6 BSelect=0 Imm16=0x8001\n"
            "Vmad Dest=R10 SrcA=R4 SrcC=R6 ASelect=14 BSelect=15 Imm16=0xFFFF Sat=1",
            {{8, Vmad(2, Immediate(0x8001, S8B0), 5, {U32, S8B0})},
             {9, Vmad(2, Immediate(0x8001, U8B0), 5, {U32, U8B0})},
             {10, Vmad(2, Immediate(0xFFFF, 15), 5, {S32, 15, 0, 0, true})}});
    return p.Case("vmad");
}

struct VmnmxForm {
    int ASelect = U32;
    int BSelect = U32;
    bool Max = false;
    bool Sat = false;
    bool SignedDest = false; // DFormat
    int Secondary = 7;
};

// VMNMX: the minimum or maximum of the selected values (compared as the
// integers they stand for), saturated to the destination's kind, then merged
// into C, added to it, or compared with it.
uint32_t Vmnmx(int64_t a, int64_t b, uint32_t c, const VmnmxForm& form, bool signedA, bool signedB) {
    int64_t r = form.Max ? std::max(a, b) : std::min(a, b);
    const bool signedResult = signedA == signedB ? signedA : !form.Max;
    if (form.Sat) {
        if (form.SignedDest && !signedResult) {
            r = std::min<int64_t>(r, INT32_MAX);
        } else if (!form.SignedDest && signedResult) {
            r = std::max<int64_t>(r, 0);
        }
    }
    const auto word = static_cast<uint32_t>(r);
    switch (form.Secondary) {
    case 0:
        return (c & 0x0000FFFFu) | (word << 16);
    case 1:
        return (c & 0xFFFF0000u) | (word & 0xFFFFu);
    case 2:
        return (c & 0xFFFFFF00u) | (word & 0xFFu);
    case 3:
        return (c & 0xFF00FFFFu) | ((word & 0xFFu) << 16);
    case 4:
        return word + c;
    case 5:
        return form.SignedDest ? static_cast<uint32_t>(std::min(static_cast<int32_t>(word), static_cast<int32_t>(c)))
                               : std::min(word, c);
    case 6:
        return form.SignedDest ? static_cast<uint32_t>(std::max(static_cast<int32_t>(word), static_cast<int32_t>(c)))
                               : std::max(word, c);
    default:
        return word;
    }
}

ExecutionCase VmnmxCase() {
    ResultProgram p;
    const std::vector<VmnmxForm> forms = {
        {U8B0, U8B1},
        {U8B0, U8B1, true},
        {S8B0, S8B2},
        {S8B0, S8B2, true},
        {S16H1, S16H0, false, true},
        {S32, S32, false, true},
        {S32, S32, true, true, true},
        {U32, U32, true, true, true},
        {U32, U32, false, false, false, 0},
        {U8B0, U8B1, true, false, false, 1},
        {U8B0, U8B1, true, false, false, 2},
        {U8B0, U8B1, true, false, false, 3},
        {S32, S32, false, false, true, 4},
        {S32, S32, true, false, true, 5},
        {U32, U32, true, false, false, 5},
        {S32, S32, false, false, true, 6},
        {U32, U32, false, false, false, 6},
        // One signed and one unsigned operand.
        {S8B0, U8B1},
        {S8B0, U8B1, true},
        {S32, U32},
        {S32, U32, true},
        {S32, U32, false, true},
        {U32, S32, true, true, true},
    };
    for (auto [a, b, c] : {std::tuple<uint32_t, uint32_t, uint32_t>{0x80FF017F, 0x7F0180FE, 0x11223344},
                           {0xFFFFFFF0, 0x00000010, 0x80000000},
                           {0x12345678, 0x9ABCDEF0, 0x0000FFFF}}) {
        std::string code;
        RegisterWords out;
        int reg = 8;
        for (const VmnmxForm& form : forms) {
            code += "Vmnmx R" + std::to_string(reg) + ", R4, R5, R6 BVideo=1 ASelect=" + std::to_string(form.ASelect) +
                    " BSelect=" + std::to_string(form.BSelect) + " Mn=" + std::to_string(form.Max) +
                    " Sat=" + std::to_string(form.Sat) + " DFormat=" + std::to_string(form.SignedDest) +
                    " SecondaryOp=" + std::to_string(form.Secondary) + "\n";
            out.push_back({reg, Vmnmx(Select(a, form.ASelect), Select(b, form.BSelect), c, form,
                                      IsSigned(form.ASelect), IsSigned(form.BSelect))});
            ++reg;
        }
        p.Check({{4, a}, {5, b}, {6, c}}, code, out);
    }
    return p.Case("vmnmx");
}

// IComp: 0 false, 1 <, 2 ==, 3 <=, 4 >, 5 !=, 6 >=, 7 true.
bool Compare(int comparison, int64_t a, int64_t b) {
    switch (comparison) {
    case 1:
        return a < b;
    case 2:
        return a == b;
    case 3:
        return a <= b;
    case 4:
        return a > b;
    case 5:
        return a != b;
    case 6:
        return a >= b;
    case 7:
        return true;
    default:
        return false;
    }
}

ExecutionCase VsetpCase() {
    ResultProgram p;
    // Every comparison of parts of one signedness and of parts of different
    // signedness that both fit in 32 signed bits, combined with a true second
    // predicate by AND: P1 gets the comparison, P2 its negation.
    for (auto [a, b] : {std::pair<uint32_t, uint32_t>{0x000080FF, 0x00007F01}, {0x12345678, 0x12345678},
                        {0xFFFFFFFF, 0x00000001}}) {
        for (auto [aSelect, bSelect] : {std::pair<int, int>{U8B0, U8B1}, {S8B0, S8B0}, {S16H0, U8B1}, {U16H0, S16H0},
                                        {U32, U32}, {S32, S32}}) {
            std::string code;
            RegisterWords out;
            int reg = 8;
            for (int comparison = 0; comparison < 8; ++comparison) {
                code += "Vsetp P1, P2, R4, R5, PT BVideo=1 ASelect=" + std::to_string(aSelect) +
                        " BSelect=" + std::to_string(bSelect) + " VComp=" + std::to_string(comparison) +
                        " BoolOp=0\nSelI R" + std::to_string(reg) + ", RZ, 1, !P1\nSelI R" +
                        std::to_string(reg + 1) + ", RZ, 1, !P2\n";
                const bool result = Compare(comparison, Select(a, aSelect), Select(b, bSelect));
                out.push_back({reg, result ? 1u : 0u});
                out.push_back({reg + 1, result ? 0u : 1u});
                reg += 2;
            }
            p.Check({{4, a}, {5, b}}, code, out);
        }
    }
    // A signed word against an unsigned byte is not compared (false); the
    // combination with the second predicate; the immediate B.
    p.Check({{4, 0xFFFFFFFF}, {5, 0x000000FF}},
            "Vsetp P1, P2, R4, R5, PT BVideo=1 ASelect=14 BSelect=0 VComp=1 BoolOp=0\n"
            "SelI R8, RZ, 1, !P1\nSelI R9, RZ, 1, !P2\n"
            "IsetpR P3, PT, R5, R5, PT IComp=5\n"
            "Vsetp P1, P2, R4, R5, P3 BVideo=1 ASelect=0 BSelect=0 VComp=2 BoolOp=1\n"
            "SelI R10, RZ, 1, !P1\nSelI R11, RZ, 1, !P2\n"
            "Vsetp P1, P2, R4, R5, !P3 BVideo=1 ASelect=0 BSelect=0 VComp=2 BoolOp=2\n"
            "SelI R12, RZ, 1, !P1\nSelI R13, RZ, 1, !P2\n"
            "Vsetp P1, P2, R4, R5, P3 BVideo=1 ASelect=0 BSelect=0 VComp=2 BoolOp=3\n"
            "SelI R14, RZ, 1, !P1\nSelI R15, RZ, 1, !P2\n"
            "Vsetp DestPred=P1 DestPredInv=P2 SrcA=R4 SrcPred=PT ASelect=8 BSelect=15 Imm16=0xFFFF VComp=2\n"
            "SelI R16, RZ, 1, !P1\nSelI R17, RZ, 1, !P2",
            {{8, 0}, {9, 1}, {10, 1}, {11, 0}, {12, 0}, {13, 1}, {14, 1}, {15, 0}, {16, 1}, {17, 0}});
    return p.Case("vsetp");
}

std::vector<ExecutionCase> VideoCases() { return {VmadCase(), VmnmxCase(), VsetpCase()}; }

} // namespace

BRIMCAST_EXECUTION_CASES(Video, VideoCases);

} // namespace TestSupport::Vulkan
