#pragma once
// XmadOptimizer: recovers 32-bit multiplies from expanded XMAD sequences.
//
// Maxwell code multiplies 32-bit integers with XMAD instructions on 16-bit
// halves, which the emitter expands into masks, shifts, multiplies of the
// halves and adds. This pass finds the expansion of a whole 32 x 32-bit
// product, or of a 32-bit value times a 16-bit constant, and replaces its
// final add by one Multiply of the full operands (plus an Add when the first
// XMAD added an addend). It runs before any folding, on the IR as emitted;
// the partial products left without uses are removed by the optimiser's loop.
//
// Notation: lo(v) is v & 0xFFFF, hi(v) is v >> 16 (unsigned), shl(v) is
// v << 16; "through copies" follows Copy operations and adds of a constant 0
// back to their source.

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

class XmadOptimizer {
public:
    using BasicBlock = IntermediateRepresentation::BasicBlock;
    using Instruction = IntermediateRepresentation::Instruction;
    using Operand = IntermediateRepresentation::Operand;
    using Operation = IntermediateRepresentation::Operation;

    XmadOptimizer() = delete;

    static void RunPass(Common::Arena& arena, BasicBlock* block);

    // R = H + (L + shl(M)): the whole product a * b (+ addend).
    static bool TryMatchXmad32x32Pattern(const Operation* operation, Operand*& a, Operand*& b, Operand*& addend);
    // R = HL + L with b a constant of 16 bits: a * b (+ addend).
    static bool TryMatchXmad32x16Pattern(const Operation* operation, Operand*& a, Operand*& b, Operand*& addend);

    // L = lo(a) * lo(b), or that plus an addend.
    static bool TryMatchLowTimesLow(const Operation* operation, Operand*& a, Operand*& b, Operand*& addend);
    // M = lo(lo(a) * hi(b)) | shl(b).
    static bool TryMatchLowTimesHigh(const Operation* operation, const Operand* a, const Operand* b);
    // HL = shl(hi(a) * lo(c)), c the same value as b.
    static bool TryMatchHighTimesLow(const Operation* operation, const Operand* a, const Operand* b);
    // H = shl(hi(a) * hi(m)).
    static bool TryMatchHighTimesHigh(const Operation* operation, const Operand* a, const Operand* merge);

    // v of lo(v) writing the operand, or null.
    static Operand* GetMasked16Source(const Operand* operand);
    // v of hi(v) (ShiftRightU32) or shl(v) (ShiftLeft) writing the operand,
    // or null.
    static Operand* GetShifted16Source(const Operand* operand, Instruction shiftInst);
    // The operand reached by following copies back.
    static Operand* GetCopySource(Operand* operand);
    static bool IsCopy(const Operation* operation);
};

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
