// Integer add, multiply and address arithmetic run end to end: IADD (with the
// condition flags and the carry chain of a 64-bit add), IADD3, ISCADD, LEA
// and LEA.HI, IMAD and IMUL (low and high words, every signedness) and XMAD
// (its addend modes and the three-instruction 32-bit multiply). The expected
// words come from the small references below, written from what the
// instructions compute.

#include <cstdint>
#include <string>
#include <vector>

#include "ResultProgram.h"

namespace TestSupport::Vulkan {
namespace {

using namespace ResultWords;

struct Flags {
    bool Z = false;
    bool N = false;
    bool C = false;
    bool V = false;
};

RegisterWords WordsOf(const Flags& flags) { return FlagWords(flags.Z, flags.N, flags.C, flags.V); }

struct Sum {
    uint32_t Value = 0;
    Flags After;
};

// An addition that writes the flags. The carry is that of the addition as
// computed, so for a - b (the addend negated first) it is set when the result
// is below a: never for b = 0. With X the carry flag is added, the carry out
// counts it, and Z stays set only if it was.
Sum AddWithFlags(uint32_t a, uint32_t b, bool extended = false, const Flags& before = {}) {
    const uint32_t carryIn = extended && before.C ? 1u : 0u;
    const uint32_t r = a + b + carryIn;
    Sum sum;
    sum.Value = r;
    sum.After.C = extended ? (r < a || (r == a && carryIn != 0)) : r < a;
    sum.After.V = (((r ^ a) & ~(a ^ b)) >> 31) != 0;
    sum.After.Z = r == 0 && (!extended || before.Z);
    sum.After.N = (r >> 31) != 0;
    return sum;
}

uint32_t Neg(uint32_t value) { return 0u - value; }

uint32_t Low(uint64_t value) { return static_cast<uint32_t>(value); }
uint32_t High(uint64_t value) { return static_cast<uint32_t>(value >> 32); }

// The high word of the 64-bit product, each factor signed or not.
uint32_t MulHigh(uint32_t a, uint32_t b, bool aSigned, bool bSigned) {
    const int64_t wideA = aSigned ? static_cast<int64_t>(static_cast<int32_t>(a)) : static_cast<int64_t>(a);
    const int64_t wideB = bSigned ? static_cast<int64_t>(static_cast<int32_t>(b)) : static_cast<int64_t>(b);
    if (!aSigned && !bSigned) {
        return High(static_cast<uint64_t>(a) * b);
    }
    // One signed factor keeps the product within 63 bits, two within 62.
    return High(static_cast<uint64_t>(wideA * wideB));
}

// IMAD: negation mode 2 negates B before the multiplication, mode 1 negates C.
uint32_t Imad(uint32_t a, uint32_t b, uint32_t c, bool high, bool aSigned, bool bSigned, int mode = 0) {
    if (mode == 2) {
        b = Neg(b);
    }
    if (mode == 1) {
        c = Neg(c);
    }
    return (high ? MulHigh(a, b, aSigned, bSigned) : a * b) + c;
}

// A 16-bit half of a word taken to 32 bits.
uint32_t Half(uint32_t value, bool high, bool isSigned) {
    const uint32_t half = high ? value >> 16 : value & 0xFFFFu;
    return isSigned ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(half))) : half;
}

struct XmadForm {
    int Mode = 0; // 0 full C, 1 low half, 2 high half, 3 minus the sign corrections, 4 plus B << 16
    bool ASigned = false;
    bool BSigned = false;
    bool HighA = false;
    bool HighB = false;
    bool Psl = false;
    bool Mrg = false;
};

uint32_t XmadAddend(uint32_t a, uint32_t b, uint32_t c, const XmadForm& form) {
    const uint32_t extendedA = Half(a, form.HighA, form.ASigned);
    const uint32_t extendedB = Half(b, form.HighB, form.BSigned);
    switch (form.Mode) {
    case 1:
        return c & 0xFFFFu;
    case 2:
        return c >> 16;
    case 3:
        return c - (((extendedA >> 31) << 16) + ((extendedB >> 31) << 16));
    case 4:
        return c + (b << 16);
    default:
        return c;
    }
}

uint32_t XmadProduct(uint32_t a, uint32_t b, const XmadForm& form) {
    const uint32_t product = Half(a, form.HighA, form.ASigned) * Half(b, form.HighB, form.BSigned);
    return form.Psl ? product << 16 : product;
}

uint32_t Xmad(uint32_t a, uint32_t b, uint32_t c, const XmadForm& form) {
    const uint32_t r = XmadProduct(a, b, form) + XmadAddend(a, b, c, form);
    return form.Mrg ? (r & 0xFFFFu) | (b << 16) : r;
}

ExecutionCase Iadd() {
    ResultProgram p;
    // Signed overflow, carry out, both at once, neither.
    for (auto [a, b] : {std::pair<uint32_t, uint32_t>{0x7FFFFFFF, 1}, {0xFFFFFFFF, 1}, {0x80000000, 0x80000000},
                        {0x12345678, 0x11111111}}) {
        Sum s = AddWithFlags(a, b);
        p.Check({{4, a}, {5, b}}, "IaddR R6, R4, R5 WriteCC=1" + ReadFlags, Join({{6, s.Value}}, WordsOf(s.After)));
    }
    // a - b: equal operands give 0 with the carry set; subtracting 0 leaves
    // the carry clear; a borrow clears it.
    for (auto [a, b] : {std::pair<uint32_t, uint32_t>{5, 5}, {7, 0}, {3, 5}, {0x80000000, 1}}) {
        Sum s = AddWithFlags(a, Neg(b));
        p.Check({{4, a}, {5, b}}, "IaddR R6, R4, R5 AvgMode=1 WriteCC=1" + ReadFlags,
                Join({{6, s.Value}}, WordsOf(s.After)));
    }
    // Mode 2 negates A, mode 3 negates nothing; the immediate is sign-extended.
    p.Check({{4, 3}}, "IaddI R6, R4, 10 AvgMode=2\nIaddI R7, R4, -4 AvgMode=3\nIaddI R8, R4, -4 AvgMode=1",
            {{6, 7}, {7, 0xFFFFFFFF}, {8, 7}});
    p.Check({{4, 0x1234}}, "IaddC R6, R4, " + p.Constant(0xFFFF0000) + " AvgMode=1", {{6, 0x1234u + 0x10000u}});
    {
        Sum s = AddWithFlags(0x7FFFFFFF, 0x80000001);
        p.Check({{4, 0x7FFFFFFF}}, "Iadd32i R6, R4, 0x80000001 WriteCC=1" + ReadFlags,
                Join({{6, s.Value}}, WordsOf(s.After)));
        p.Check({{4, 10}}, "Iadd32i R6, R4, 0x20 AvgMode=2", {{6, 0x16}});
    }
    // 64-bit adds: the low word writes the carry, the high word adds it with
    // X; Z of the high add keeps the low word's Z.
    for (auto [a, b] : {std::pair<uint64_t, uint64_t>{0x00000001FFFFFFFF, 0x0000000200000001},
                        {0xFFFFFFFFFFFFFFFF, 1},
                        {0x7FFFFFFF80000000, 0x0000000080000000},
                        {0xFFFFFFFF00000001, 0x0000000100000000},
                        {0x123456789ABCDEF0, 0x0FEDCBA987654321}}) {
        Sum low = AddWithFlags(Low(a), Low(b));
        Sum high = AddWithFlags(High(a), High(b), /*extended=*/true, low.After);
        p.Check({{4, Low(a)}, {5, High(a)}, {6, Low(b)}, {7, High(b)}},
                "IaddR R8, R4, R6 WriteCC=1\nIaddR R9, R5, R7 X=1 WriteCC=1" + ReadFlags,
                Join({{8, Low(a + b)}, {9, High(a + b)}}, WordsOf(high.After)));
    }
    // The same with immediates, and the carry read by itself.
    for (uint64_t a : {uint64_t{0x00000005FFFFFFFF}, uint64_t{0x0000000500000000}}) {
        const uint64_t b = 0x0000000180000001;
        p.Check({{4, Low(a)}, {5, High(a)}},
                "Iadd32i R8, R4, 0x80000001 WriteCC=1\nIadd32i R9, R5, 1 X=1\nIaddR R10, R4, R4 WriteCC=1\n"
                "IaddI R11, RZ, 0 X=1",
                {{8, Low(a + b)}, {9, High(a + b)}, {10, Low(a) * 2}, {11, Low(a) >= 0x80000000u ? 1u : 0u}});
    }
    return p.Case("iadd");
}

ExecutionCase Iadd3() {
    ResultProgram p;
    const uint32_t a = 0x89ABCDEF;
    const uint32_t b = 0xFEDC1234;
    const uint32_t c = 0x13579BDF;
    const RegisterWords in = {{4, a}, {5, b}, {6, c}};
    p.Check(in,
            "Iadd3R R7, R4, R5, R6\n"
            "Iadd3R R8, R4, R5, R6 NegA=1 NegC=1\n"
            "Iadd3R R9, R4, R5, R6 NegB=1\n"
            "Iadd3R R10, R4, R5, R6 PartA=1 PartB=2 PartC=1\n"
            "Iadd3R R11, R4, R5, R6 PartA=2 NegA=1 PartC=2\n"
            "Iadd3R R12, R4, R5, R6 Lrs=1\n"
            "Iadd3R R13, R4, R5, R6 Lrs=2\n"
            "Iadd3R R14, R4, R5, R6 Lrs=3",
            {{7, a + b + c},
             {8, Neg(a) + b + Neg(c)},
             {9, a + Neg(b) + c},
             {10, (a & 0xFFFF) + (b >> 16) + (c & 0xFFFF)},
             {11, Neg(a >> 16) + b + (c >> 16)},
             {12, ((a + b) >> 16) + c},
             {13, ((a + b) << 16) + c},
             {14, a + b + c}});
    p.Check(in, "Iadd3I R7, R4, -100, R6 NegB=1\nIadd3C R8, R4, " + p.Constant(0x01000000) + ", R6 NegA=1",
            {{7, a + 100 + c}, {8, Neg(a) + 0x01000000 + c}});
    return p.Case("iadd3");
}

ExecutionCase Iscadd() {
    ResultProgram p;
    const uint32_t a = 0x80000003;
    const uint32_t b = 0x00010001;
    p.Check({{4, a}, {5, b}},
            "IscaddR R6, R4, R5\n"
            "IscaddR R7, R4, R5 ShiftAmount=4\n"
            "IscaddR R8, R4, R5 ShiftAmount=31\n"
            "IscaddR R9, R4, R5 ShiftAmount=4 AvgMode=1\n"
            "IscaddR R10, R4, R5 ShiftAmount=4 AvgMode=2",
            {{6, a + b}, {7, (a << 4) + b}, {8, (a << 31) + b}, {9, (a << 4) - b}, {10, b - (a << 4)}});
    // The flags see the shifted A as the first addend.
    for (auto [x, y] : {std::pair<uint32_t, uint32_t>{0x20000000, 0x80000000}, {0x10000000, 0x7FFFFFFF}}) {
        Sum s = AddWithFlags(x << 3, y);
        p.Check({{4, x}, {5, y}}, "IscaddR R6, R4, R5 ShiftAmount=3 WriteCC=1" + ReadFlags,
                Join({{6, s.Value}}, WordsOf(s.After)));
    }
    {
        Sum s = AddWithFlags(a << 3, 0x12345);
        p.Check({{4, a}},
                "IscaddI R6, R4, -8 ShiftAmount=2\nIscaddC R7, R4, " + p.Constant(0x100) +
                    " ShiftAmount=5\nIscadd32i R8, R4, 0x12345 ShiftAmount=3 WriteCC=1" + ReadFlags,
                Join({{6, (a << 2) - 8}, {7, (a << 5) + 0x100}, {8, s.Value}}, WordsOf(s.After)));
    }
    return p.Case("iscadd");
}

// LEA.HI: the high word of the 64-bit C:A shifted left (and negated), plus B.
uint32_t LeaHi(uint32_t a, uint32_t b, uint32_t c, int shift, bool negate) {
    uint64_t value = ((static_cast<uint64_t>(c) << 32) | a) << shift;
    if (negate) {
        value = 0 - value;
    }
    return High(value) + b;
}

ExecutionCase Lea() {
    ResultProgram p;
    const uint32_t a = 0x89ABCDEF;
    const uint32_t b = 0x01000000;
    const uint32_t c = 0x12345678;
    p.Check({{4, a}, {5, b}},
            "LeaR R6, PT, R4, R5\n"
            "LeaR R7, PT, R4, R5 ShiftAmount=3\n"
            "LeaR R8, PT, R4, R5 ShiftAmount=31\n"
            "LeaR R9, PT, R4, R5 ShiftAmount=3 NegA=1\n"
            "LeaI R10, PT, R4, -16 ShiftAmount=2",
            {{6, a + b}, {7, (a << 3) + b}, {8, (a << 31) + b}, {9, b - (a << 3)}, {10, (a << 2) - 16}});
    p.Check({{4, a}}, "LeaC R6, PT, R4, " + p.Constant(0x40) + " ShiftAmount=1", {{6, (a << 1) + 0x40}});
    // Shift 0 gives C + B; a negation of C:A borrows from the high word
    // unless A is 0.
    for (uint32_t low : {a, 0u}) {
        p.Check({{4, low}, {5, b}, {7, c}},
                "LeaHiR R6, PT, R4, R5, R7\n"
                "LeaHiR R8, PT, R4, R5, R7 ShiftAmount=1\n"
                "LeaHiR R9, PT, R4, R5, R7 ShiftAmount=5\n"
                "LeaHiR R10, PT, R4, R5, R7 ShiftAmount=31\n"
                "LeaHiR R11, PT, R4, R5, R7 NegA=1\n"
                "LeaHiR R12, PT, R4, R5, R7 ShiftAmount=5 NegA=1\n"
                "LeaHiC R13, PT, R4, " +
                    p.Constant(0x300) + ", R7 ShiftAmount=4",
                {{6, LeaHi(low, b, c, 0, false)},
                 {8, LeaHi(low, b, c, 1, false)},
                 {9, LeaHi(low, b, c, 5, false)},
                 {10, LeaHi(low, b, c, 31, false)},
                 {11, LeaHi(low, b, c, 0, true)},
                 {12, LeaHi(low, b, c, 5, true)},
                 {13, LeaHi(low, 0x300, c, 4, false)}});
    }
    return p.Case("lea");
}

ExecutionCase Imad() {
    ResultProgram p;
    // Low word, then the high word signed x signed, unsigned x unsigned,
    // signed x unsigned and unsigned x signed.
    for (auto [a, b] : {std::pair<uint32_t, uint32_t>{0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFFFFFF, 2}, {0x80000000, 0x7FFFFFFF},
                        {0x12345678, 0x9ABCDEF0}}) {
        const uint32_t c = 0x00000100;
        p.Check({{4, a}, {5, b}, {6, c}},
                "ImadR R7, R4, R5, R6\n"
                "ImadR R8, R4, R5, R6 Hilo=1 ASigned=1 BSigned=1\n"
                "ImadR R9, R4, R5, R6 Hilo=1\n"
                "ImadR R10, R4, R5, R6 Hilo=1 ASigned=1\n"
                "ImadR R11, R4, R5, R6 Hilo=1 BSigned=1\n"
                "ImadR R12, R4, R5, R6 AvgMode=1\n"
                "ImadR R13, R4, R5, R6 AvgMode=2\n"
                "ImadR R14, R4, R5, R6 Hilo=1 ASigned=1 BSigned=1 AvgMode=2\n"
                "ImadR R15, R4, R5, RZ Hilo=1 AvgMode=1",
                {{7, Imad(a, b, c, false, false, false)},
                 {8, Imad(a, b, c, true, true, true)},
                 {9, Imad(a, b, c, true, false, false)},
                 {10, Imad(a, b, c, true, true, false)},
                 {11, Imad(a, b, c, true, false, true)},
                 {12, Imad(a, b, c, false, false, false, 1)},
                 {13, Imad(a, b, c, false, false, false, 2)},
                 {14, Imad(a, b, c, true, true, true, 2)},
                 {15, Imad(a, b, 0, true, false, false, 1)}});
    }
    const uint32_t a = 0xFFFF0003;
    const uint32_t b = 0x00020001;
    const uint32_t c = 0x7FFFFFFF;
    // Named first: the operands of + are evaluated in no fixed order, and
    // each constant takes the next word.
    const std::string imadB = p.Constant(0xFFFFFFF0);
    const std::string imadC = p.Constant(0x1000);
    p.Check({{4, a}, {5, b}, {6, c}, {7, 0x11111111}},
            "ImadI R8, R4, -3, R6\n"
            "ImadI R9, R4, -3, R6 Hilo=1 ASigned=1 BSigned=1\n"
            "ImadC R10, R4, " +
                imadB +
                ", R6 Hilo=1 BSigned=1\n"
                "ImadRc R11, R4, R5, " +
                imadC +
                " AvgMode=1\n"
                "Imad32i R7, R4, 0x10001",
            {{8, Imad(a, 0xFFFFFFFD, c, false, false, false)},
             {9, Imad(a, 0xFFFFFFFD, c, true, true, true)},
             {10, Imad(a, 0xFFFFFFF0, c, true, false, true)},
             {11, Imad(a, b, 0x1000, false, false, false, 1)},
             {7, Imad(a, 0x10001, 0x11111111, false, false, false)}});
    return p.Case("imad");
}

ExecutionCase Imul() {
    ResultProgram p;
    for (auto [a, b] : {std::pair<uint32_t, uint32_t>{0xFFFFFFFF, 0xFFFFFFFF}, {0x80000000, 0x80000000},
                        {0x12345678, 0x9ABCDEF0}}) {
        p.Check({{4, a}, {5, b}},
                "ImulR R6, R4, R5\n"
                "ImulR R7, R4, R5 Hilo=1 ASigned=1 BSigned=1\n"
                "ImulR R8, R4, R5 Hilo=1\n"
                "ImulR R9, R4, R5 Hilo=1 ASigned=1\n"
                "ImulR R10, R4, R5 Hilo=1 BSigned=1",
                {{6, a * b},
                 {7, MulHigh(a, b, true, true)},
                 {8, MulHigh(a, b, false, false)},
                 {9, MulHigh(a, b, true, false)},
                 {10, MulHigh(a, b, false, true)}});
    }
    const uint32_t a = 0xFFFFFFFE;
    p.Check({{4, a}},
            "ImulI R6, R4, -7 Hilo=1 ASigned=1 BSigned=1\n"
            "ImulI R7, R4, -7 Hilo=1\n"
            "ImulC R8, R4, " +
                p.Constant(0x40000001) +
                "\n"
                "Imul32i R9, R4, 0xFFFFFFFF Hilo=1 ASigned=1\n"
                "Imul32i R10, R4, 0x10000",
            {{6, MulHigh(a, 0xFFFFFFF9, true, true)},
             {7, MulHigh(a, 0xFFFFFFF9, false, false)},
             {8, a * 0x40000001u},
             {9, MulHigh(a, 0xFFFFFFFF, true, false)},
             {10, a << 16}});
    return p.Case("imul");
}

ExecutionCase XmadMultiply() {
    ResultProgram p;
    // The 32-bit multiply as three XMADs: A.lo * B.lo; A.lo * B.hi merged
    // with B.lo in its high half; A.hi * that high half, shifted, plus the
    // first product plus the second shifted up (mode CBCC).
    for (auto [a, b] : {std::pair<uint32_t, uint32_t>{0xFFFFFFFF, 0xFFFFFFFF}, {0x12345678, 0x9ABCDEF0},
                        {0x00010000, 0x00010000}, {0x0000FFFF, 0xFFFF0000}, {7, 0x80000001}}) {
        const XmadForm first{};
        const XmadForm second{.HighB = true, .Mrg = true};
        const uint32_t r6 = Xmad(a, b, 0, first);
        const uint32_t r7 = Xmad(a, b, 0, second);
        const XmadForm third{.Mode = 4, .HighA = true, .HighB = true, .Psl = true};
        const uint32_t r8 = Xmad(a, r7, r6, third);
        p.Check({{4, a}, {5, b}},
                "XmadR R6, R4, R5, RZ\n"
                "XmadR R7, R4, R5, RZ HiloB=1 Mrg=1\n"
                "XmadR R8, R4, R7, R6 HiloA=1 HiloB=1 Psl=1 Mode=4",
                {{6, r6}, {7, r7}, {8, r8}, {8, a * b}});
    }
    // The same with B from a constant buffer.
    for (auto [a, b] : {std::pair<uint32_t, uint32_t>{0xDEADBEEF, 0xCAFEF00D}, {0x00000003, 0xFFFFFFFF}}) {
        const std::string cb = p.Constant(b);
        p.Check({{4, a}},
                "XmadC R6, R4, " + cb + ", RZ\nXmadC R7, R4, " + cb +
                    ", RZ HiloB=1 Mrg=1\nXmadR R8, R4, R7, R6 HiloA=1 HiloB=1 Psl=1 Mode=4",
                {{8, a * b}});
    }
    return p.Case("xmad_multiply");
}

ExecutionCase Xmad() {
    ResultProgram p;
    const uint32_t a = 0x8001F234;
    const uint32_t b = 0xC0039ABC;
    const uint32_t c = 0x87654321;
    const RegisterWords in = {{4, a}, {5, b}, {9, c}};
    std::string code;
    RegisterWords out;
    int reg = 10;
    // Every addend mode, with signed and unsigned halves.
    for (int mode = 0; mode <= 4; ++mode) {
        for (bool isSigned : {false, true}) {
            const XmadForm form{.Mode = mode, .ASigned = isSigned, .BSigned = isSigned, .HighA = true};
            code += "XmadR R" + std::to_string(reg) + ", R4, R5, R9 HiloA=1 Mode=" + std::to_string(mode) +
                    (isSigned ? " ASigned=1 BSigned=1" : "") + "\n";
            out.push_back({reg, Xmad(a, b, c, form)});
            ++reg;
        }
    }
    p.Check(in, code, out);
    // The I form's 16 bits are zero-extended; C and RC take the two-bit mode.
    const std::string xmadB1 = p.Constant(0x00050007); // named first, in word order
    const std::string xmadB2 = p.Constant(0xFFFE0003);
    const std::string xmadC = p.Constant(0x0000ABCD);
    p.Check(in,
            "XmadI Dest=R10 SrcA=R4 [20..35]=0xFFFF SrcC=R9 ASigned=1 Psl=1\n"
            "XmadI Dest=R11 SrcA=R4 [20..35]=0x8000 SrcC=R9 HiloA=1 Mrg=1 Mode=2\n"
            "XmadC R12, R4, " +
                xmadB1 +
                ", R9 HiloB=1 Psl=1 Mode=1\n"
                "XmadC R13, R4, " +
                xmadB2 +
                ", R9 HiloB=1 BSigned=1 Mrg=1 Mode=3\n"
                "XmadRc R14, R4, R5, " +
                xmadC + " HiloB=1 Mode=2",
            {{10, Xmad(a, 0xFFFF, c, {.ASigned = true, .Psl = true})},
             {11, Xmad(a, 0x8000, c, {.Mode = 2, .HighA = true, .Mrg = true})},
             {12, Xmad(a, 0x00050007, c, {.Mode = 1, .HighB = true, .Psl = true})},
             {13, Xmad(a, 0xFFFE0003, c, {.Mode = 3, .BSigned = true, .HighB = true, .Mrg = true})},
             {14, Xmad(a, b, 0x0000ABCD, {.Mode = 2, .HighB = true})}});
    // The flags see the product and the addend, and X adds the carry.
    {
        const XmadForm low{};
        const XmadForm high{.HighA = true, .HighB = true};
        Sum first = AddWithFlags(XmadProduct(a, b, low), XmadAddend(a, b, 0xFFFF0000, low));
        Sum second =
            AddWithFlags(XmadProduct(a, b, high), XmadAddend(a, b, 0xFFFF0000, high), /*extended=*/true, first.After);
        p.Check({{4, a}, {5, b}, {9, 0xFFFF0000}},
                "XmadR R10, R4, R5, R9 WriteCC=1\nXmadR R11, R4, R5, R9 HiloA=1 HiloB=1 X=1 WriteCC=1" + ReadFlags,
                Join({{10, first.Value}, {11, second.Value}}, WordsOf(second.After)));
    }
    return p.Case("xmad");
}

std::vector<ExecutionCase> IntegerArithmeticCases() {
    return {Iadd(), Iadd3(), Iscadd(), Lea(), Imad(), Imul(), XmadMultiply(), Xmad()};
}

} // namespace

BRIMCAST_EXECUTION_CASES(IntegerArithmetic, IntegerArithmeticCases);

} // namespace TestSupport::Vulkan
