/*
 * Finds a short bitwise expression for an 8-bit truth table by searching, not by minimising.
 * GetFromTruthTable walks the subsets of Steps; for each it reorders or negates the operands and
 * has PermuteTable rewrite the table to match, so that table and operands together still stand for
 * the requested function. GetExpr then recognises the rewritten table and appends its expression,
 * or returns null, after which the complement is offered. The steps, their bit positions and the
 * known tables depend on one another, so a change to one has to be checked against all 256 tables.
 */
#include "Tarnvale.Graphics.Shader/Instructions/Lop3Expression.h"

#include <array>
#include <string>
#include <utility>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitOperands.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Tarnvale::Graphics::Shader::Instructions::Lop3Expression {

using namespace Translation::EmitterContextInsts;
using InstEmitOperands::Const;
using Translation::EmitterContext;

namespace {

// One step of a candidate: the operands it changes and how the table
// follows, as the new positions of table bits 7 down to 0.
enum class StepKind { SwapXY, SwapXZ, SwapYZ, NotX, NotY, NotZ };

// Positions runs from bit 7 down to bit 0, so Positions[0] is where bit 7 goes. In a bit number x
// counts 4, y counts 2 and z counts 1: SwapXY sends bit 5 (x and z) to bit 3 (y and z), and NotX
// sends bit 7 to bit 3.
struct Step {
    StepKind Kind;
    std::array<int32_t, 8> Positions;
};

// Candidate i applies step k when bit k of i is set, in this order.
constexpr std::array<Step, 6> Steps = {{
    {StepKind::SwapXY, {7, 6, 3, 2, 5, 4, 1, 0}},
    {StepKind::SwapXZ, {7, 3, 5, 1, 6, 2, 4, 0}},
    {StepKind::SwapYZ, {7, 5, 6, 4, 3, 1, 2, 0}},
    {StepKind::NotX, {3, 2, 1, 0, 7, 6, 5, 4}},
    {StepKind::NotY, {5, 4, 7, 6, 1, 0, 3, 2}},
    {StepKind::NotZ, {6, 7, 4, 5, 2, 3, 0, 1}},
}};

// One candidate per subset of the six steps, 64 in all. The swaps hold the three low bits, so
// candidates 0 to 7 append no operand negations and are tried first; they already cover all six
// operand orders.
constexpr int32_t CandidateCount = 1 << Steps.size();

} // namespace

int32_t PermuteTable(int32_t table, int32_t p7, int32_t p6, int32_t p5, int32_t p4, int32_t p3, int32_t p2, int32_t p1,
                     int32_t p0) {
    // The parameters come highest bit first but are stored by bit number. With the SwapXY
    // positions, 0xF0 (bits 7 to 4) becomes bits 7, 6, 3 and 2, which is 0xCC.
    const std::array<int32_t, 8> positions = {p0, p1, p2, p3, p4, p5, p6, p7};
    int32_t result = 0;
    for (int32_t bit = 0; bit < 8; bit++) {
        const int32_t position = positions[static_cast<size_t>(bit)];
        // Checked for clear table bits too, so a bad position is reported whatever the table
        // holds, and before it can be used as a shift count.
        if (position < 0 || position > 7) {
            Common::ThrowArgumentOutOfRange("p" + std::to_string(bit));
        }
        if ((table >> bit & 1) != 0) {
            result |= 1 << position;
        }
    }
    return result;
}

// A case can be checked by putting x = 0xF0, y = 0xCC and z = 0xAA into its expression. The whole
// integer is matched, so the caller must clear everything above bit 7.
Operand* GetExpr(int32_t table, EmitterContext& context, Operand* x, Operand* y, Operand* z) {
    switch (table) {
    case 0x00:
        return Const(context, 0);
    // Set where exactly one of x, y and z is set: table bits 1, 2 and 4.
    case 0x16: { // (x | y) ^ (z | (x & y))
        Operand* xOrY = BitwiseOr(context, x, y);
        Operand* xAndY = BitwiseAnd(context, x, y);
        Operand* right = BitwiseOr(context, z, xAndY);
        return BitwiseExclusiveOr(context, xOrY, right);
    }
    case 0x1A: { // (x ^ z) & (~y | z)
        Operand* xXorZ = BitwiseExclusiveOr(context, x, z);
        Operand* notY = BitwiseNot(context, y);
        Operand* right = BitwiseOr(context, notY, z);
        return BitwiseAnd(context, xXorZ, right);
    }
    case 0x1E: { // x ^ (y | z)
        Operand* yOrZ = BitwiseOr(context, y, z);
        return BitwiseExclusiveOr(context, x, yOrZ);
    }
    case 0x3C:
        return BitwiseExclusiveOr(context, x, y);
    case 0x60: { // x & (y ^ z)
        Operand* yXorZ = BitwiseExclusiveOr(context, y, z);
        return BitwiseAnd(context, x, yXorZ);
    }
    case 0x78: { // x ^ (y & z)
        Operand* yAndZ = BitwiseAnd(context, y, z);
        return BitwiseExclusiveOr(context, x, yAndZ);
    }
    // Set where the three operands are not all equal.
    case 0x7E: { // (x ^ y) | (x ^ z)
        Operand* xXorY = BitwiseExclusiveOr(context, x, y);
        Operand* xXorZ = BitwiseExclusiveOr(context, x, z);
        return BitwiseOr(context, xXorY, xXorZ);
    }
    case 0x80: { // x & (y & z)
        Operand* yAndZ = BitwiseAnd(context, y, z);
        return BitwiseAnd(context, x, yAndZ);
    }
    case 0x96: { // x ^ (y ^ z)
        Operand* yXorZ = BitwiseExclusiveOr(context, y, z);
        return BitwiseExclusiveOr(context, x, yXorZ);
    }
    case 0xC0:
        return BitwiseAnd(context, x, y);
    // A bitwise select: y where x is set, z elsewhere. In numbers, 0xC0 | 0x0A = 0xCA.
    case 0xCA: { // (x & y) | (~x & z)
        Operand* xAndY = BitwiseAnd(context, x, y);
        Operand* notX = BitwiseNot(context, x);
        Operand* right = BitwiseAnd(context, notX, z);
        return BitwiseOr(context, xAndY, right);
    }
    case 0xE0: { // x & (y | z)
        Operand* yOrZ = BitwiseOr(context, y, z);
        return BitwiseAnd(context, x, yOrZ);
    }
    case 0xE8: { // (x | y) & (z | (x & y)): the majority of x, y and z
        Operand* xOrY = BitwiseOr(context, x, y);
        Operand* xAndY = BitwiseAnd(context, x, y);
        Operand* right = BitwiseOr(context, z, xAndY);
        return BitwiseAnd(context, xOrY, right);
    }
    // Hands back the operand itself with nothing appended, so the final result can be one of the
    // caller's own operands.
    case 0xF0:
        return x;
    case 0xF6: { // x | (y ^ z)
        Operand* yXorZ = BitwiseExclusiveOr(context, y, z);
        return BitwiseOr(context, x, yXorZ);
    }
    case 0xF8: { // x | (y & z)
        Operand* yAndZ = BitwiseAnd(context, y, z);
        return BitwiseOr(context, x, yAndZ);
    }
    case 0xFC:
        return BitwiseOr(context, x, y);
    case 0xFE: { // x | (y | z)
        Operand* yOrZ = BitwiseOr(context, y, z);
        return BitwiseOr(context, x, yOrZ);
    }
    case 0xFF:
        return Const(context, -1);
    default:
        return nullptr;
    }
}

Operand* GetFromTruthTable(EmitterContext& context, Operand* a, Operand* b, Operand* c, int32_t table) {
    table &= 0xFF;
    for (int32_t candidate = 0; candidate < CandidateCount; candidate++) {
        Operand* x = a;
        Operand* y = b;
        Operand* z = c;
        int32_t t = table;
        // After each step, t applied to x, y and z equals the requested table applied to a, b and
        // c. The operand change and the table change must therefore stay paired, and the steps act
        // on the slots as earlier steps left them.
        for (size_t k = 0; k < Steps.size(); k++) {
            if ((candidate >> k & 1) == 0) {
                continue;
            }
            const Step& step = Steps[k];
            switch (step.Kind) {
            case StepKind::SwapXY:
                std::swap(x, y);
                break;
            case StepKind::SwapXZ:
                std::swap(x, z);
                break;
            case StepKind::SwapYZ:
                std::swap(y, z);
                break;
            case StepKind::NotX:
                x = BitwiseNot(context, x);
                break;
            case StepKind::NotY:
                y = BitwiseNot(context, y);
                break;
            case StepKind::NotZ:
                z = BitwiseNot(context, z);
                break;
            }
            const std::array<int32_t, 8>& p = step.Positions;
            t = PermuteTable(t, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
        }
        // For 0x88 (b & c), candidates 0 and 1 give 0x88 and 0xA0, and neither these nor their
        // complements are known. Candidate 2 swaps x and z and gives 0xC0, so the result is c & b.
        if (Operand* direct = GetExpr(t, context, x, y, z)) {
            return direct;
        }
        // The mask is needed because ~t also sets the bits above 7. Table 0x0F is found here at
        // candidate 0: its complement 0xF0 is x, so the result is ~a.
        if (Operand* complement = GetExpr(~t & 0xFF, context, x, y, z)) {
            return BitwiseNot(context, complement);
        }
    }
    // Every table has a candidate; reaching this means the steps or the
    // known tables were changed without keeping them complete.
    throw Common::InvalidOperationException("The truth table " + std::to_string(table) + " has no expression.");
}

} // namespace Tarnvale::Graphics::Shader::Instructions::Lop3Expression
