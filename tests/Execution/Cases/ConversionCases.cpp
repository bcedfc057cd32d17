// Translated F2F, F2I, I2F and I2I on lavapipe: every format pair the
// instructions have, the rounding modes, the modifiers, saturation, byte
// selection, and values at the limits of the formats. Every check runs on
// inputs read at run time and again on inputs the optimiser folds
// (ResultProgram).
//
// Vulkan converts correctly rounded between floating-point formats and from
// integers to floating point, which the inexact cases rely on. Infinities
// rely on lavapipe keeping them (Vulkan promises it only to modules that
// declare SignedZeroInfNanPreserve). A NaN result is not compared: Vulkan
// keeps no NaN payload. F2I saturates: a value beyond the integer's range
// gives the nearest limit, a NaN gives 0.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "FloatWords.h"

namespace TestSupport::Vulkan {
namespace {

constexpr float Infinity = std::numeric_limits<float>::infinity();

// Format fields: DstFmt/SrcFmt 1 F16, 2 F32, 3 F64; IDstFmt of F2I 1 U16,
// 2 U32, 5 S16, 6 S32, 7 S64; ISrcFmt/IDstFmt of I2F and I2I 0 U8, 1 U16,
// 2 U32, 4 S8, 5 S16, 6 S32.
constexpr int F16 = 1;
constexpr int F32 = 2;
constexpr int F64 = 3;

std::string Fmt(const char* name, int value) {
    return std::string(" ") + name + "=" + std::to_string(value);
}

uint32_t Int(int64_t value) {
    return static_cast<uint32_t>(value);
}

// F2F: R4 = 2.5, R5 = -2.5, R6 = 1.7, R7 = -1.7, R10 = 3.5, R11 = 0.25.
ExecutionCase FloatToFloat() {
    ResultProgram p;
    const RegisterWords singles = {{4, Word(2.5f)},  {5, Word(-2.5f)}, {6, Word(1.7f)},
                                   {7, Word(-1.7f)}, {10, Word(3.5f)}, {11, Word(0.25f)}};
    const std::string f32 = Fmt("SrcFmt", F32) + Fmt("DstFmt", F32);
    // Rounding to an integral value in the same format: 4 to nearest even,
    // 5 down, 6 up, 7 toward zero; 0-3 leave the value alone.
    struct Rounding {
        int Mode;
        float (*Reference)(float);
        const char* Name;
    };
    const Rounding roundings[] = {{4, [](float v) { return std::nearbyint(v); }, "RNI"},
                                  {5, [](float v) { return std::floor(v); }, "FLOOR"},
                                  {6, [](float v) { return std::ceil(v); }, "CEIL"},
                                  {7, [](float v) { return std::trunc(v); }, "TRUNC"},
                                  {1, [](float v) { return v; }, "mode 1"}};
    const float values[] = {2.5f, -2.5f, 1.7f, -1.7f, 3.5f};
    const int registers[] = {4, 5, 6, 7, 10};
    for (const Rounding& rounding : roundings) {
        RegisterWords outputs;
        std::string code;
        for (int i = 0; i < 5; ++i) {
            code += "F2fR Dest=R" + std::to_string(12 + i) + " SrcB=R" + std::to_string(registers[i]) + f32 +
                    " RoundMode=" + std::to_string(rounding.Mode) + "\n";
            outputs.emplace_back(12 + i, Word(rounding.Reference(values[i])));
        }
        p.Check(singles, code, outputs, std::string("F2F.F32.F32.") + rounding.Name + " of 2.5, -2.5, 1.7, -1.7, 3.5");
    }
    p.Check(singles, "F2fR Dest=R12 SrcB=R7" + f32 + " RoundMode=5 AbsB=1", {{12, Word(1.0f)}}, "F2F.FLOOR |-1.7|");
    p.Check(singles, "F2fR Dest=R12 SrcB=R6" + f32 + " RoundMode=5 NegB=1", {{12, Word(-2.0f)}}, "F2F.FLOOR -1.7");
    p.Check(singles, "F2fR Dest=R12 SrcB=R7" + f32 + " RoundMode=7 AbsB=1 NegB=1", {{12, Word(-1.0f)}},
            "F2F.TRUNC -|-1.7|");
    p.Check(singles,
            "F2fR Dest=R12 SrcB=R6" + f32 + " Sat=1\nF2fR Dest=R13 SrcB=R7" + f32 + " Sat=1\nF2fR Dest=R14 SrcB=R11" +
                f32 + " Sat=1",
            {{12, Word(1.0f)}, {13, Word(0.0f)}, {14, Word(0.25f)}}, "F2F.SAT of 1.7, -1.7, 0.25");
    // Between single and double precision.
    p.Check(singles, "F2fR Dest=R12 SrcB=R6" + Fmt("SrcFmt", F32) + Fmt("DstFmt", F64), DoubleAt(12, double{1.7f}),
            "F2F.F64.F32 1.7");
    const double nearOne = 1.0 + 0x1p-23 + 0x1p-26;
    p.Check(DoubleAt(4, nearOne), "F2fR Dest=R12 SrcB=R4" + Fmt("SrcFmt", F64) + Fmt("DstFmt", F32),
            {{12, Word(1.0f + 0x1p-23f)}}, "F2F.F32.F64 rounds to nearest");
    // The integral rounding needs equal formats: TRUNC is not applied here.
    p.Check(DoubleAt(4, 1.75), "F2fR Dest=R12 SrcB=R4" + Fmt("SrcFmt", F64) + Fmt("DstFmt", F32) + " RoundMode=7",
            {{12, Word(1.75f)}}, "F2F.F32.F64 with TRUNC");
    p.Check(DoubleAt(4, -1.5), "F2fR Dest=R12 SrcB=R4" + Fmt("SrcFmt", F64) + Fmt("DstFmt", F64) + " RoundMode=5",
            DoubleAt(12, -2.0), "F2F.F64.F64.FLOOR -1.5");
    p.Check(DoubleAt(4, 1e300), "F2fR Dest=R12 SrcB=R4" + Fmt("SrcFmt", F64) + Fmt("DstFmt", F32),
            {{12, Word(Infinity)}}, "F2F.F32.F64 overflows to +inf");
    p.Check({{4, Word(-Infinity)}}, "F2fR Dest=R12 SrcB=R4" + Fmt("SrcFmt", F32) + Fmt("DstFmt", F64),
            DoubleAt(12, -std::numeric_limits<double>::infinity()), "F2F.F64.F32 -inf");
    p.Check({{4, Word(Infinity)}}, "F2fR Dest=R12 SrcB=R4" + f32 + " Sat=1", {{12, Word(1.0f)}}, "F2F.SAT +inf");
    // Halves: Sh picks the high half of the source; a half result is the low
    // half of the destination, the high half 0.
    const RegisterWords halves = {{4, HalfPair(1.5f, -3.0f)}};
    p.Check(halves,
            "F2fR Dest=R12 SrcB=R4" + Fmt("SrcFmt", F16) + Fmt("DstFmt", F32) + "\nF2fR Dest=R13 SrcB=R4" +
                Fmt("SrcFmt", F16) + Fmt("DstFmt", F32) + " Sh=1",
            {{12, Word(1.5f)}, {13, Word(-3.0f)}}, "F2F.F32.F16 of H0 and H1");
    p.Check(halves, "F2fR Dest=R12 SrcB=R4" + Fmt("SrcFmt", F16) + Fmt("DstFmt", F16) + " Sh=1 NegB=1",
            {{12, HalfPair(3.0f, 0.0f)}}, "F2F.F16.F16 -H1");
    p.Check(singles, "F2fR Dest=R12 SrcB=R11" + Fmt("SrcFmt", F32) + Fmt("DstFmt", F16), {{12, HalfPair(0.25f, 0.0f)}},
            "F2F.F16.F32 0.25");
    // The immediate and constant forms.
    p.Check({}, "F2fI Dest=R12 Imm20=2.5" + f32 + " RoundMode=6", {{12, Word(3.0f)}}, "F2F.CEIL immediate 2.5");
    const std::string constant = p.Constant(Word(-2.5f));
    p.Check({}, "F2fC Dest=R12 Cbuf=" + constant + f32 + " RoundMode=4", {{12, Word(-2.0f)}}, "F2F.RNI constant -2.5");
    return p.Case("f2f");
}

// F2I: rounding modes 0 to nearest even, 1 down, 2 up, 3 toward zero.
ExecutionCase FloatToInteger() {
    ResultProgram p;
    const RegisterWords singles = {{4, Word(2.5f)},  {5, Word(-2.5f)}, {6, Word(1.7f)},
                                   {7, Word(-1.7f)}, {10, Word(3.5f)}, {11, Word(-0.0f)}};
    const float values[] = {2.5f, -2.5f, 1.7f, -1.7f, 3.5f, -0.0f};
    const int registers[] = {4, 5, 6, 7, 10, 11};
    const std::string s32 = Fmt("SrcFmt", F32) + Fmt("IDstFmt", 6);
    struct Rounding {
        int Mode;
        float (*Reference)(float);
        const char* Name;
    };
    const Rounding roundings[] = {{0, [](float v) { return std::nearbyint(v); }, "RN"},
                                  {1, [](float v) { return std::floor(v); }, "FLOOR"},
                                  {2, [](float v) { return std::ceil(v); }, "CEIL"},
                                  {3, [](float v) { return std::trunc(v); }, "TRUNC"}};
    for (const Rounding& rounding : roundings) {
        RegisterWords outputs;
        std::string code;
        for (int i = 0; i < 6; ++i) {
            code += "F2iR Dest=R" + std::to_string(12 + i) + " SrcB=R" + std::to_string(registers[i]) + s32 +
                    " RoundMode=" + std::to_string(rounding.Mode) + "\n";
            outputs.emplace_back(12 + i, Int(static_cast<int64_t>(rounding.Reference(values[i]))));
        }
        p.Check(singles, code, outputs,
                std::string("F2I.S32.F32.") + rounding.Name + " of 2.5, -2.5, 1.7, -1.7, 3.5, -0.0");
    }
    p.Check(singles, "F2iR Dest=R12 SrcB=R7" + s32 + " RoundMode=3 NegB=1", {{12, 1}}, "F2I.TRUNC -(-1.7)");
    p.Check(singles, "F2iR Dest=R12 SrcB=R7" + s32 + " RoundMode=1 AbsB=1", {{12, 1}}, "F2I.FLOOR |-1.7|");
    // S64 converts as S32 and writes only the destination.
    p.Check(Concat(singles, {{13, 0x1234}}), "F2iR Dest=R12 SrcB=R5" + Fmt("SrcFmt", F32) + Fmt("IDstFmt", 7),
            {{12, Int(-2)}, {13, 0x1234}}, "F2I.S64.F32 -2.5");
    // Unsigned destinations take the maximum with 0 first; 16-bit ones clamp.
    const RegisterWords limits = {
        {4, Word(-1.7f)}, {5, Word(3.0e9f)}, {6, Word(40000.0f)}, {7, Word(-40000.0f)}, {10, Word(70000.0f)}};
    p.Check(limits,
            "F2iR Dest=R12 SrcB=R4" + Fmt("SrcFmt", F32) + Fmt("IDstFmt", 2) + " RoundMode=1\nF2iR Dest=R13 SrcB=R5" +
                Fmt("SrcFmt", F32) + Fmt("IDstFmt", 2),
            {{12, 0}, {13, 3000000000u}}, "F2I.U32 of -1.7 and 3e9");
    p.Check(limits,
            "F2iR Dest=R12 SrcB=R6" + Fmt("SrcFmt", F32) + Fmt("IDstFmt", 5) + "\nF2iR Dest=R13 SrcB=R7" +
                Fmt("SrcFmt", F32) + Fmt("IDstFmt", 5),
            {{12, 32767}, {13, Int(-32768)}}, "F2I.S16 of 40000 and -40000");
    p.Check(limits,
            "F2iR Dest=R12 SrcB=R10" + Fmt("SrcFmt", F32) + Fmt("IDstFmt", 1) + "\nF2iR Dest=R13 SrcB=R4" +
                Fmt("SrcFmt", F32) + Fmt("IDstFmt", 1),
            {{12, 65535}, {13, 0}}, "F2I.U16 of 70000 and -1.7");
    // Beyond the range of 32-bit integers, and NaN.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const RegisterWords outside = {{4, Word(3.0e9f)}, {5, Word(-3.0e9f)},   {6, Word(nan)},
                                   {7, Word(5.0e9f)}, {10, Word(Infinity)}, {11, Word(-Infinity)}};
    p.Check(outside,
            "F2iR Dest=R12 SrcB=R4" + s32 + "\nF2iR Dest=R13 SrcB=R5" + s32 + "\nF2iR Dest=R14 SrcB=R6" + s32 +
                "\nF2iR Dest=R15 SrcB=R10" + s32 + "\nF2iR Dest=R16 SrcB=R11" + s32,
            {{12, 0x7FFFFFFFu}, {13, 0x80000000u}, {14, 0}, {15, 0x7FFFFFFFu}, {16, 0x80000000u}},
            "F2I.S32 of 3e9, -3e9, NaN, +inf, -inf");
    const std::string u32 = Fmt("SrcFmt", F32) + Fmt("IDstFmt", 2);
    p.Check(outside,
            "F2iR Dest=R12 SrcB=R7" + u32 + "\nF2iR Dest=R13 SrcB=R6" + u32 + "\nF2iR Dest=R14 SrcB=R10" + u32 +
                "\nF2iR Dest=R15 SrcB=R11" + u32,
            {{12, 0xFFFFFFFFu}, {13, 0}, {14, 0xFFFFFFFFu}, {15, 0}}, "F2I.U32 of 5e9, NaN, +inf, -inf");
    p.Check(outside, "F2iR Dest=R12 SrcB=R4" + Fmt("SrcFmt", F32) + Fmt("IDstFmt", 5), {{12, 32767}}, "F2I.S16 of 3e9");
    p.Check(DoubleAt(4, 1e10),
            "F2iR Dest=R12 SrcB=R4" + Fmt("SrcFmt", F64) + Fmt("IDstFmt", 6) + "\nF2iR Dest=R13 SrcB=R4" +
                Fmt("SrcFmt", F64) + Fmt("IDstFmt", 2),
            {{12, 0x7FFFFFFFu}, {13, 0xFFFFFFFFu}}, "F2I.S32 and U32 of the double 1e10");
    p.Check(DoubleAt(4, -1e10), "F2iR Dest=R12 SrcB=R4" + Fmt("SrcFmt", F64) + Fmt("IDstFmt", 6), {{12, 0x80000000u}},
            "F2I.S32 of the double -1e10");
    // Double and half sources.
    p.Check(DoubleAt(4, -2.5), "F2iR Dest=R12 SrcB=R4" + Fmt("SrcFmt", F64) + Fmt("IDstFmt", 6) + " RoundMode=1",
            {{12, Int(-3)}}, "F2I.S32.F64.FLOOR -2.5");
    p.Check(DoubleAt(4, 4294967295.0), "F2iR Dest=R12 SrcB=R4" + Fmt("SrcFmt", F64) + Fmt("IDstFmt", 2),
            {{12, 0xFFFFFFFFu}}, "F2I.U32.F64 4294967295");
    p.Check({{4, HalfPair(1.5f, -3.0f)}}, "F2iR Dest=R12 SrcB=R4" + Fmt("SrcFmt", F16) + Fmt("IDstFmt", 6) + " Sh=1",
            {{12, Int(-3)}}, "F2I.S32.F16 of H1");
    p.Check({}, "F2iI Dest=R12 Imm20=-2.5" + s32 + " RoundMode=2", {{12, Int(-2)}}, "F2I.CEIL immediate -2.5");
    const std::string constant = p.Constant(Word(1.5f));
    p.Check({}, "F2iC Dest=R12 Cbuf=" + constant + s32, {{12, 2}}, "F2I.RN constant 1.5");
    return p.Case("f2i");
}

// I2F: the source format's bits, taken at ByteSel * 8 for 8- and 16-bit
// sources, after the modifiers of the whole register.
ExecutionCase IntegerToFloat() {
    ResultProgram p;
    auto i2f = [](int dest, int source, int srcFmt, int dstFmt) {
        return "I2fR Dest=R" + std::to_string(dest) + " SrcB=R" + std::to_string(source) + Fmt("ISrcFmt", srcFmt) +
               Fmt("DstFmt", dstFmt);
    };
    const RegisterWords words = {{4, Int(-7)}, {5, 0xFFFFFFFFu}, {6, 0x80000000u}, {7, 16777217u}};
    p.Check(words,
            i2f(12, 4, 6, F32) + "\n" + i2f(13, 5, 2, F32) + "\n" + i2f(14, 6, 6, F32) + "\n" + i2f(15, 7, 2, F32),
            {{12, Word(-7.0f)}, {13, Word(4294967296.0f)}, {14, Word(-2147483648.0f)}, {15, Word(16777216.0f)}},
            "I2F.F32 of S32 -7, U32 0xFFFFFFFF, S32 INT_MIN, U32 2^24+1");
    // The same register as U32 and as S32.
    p.Check(words, i2f(12, 5, 6, F32) + "\n" + i2f(13, 6, 2, F32), {{12, Word(-1.0f)}, {13, Word(2147483648.0f)}},
            "I2F.F32 of S32 0xFFFFFFFF and U32 0x80000000");
    const RegisterWords bytes = {{4, 0x00F0AB00u}};
    p.Check(bytes,
            i2f(12, 4, 4, F32) + " ByteSel=2\n" + i2f(13, 4, 0, F32) + " ByteSel=2\n" + i2f(14, 4, 5, F32) +
                " ByteSel=1\n" + i2f(15, 4, 1, F32) + " ByteSel=1",
            {{12, Word(-16.0f)}, {13, Word(240.0f)}, {14, Word(-3925.0f)}, {15, Word(61611.0f)}},
            "I2F.F32 of S8 and U8 at byte 2, S16 and U16 at byte 1");
    // NegB negates the whole register before the byte is taken.
    p.Check({{4, 0x10u}, {5, Int(-5)}}, i2f(12, 4, 4, F32) + " NegB=1\n" + i2f(13, 5, 6, F32) + " AbsB=1",
            {{12, Word(-16.0f)}, {13, Word(5.0f)}}, "I2F.F32 of -(0x10) as S8, |-5| as S32");
    p.Check(words, i2f(12, 4, 6, F64), DoubleAt(12, -7.0), "I2F.F64 of S32 -7");
    p.Check(words, i2f(12, 5, 2, F64), DoubleAt(12, 4294967295.0), "I2F.F64 of U32 0xFFFFFFFF");
    p.Check({{4, 3u}}, i2f(12, 4, 6, F16), {{12, HalfPair(3.0f, 0.0f)}}, "I2F.F16 of S32 3");
    // The immediate is a sign-extended 20-bit integer.
    p.Check({}, "I2fI Dest=R12 Imm20=0xFFFFF" + Fmt("ISrcFmt", 6) + Fmt("DstFmt", F32), {{12, Word(-1.0f)}},
            "I2F.F32 of immediate -1");
    const std::string constant = p.Constant(100000u);
    p.Check({}, "I2fC Dest=R12 Cbuf=" + constant + Fmt("ISrcFmt", 2) + Fmt("DstFmt", F32), {{12, Word(100000.0f)}},
            "I2F.F32 of constant 100000");
    return p.Case("i2f");
}

// I2I: extraction by the source format, the modifiers, then saturation by
// both formats' signedness (a negative signed value is 0 in an unsigned
// format, an unsigned value above a signed maximum is that maximum).
ExecutionCase IntegerToInteger() {
    ResultProgram p;
    auto i2i = [](int dest, int source, int srcFmt, int dstFmt) {
        return "I2iR Dest=R" + std::to_string(dest) + " SrcB=R" + std::to_string(source) + Fmt("ISrcFmt", srcFmt) +
               Fmt("IDstFmt", dstFmt);
    };
    const RegisterWords words = {{4, 0xFFFFFFFFu}, {5, 200u},     {6, Int(-200)},
                                 {7, 300u},        {10, Int(-5)}, {11, 0x80000000u}};
    p.Check(words,
            i2i(12, 4, 4, 0) + " Sat=1\n" + i2i(13, 4, 2, 6) + " Sat=1\n" + i2i(14, 5, 6, 4) + " Sat=1\n" +
                i2i(15, 6, 6, 4) + " Sat=1",
            {{12, 0}, {13, 0x7FFFFFFFu}, {14, 127}, {15, Int(-128)}},
            "I2I.SAT U8 of S8 -1, S32 of U32 0xFFFFFFFF, S8 of S32 200 and -200");
    p.Check(words,
            i2i(12, 7, 2, 0) + " Sat=1\n" + i2i(13, 10, 6, 1) + " Sat=1\n" + i2i(14, 4, 6, 2) + " Sat=1\n" +
                i2i(15, 11, 2, 4) + " Sat=1",
            {{12, 255}, {13, 0}, {14, 0}, {15, 127}},
            "I2I.SAT U8 of U32 300, U16 of S32 -5, U32 of S32 -1, S8 of U32 0x80000000");
    p.Check(words, i2i(12, 5, 6, 6) + " Sat=1\n" + i2i(13, 11, 6, 6) + " Sat=1", {{12, 200}, {13, 0x80000000u}},
            "I2I.SAT S32 of S32 keeps 200 and INT_MIN");
    // Without saturation the whole extracted value is written.
    p.Check({{4, 0x12348000u}, {5, 0xAB000000u}},
            i2i(12, 4, 5, 4) + "\n" + i2i(13, 5, 0, 2) + " ByteSel=3\n" + i2i(14, 5, 4, 6) + " ByteSel=3",
            {{12, 0xFFFF8000u}, {13, 0xABu}, {14, 0xFFFFFFABu}}, "I2I of S16 0x8000, U8 and S8 at byte 3");
    p.Check({{4, 5u}, {5, 0x80000000u}, {6, 0x000000FBu}},
            i2i(12, 4, 6, 6) + " NegB=1\n" + i2i(13, 5, 6, 6) + " AbsB=1\n" + i2i(14, 6, 4, 6) + " AbsB=1\n" +
                i2i(15, 6, 4, 0) + " NegB=1 Sat=1",
            {{12, Int(-5)}, {13, 0x80000000u}, {14, 5}, {15, 5}}, "I2I -5, |INT_MIN|, |S8 0xFB|, U8.SAT of -(S8 0xFB)");
    // The immediate is a sign-extended 20-bit integer.
    p.Check({}, "I2iI Dest=R12 Imm20=0x80000" + Fmt("ISrcFmt", 6) + Fmt("IDstFmt", 6), {{12, 0xFFF80000u}},
            "I2I of immediate 0x80000");
    const std::string constant = p.Constant(0x1FFu);
    p.Check({}, "I2iC Dest=R12 Cbuf=" + constant + Fmt("ISrcFmt", 2) + Fmt("IDstFmt", 0) + " Sat=1", {{12, 255}},
            "I2I.SAT U8 of constant 0x1FF");
    return p.Case("i2i");
}

std::vector<ExecutionCase> ConversionCases() {
    return {FloatToFloat(), FloatToInteger(), IntegerToFloat(), IntegerToInteger()};
}

} // namespace

BRIMCAST_EXECUTION_CASES(Conversion, ConversionCases);

} // namespace TestSupport::Vulkan
