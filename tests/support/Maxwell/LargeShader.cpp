/*
 * Generates assembly text of an exact length by spending an instruction budget. The main function
 * gets a prologue, sections in a fixed cycle of six kinds, filler arithmetic and Exit; helpers of
 * fixed length follow. A Writer counts the lines and derives registers, forms, guards and label
 * names from its counters, so nothing is random. Apart from the loop counters, sections write only
 * pool registers, which keeps R0, R20 and R21 intact.
 */
#include "support/Maxwell/LargeShader.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

namespace TestSupport::Maxwell {
namespace {

// Registers the arithmetic reads and writes; R30 and R31 count the loops.
constexpr std::array<std::string_view, 27> Pool = {"R1",  "R2",  "R3",  "R4",  "R5",  "R6",  "R7",
                                                   "R8",  "R9",  "R10", "R11", "R12", "R13", "R14",
                                                   "R15", "R16", "R17", "R18", "R19", "R22", "R23",
                                                   "R24", "R25", "R26", "R27", "R28", "R29"};

// One arithmetic instruction per entry: %d is written, %a, %b and %c are read.
constexpr std::array<std::string_view, 22> Arithmetic = {
    "IaddR %d, %a, %b",
    "IaddI %d, %a, 7",
    "FaddR %d, %a, %b",
    "FmulR %d, %a, %b",
    "FfmaR %d, %a, %b, %c",
    "Lop3R %d, PT, %a, %b, %c TruthTable=0x96",
    "ShlI %d, %a, 3",
    "XmadR %d, %a, %b, %c",
    "ImnmxR %d, %a, %b, PT Signed=1",
    "SelR %d, %a, %b, P1",
    "I2fR %d, %a DstFmt=2 ISrcFmt=2",
    "F2iR %d, %a IDstFmt=2 SrcFmt=2",
    "BfeI %d, %a, 0x0804",
    "PopcR %d, %a",
    "IsetpR P1, PT, %a, %b, PT IComp=2",
    "Iadd3R %d, %a, %b, %c",
    "ImadI %d, %a, 7, %b",
    "Mufu %d, %a MufuOp=4",
    "FmnmxR %d, %a, %b, PT",
    "FsetpI P3, PT, %a, 0.5, PT FComp=1",
    "Hadd2R %d, %a SrcB=%b",
    "MovR %d, %a",
};

// P1 and P3 are set by entries of Arithmetic and P2 by IfElse. P0 is missing here and in
// Arithmetic because the loops branch on it.
constexpr std::array<std::string_view, 5> Guards = {"", "@P1 ", "", "@!P3 ", "@P2 "};

constexpr uint32_t HelperLength = 12;
// An upper bound on the lines of one section; the longest write 16. A section that outgrows it can
// make Line throw near the end of the budget.
constexpr uint32_t LongestSection = 24;

class Writer {
public:
    explicit Writer(uint32_t instructions) : budget_(instructions) {}

    // Line stops at the budget, so this difference cannot wrap below zero.
    uint32_t Left() const { return budget_ - written_; }
    const std::string& Text() const { return text_; }

    void Line(std::string_view line) {
        if (written_ == budget_) {
            throw std::logic_error("large shader: over its instruction budget");
        }
        text_ += "        ";
        text_ += line;
        text_ += '\n';
        ++written_;
    }
    void Label(const std::string& name) {
        text_ += "    ";
        text_ += name;
        text_ += ":\n";
    }

    // The n-th register of the pool, rotated by the section number.
    std::string_view Reg(uint32_t n) const { return Pool[(section_ * 7 + n * 5) % Pool.size()]; }

    // Chooses form, guard and registers from the counters. The first call in section 0 runs with
    // section_ 1, n 0 and alu_ 0: form 3, the empty guard at index 2 and pool entries 7, 12 and
    // 17, giving "FmulR R8, R13, R18".
    void Alu(uint32_t n) {
        const uint32_t pick = (section_ * 3 + n * 11 + alu_) % Arithmetic.size();
        ++alu_;
        std::string line(Guards[(alu_ + section_) % Guards.size()]);
        const std::string_view form = Arithmetic[pick];
        for (size_t i = 0; i < form.size(); ++i) {
            if (form[i] != '%' || i + 1 == form.size()) {
                line += form[i];
                continue;
            }
            ++i;
            const uint32_t operand = form[i] == 'd' ? 0 : form[i] == 'a' ? 1 : form[i] == 'b' ? 2 : 3;
            line += Reg(n + operand);
        }
        Line(line);
    }

    // Labels must be unique in the whole text; the section number makes them so.
    std::string Name(std::string_view what) const { return std::string(what) + std::to_string(section_); }

    uint32_t NextSection() { return section_++; }

private:
    uint32_t budget_;
    uint32_t written_ = 0;
    uint32_t section_ = 0;
    uint32_t alu_ = 0;
    std::string text_;
};

std::string Join(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) {
        text += part;
    }
    return text;
}

void ArithmeticSection(Writer& w) {
    for (uint32_t i = 0; i < 16; ++i) {
        w.Alu(i);
    }
}

// R31 is reset inside the outer loop so that the inner count starts anew on each pass. The
// arithmetic forms leave R30, R31 and P0 alone, so the counts depend only on the lines written
// here.
void NestedLoops(Writer& w) {
    const std::string outer = w.Name("outer");
    const std::string inner = w.Name("inner");
    w.Line("Mov32i R30, 0");
    w.Label(outer);
    w.Line("Mov32i R31, 0");
    w.Label(inner);
    for (uint32_t i = 0; i < 5; ++i) {
        w.Alu(i);
    }
    w.Line("IaddI R31, R31, 1");
    w.Line("IsetpI P0, PT, R31, 3, PT IComp=1");
    w.Line("@P0 Bra " + inner);
    for (uint32_t i = 5; i < 8; ++i) {
        w.Alu(i);
    }
    w.Line("IaddI R30, R30, 1");
    w.Line("IsetpI P0, PT, R30, 4, PT IComp=1");
    w.Line("@P0 Bra " + outer);
}

// Ssy names the join before the branch splits the paths, and both arms end in Sync to meet there.
// The helper call sits in the first arm, so a function is called while the paths are apart.
void IfElse(Writer& w, uint32_t helpers, uint32_t section) {
    const std::string other = w.Name("else");
    const std::string join = w.Name("join");
    w.Line(Join({"IsetpR P2, PT, ", w.Reg(0), ", ", w.Reg(1), ", PT IComp=4"}));
    w.Line("Ssy " + join);
    w.Line("@P2 Bra " + other);
    for (uint32_t i = 0; i < 4; ++i) {
        w.Alu(i);
    }
    w.Line("Cal helper" + std::to_string(section % helpers));
    w.Line("Sync");
    w.Label(other);
    for (uint32_t i = 4; i < 9; ++i) {
        w.Alu(i);
    }
    w.Line("Sync");
    w.Label(join);
    w.Alu(9);
}

void Calls(Writer& w, uint32_t helpers, uint32_t section) {
    w.Line("Cal helper" + std::to_string(section % helpers));
    for (uint32_t i = 0; i < 6; ++i) {
        w.Alu(i);
    }
    w.Line("Cal helper" + std::to_string((section * 5 + 1) % helpers));
    w.Alu(6);
}

// Offsets stay multiples of 4 and wrap: section 3 loads at 12, stores at 268 and reads c[1] at
// byte 28. Reg(2) holds R0 * 4 for the next three accesses, which do not overwrite it because
// Reg(0) to Reg(6) are distinct registers.
void Memory(Writer& w, uint32_t section) {
    const std::string load = std::to_string((section * 4) % 512);
    const std::string store = std::to_string((section * 4 + 256) % 1024);
    const std::string cbuf = std::to_string(0x10 + (section % 32) * 4);
    w.Line(Join({"Ldg ", w.Reg(0), ", R20 Offset=", load, " Size=4 E=1"}));
    w.Alu(1);
    w.Line(Join({"@P1 Stg ", w.Reg(1), ", R20 Offset=", store, " Size=4 E=1"}));
    w.Line(Join({"ShlI ", w.Reg(2), ", R0, 2"}));
    w.Line(Join({"Sts ", w.Reg(3), ", ", w.Reg(2), " Size=4"}));
    w.Line(Join({"Lds ", w.Reg(4), ", ", w.Reg(2), " Size=4"}));
    w.Line(Join({"Ldc ", w.Reg(5), ", ", w.Reg(2), " Slot=2 Offset=0 Size=4"}));
    w.Line(Join({"MovC ", w.Reg(6), ", c[1][", cbuf, "]"}));
    w.Alu(6);
    w.Alu(7);
}

// TEX and TLD on 2D textures: Dim [28..30], ComponentMask [31..34], Handle
// [36..48], TEX's LodMode [55..57].
void Textures(Writer& w, uint32_t section) {
    // Section 5 uses handle 92, section 11 handle 96. The coordinates go to R24 and R25 because
    // Tex reads its 2D coordinates from the pair starting at R24.
    const std::string handle = std::to_string(90 + (section % 4) * 2);
    w.Line(Join({"I2fR R24, ", w.Reg(0), " DstFmt=2 ISrcFmt=2"}));
    w.Line(Join({"I2fR R25, ", w.Reg(1), " DstFmt=2 ISrcFmt=2"}));
    w.Line(Join({"Tex R26, PT, R24, RZ [28..30]=2 [31..34]=3 [36..48]=", handle, " [55..57]=1"}));
    w.Alu(2);
    w.Line(Join({"Tld ", w.Reg(3), ", PT, R0, RZ [28..30]=2 [31..34]=1 [36..48]=", handle}));
    w.Alu(4);
}

} // namespace

std::string LargeComputeShaderSource(uint32_t instructions) {
    if (instructions < 64) {
        throw std::invalid_argument("large shader: at least 64 instructions");
    }
    // A helper per 512 instructions, at least one and at most 32.
    const uint32_t helpers = std::min<uint32_t>(32, std::max<uint32_t>(1, instructions / 512));
    // The helpers' lines are taken off first so that the total is exact: 2048 instructions give 4
    // helpers with 48 lines and leave 2000 for the main function.
    Writer w(instructions - helpers * HelperLength);

    w.Line("S2r R0 SReg=33");
    w.Line("MovC R20, c[0][0x110]");
    w.Line("MovC R21, c[0][0x114]");
    for (uint32_t i = 0; i < 8; ++i) {
        w.Line(Join({"Mov32i ", Pool[i * 3], ", ", std::to_string(i * 3 + 1)}));
    }
    // The extra line is kept for Exit. NextSection advances the writer before the section is
    // written, so its names and registers use section + 1.
    while (w.Left() > LongestSection + 1) {
        const uint32_t section = w.NextSection();
        switch (section % 6) {
        case 0:
            ArithmeticSection(w);
            break;
        case 1:
            NestedLoops(w);
            break;
        case 2:
            IfElse(w, helpers, section);
            break;
        case 3:
            Memory(w, section);
            break;
        case 4:
            Calls(w, helpers, section);
            break;
        default:
            Textures(w, section);
            break;
        }
    }
    for (uint32_t i = 0; w.Left() > 1; ++i) {
        w.Alu(i);
    }
    w.Line("Exit");
    std::string text = w.Text();

    for (uint32_t h = 0; h < helpers; ++h) {
        Writer helper(HelperLength);
        // Gives the helpers five different starting points; helper 5 has the body of helper 0
        // under another label.
        for (uint32_t s = 0; s <= h % 5; ++s) {
            helper.NextSection();
        }
        helper.Label("helper" + std::to_string(h));
        for (uint32_t i = 0; i + 1 < HelperLength; ++i) {
            helper.Alu(i);
        }
        helper.Line("Ret");
        text += helper.Text();
    }
    return text;
}

} // namespace TestSupport::Maxwell
