#pragma once
// Ssa: rewrites one function into static single assignment form.
//
// Every write of a machine register (general-purpose register, predicate or
// condition flag) gets a fresh local, every read the local that reaches it,
// and join blocks get phi nodes where different definitions meet. The first
// pass renames inside each block and marks, per register, the iterated
// dominance frontier of its definitions; the second resolves the reads that
// no earlier write in their block reaches, turning a mark into a phi only
// when a lookup reaches it. Reads that no definition reaches become Undefined
// operands, also in blocks the entry does not reach.
//
// The blocks where a lookup of a register stops are known once the first
// pass is done, and so are the lookups the second pass can make; one walk of
// the dominator tree answers them all, so each lookup costs the same however
// deep the tree. The walk and the phi insertion run on explicit work lists,
// so the depth of the dominator tree and of phi chains costs no stack.

#include <cstdint>
#include <span>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/Decoders/Register.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"

namespace Tarnvale::Graphics::Shader::Translation {

class Ssa {
public:
    Ssa() = delete;

    // The number of register keys: Gpr 0-254, then Predicate 0-6, then the
    // four condition flags.
    static constexpr int32_t RegisterKeyCount = 266;

    // The function's blocks (the control-flow graph's Blocks) with Index,
    // Predecessors, DominanceFrontiers and ImmediateDominator set. Changes the
    // operations in place and inserts the phi nodes, which live in the arena.
    static void Rename(Common::Arena& arena, std::span<IntermediateRepresentation::BasicBlock* const> blocks);

    // Register key 0-265. A register outside the ranges above (RZ and PT
    // included, which never reach the IR as registers) raises
    // IndexOutOfRangeException.
    static int32_t GetKeyFromRegister(Decoders::Register reg);
    static Decoders::Register GetRegisterFromKey(int32_t key);
};

} // namespace Tarnvale::Graphics::Shader::Translation
