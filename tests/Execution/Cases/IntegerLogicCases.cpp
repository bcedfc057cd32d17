// Bitwise logic run end to end: LOP and LOP32I with every operation, the
// operand inversions, the predicate result and the zero and sign flags, and
// LOP3 with every one of the 256 truth tables, each turned into its short
// expression by the emitter. The expected words come from evaluating the
// truth table bit by bit.

#include <cstdint>
#include <string>
#include <vector>

#include "ResultProgram.h"

namespace TestSupport::Vulkan {
namespace {

using namespace ResultWords;

// The function a truth table gives: bit i of the table is the result for
// a = bit 2 of i, b = bit 1 and c = bit 0, bit by bit of the three words.
uint32_t TruthTable(uint32_t table, uint32_t a, uint32_t b, uint32_t c) {
    uint32_t result = 0;
    for (uint32_t i = 0; i < 8; ++i) {
        if (((table >> i) & 1u) != 0) {
            result |= ((i & 4u) != 0 ? a : ~a) & ((i & 2u) != 0 ? b : ~b) & ((i & 1u) != 0 ? c : ~c);
        }
    }
    return result;
}

enum LogicOp { And = 0, Or = 1, Xor = 2, PassB = 3 };

uint32_t Logic(int op, uint32_t a, uint32_t b) {
    switch (op) {
    case And:
        return a & b;
    case Or:
        return a | b;
    case Xor:
        return a ^ b;
    default:
        return b;
    }
}

ExecutionCase Lop() {
    ResultProgram p;
    const uint32_t a = 0xF0F0FF00;
    const uint32_t b = 0xCCCC0F0F;
    // Every operation with every inversion of A and B.
    std::string code;
    RegisterWords out;
    int reg = 6;
    for (int op = And; op <= PassB; ++op) {
        for (int negate = 0; negate < 4; ++negate) {
            const bool negA = (negate & 1) != 0;
            const bool negB = (negate & 2) != 0;
            code += "LopR R" + std::to_string(reg) + ", PT, R4, R5 LogicOp=" + std::to_string(op) +
                    " NegA=" + std::to_string(negA) + " NegB=" + std::to_string(negB) + "\n";
            out.push_back({reg, Logic(op, negA ? ~a : a, negB ? ~b : b)});
            ++reg;
        }
    }
    p.Check({{4, a}, {5, b}}, code, out);
    // The predicate gets false, true, "the result is 0" or "it is not".
    for (auto [x, y] : {std::pair<uint32_t, uint32_t>{0xFF00, 0x00FF}, {0xFF00, 0x0F00}}) {
        const uint32_t r = x & y;
        p.Check({{4, x}, {5, y}},
                "LopR R6, P1, R4, R5 LogicOp=0 PredicateOp=0\nLopR R7, P2, R4, R5 LogicOp=0 PredicateOp=1\n"
                "LopR R8, P3, R4, R5 LogicOp=0 PredicateOp=2\nLopR R9, P4, R4, R5 LogicOp=0 PredicateOp=3" +
                    PredicateToRegister(10, 1) + PredicateToRegister(11, 2) + PredicateToRegister(12, 3) +
                    PredicateToRegister(13, 4),
                {{6, r}, {7, r}, {8, r}, {9, r}, {10, 0}, {11, 1}, {12, r == 0 ? 1u : 0u}, {13, r != 0 ? 1u : 0u}});
    }
    // The flags: Z and N of the result; with X, Z stays set only if it was.
    for (auto [x, y] : {std::pair<uint32_t, uint32_t>{0x80000001, 0x80000003}, {0x0F, 0xF0}, {0, 0}, {1, 0}}) {
        const uint32_t r = x & y;
        const bool zeroBefore = x + y == 0;
        p.Check({{4, x}, {5, y}},
                "LopR R6, PT, R4, R5 LogicOp=0 WriteCC=1" + ReadZeroAndSign +
                    "\nIaddR RZ, R4, R5 WriteCC=1\nLopR R7, PT, R4, R5 LogicOp=0 X=1 WriteCC=1"
                    "\nCset R22, PT Ccc=10\nCset R23, PT Ccc=21",
                {{6, r},
                 {20, AllOnes(r == 0)},
                 {21, AllOnes((r >> 31) != 0)},
                 {7, r},
                 {22, AllOnes(r == 0 && zeroBefore)},
                 {23, AllOnes((r >> 31) != 0)}});
    }
    // The immediate is sign-extended from its 20 bits.
    p.Check({{4, a}},
            "LopI R6, PT, R4, 0x7F LogicOp=1\nLopI R7, PT, R4, -2 LogicOp=0\nLopI R8, PT, R4, 0x0FFFF LogicOp=3 NegB=1\n"
            "LopC R9, PT, R4, " +
                p.Constant(0x12345678) + " LogicOp=2 NegB=1",
            {{6, a | 0x7F}, {7, a & 0xFFFFFFFE}, {8, 0xFFFF0000}, {9, a ^ ~0x12345678u}});
    return p.Case("lop");
}

ExecutionCase Lop32i() {
    ResultProgram p;
    const uint32_t a = 0xF0F0FF00;
    const uint32_t imm = 0xCCCC0F0F;
    std::string code;
    RegisterWords out;
    int reg = 6;
    for (int op = And; op <= PassB; ++op) {
        for (int negate = 0; negate < 4; ++negate) {
            const bool negA = (negate & 1) != 0;
            const bool negB = (negate & 2) != 0;
            code += "Lop32i R" + std::to_string(reg) + ", R4, 0xCCCC0F0F LogicOp=" + std::to_string(op) +
                    " NegA=" + std::to_string(negA) + " NegB=" + std::to_string(negB) + "\n";
            out.push_back({reg, Logic(op, negA ? ~a : a, negB ? ~imm : imm)});
            ++reg;
        }
    }
    p.Check({{4, a}}, code, out);
    p.Check({{4, 0x80000000}}, "Lop32i R6, R4, 0x80000001 LogicOp=0 WriteCC=1" + ReadZeroAndSign,
            {{6, 0x80000000}, {20, 0}, {21, 0xFFFFFFFF}});
    p.Check({{4, 0x0000FFFF}}, "Lop32i R6, R4, 0xFFFF0000 LogicOp=0 WriteCC=1" + ReadZeroAndSign,
            {{6, 0}, {20, 0xFFFFFFFF}, {21, 0}});
    return p.Case("lop32i");
}

// Every truth table on inputs whose bits go through all eight combinations
// of a, b and c, so that each result word shows the whole function. Words
// 128k to 128k+63 hold tables 64k to 64k+63 computed at run time, the next 64
// the same tables folded.
ExecutionCase Lop3Tables() {
    ResultProgram p;
    const uint32_t a = 0xF0F0F0F0;
    const uint32_t b = 0xCCCCCCCC;
    const uint32_t c = 0xAAAAAAAA;
    for (uint32_t first = 0; first < 256; first += 64) {
        std::string code;
        RegisterWords out;
        for (uint32_t table = first; table < first + 64; ++table) {
            const int reg = static_cast<int>(8 + table - first);
            code += "Lop3R R" + std::to_string(reg) + ", PT, R4, R5, R6 TruthTable=" + std::to_string(table) + "\n";
            out.push_back({reg, TruthTable(table, a, b, c)});
        }
        p.Check({{4, a}, {5, b}, {6, c}}, code, out);
    }
    return p.Case("lop3_tables");
}

ExecutionCase Lop3Forms() {
    ResultProgram p;
    const uint32_t a = 0x12345678;
    const uint32_t b = 0x9ABCDEF0;
    const uint32_t c = 0x0F1E2D3C;
    // The tables worked through as examples, on words that are not patterns.
    std::string code;
    RegisterWords out;
    int reg = 8;
    for (uint32_t table : {0x0Fu, 0x33u, 0x5Au, 0x88u, 0xACu, 0xD2u, 0xB4u, 0x17u, 0x69u, 0xF0u, 0xCCu, 0xAAu, 0x00u,
                           0xFFu, 0xE8u, 0x96u}) {
        code += "Lop3R R" + std::to_string(reg) + ", PT, R4, R5, R6 TruthTable=" + std::to_string(table) + "\n";
        out.push_back({reg, TruthTable(table, a, b, c)});
        ++reg;
    }
    p.Check({{4, a}, {5, b}, {6, c}}, code, out);
    // The I and C forms; the predicate result; the flags.
    p.Check({{4, a}, {6, c}},
            "Lop3I R7, R4, 0x0F0F, R6 TruthTable=0xE8\nLop3I R8, R4, -16, R6 TruthTable=0x78\nLop3C R9, R4, " +
                p.Constant(b) + ", R6 TruthTable=0xCA",
            {{7, TruthTable(0xE8, a, 0x0F0F, c)}, {8, TruthTable(0x78, a, 0xFFFFFFF0, c)}, {9, TruthTable(0xCA, a, b, c)}});
    for (uint32_t x : {0x0u, 0x80000000u}) {
        const uint32_t r = TruthTable(0x96, x, b, b);
        p.Check({{4, x}, {5, b}},
                "Lop3R R7, P2, R4, R5, R5 TruthTable=0x96 PredicateOp=3 WriteCC=1" + ReadZeroAndSign +
                    PredicateToRegister(8, 2),
                {{7, r}, {20, AllOnes(r == 0)}, {21, AllOnes((r >> 31) != 0)}, {8, r != 0 ? 1u : 0u}});
    }
    // With X, Z stays set only if it was.
    for (auto [x, y] : {std::pair<uint32_t, uint32_t>{0x0F, 0xF0}, {0, 0}, {1, 0xFFFFFFFF}}) {
        const uint32_t r = x & y;
        const bool zeroBefore = x + y == 0;
        p.Check({{4, x}, {5, y}},
                "IaddR RZ, R4, R5 WriteCC=1\nLop3R R7, PT, R4, R5, R5 TruthTable=0xC0 X=1 WriteCC=1" + ReadZeroAndSign,
                {{7, r}, {20, AllOnes(r == 0 && zeroBefore)}, {21, AllOnes((r >> 31) != 0)}});
    }
    return p.Case("lop3_forms");
}

std::vector<ExecutionCase> IntegerLogicCases() {
    return {Lop(), Lop32i(), Lop3Tables(), Lop3Forms()};
}

} // namespace

BRIMCAST_EXECUTION_CASES(IntegerLogic, IntegerLogicCases);

} // namespace TestSupport::Vulkan
