#pragma once
// Simplification: algebraic identities of integer and bitwise operations with
// a constant source (x + 0, x & -1, x | 0, x * 1, x / 1, shifts by 0, x - 0,
// selects on a constant condition, a comparison tested against 0), and the
// three-XOR swap. A match turns the operation into a Copy, which the
// optimiser's loop then propagates. Operations with a float type flag never
// match.

#include <cstdint>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

class Simplification {
public:
    using Operand = IntermediateRepresentation::Operand;
    using Operation = IntermediateRepresentation::Operation;

    Simplification() = delete;

    static void RunPass(Common::Arena& arena, Operation* operation);

    // x op identity or identity op x becomes the other source.
    static void TryEliminateBinaryOpCommutative(Operation* operation, int32_t identity);
    // v = (a ^ b) ^ ((a ^ b) ^ b), with a ^ b read only by the two others,
    // becomes t = b, u = a, v = t.
    static bool TryEliminateXorSwap(Operation* operation);
    static void TryEliminateBitwiseAnd(Common::Arena& arena, Operation* operation);
    static void TryEliminateBitwiseOr(Common::Arena& arena, Operation* operation);
    static void TryEliminateCompareNotEqual(Operation* operation);
    static void TryEliminateConditionalSelect(Operation* operation);

    // A Constant with that value.
    static bool IsConstEqual(const Operand* operand, int32_t value) noexcept;
};

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
