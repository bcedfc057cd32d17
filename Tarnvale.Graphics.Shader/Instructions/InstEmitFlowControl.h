#pragma once
// The common bodies of the flow-control emitters.
//
// The hardware keeps a stack of reconvergence addresses; the translated code
// has none. The decoder has worked out, for every pop (SYNC, BRK, CONT), the
// pushes (SSY, PBK, PCNT) it can return to, and has given every (push,
// consuming block) pair a local variable and an id. A push writes its id
// into each consuming block's local (one per block: the local of the block's
// first merge target), and a pop branches straight to its only possible
// target or compares that local with the id of each possible one.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

// A branch of the current op to the block at the target address, under the
// op's guard predicate and condition code. A branch to the next word is
// dropped.
void EmitBranch(Translation::EmitterContext& context, uint64_t targetAddress);

// SYNC, BRK and CONT.
void EmitBrkContSync(Translation::EmitterContext& context);

// SSY, PBK and PCNT.
void EmitPbkPcntSsy(Translation::EmitterContext& context);

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
