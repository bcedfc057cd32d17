#pragma once
// Ballots and votes of the Maxwell warp (32 lanes) on a host whose subgroup
// may be wider: a ballot is the 32-bit word of the mask that holds the
// current lane's group of 32, and on wider subgroups the votes are rebuilt
// from that word.

#include "Tarnvale.Graphics.Shader/Decoders/InstFormsWarp.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using IntermediateRepresentation::Operand;

Operand* EmitBallot(Translation::EmitterContext& context, Operand* predicate);

// The vote, or null for a mode without a member (on a wide subgroup the
// ballot is appended even then).
Operand* EmitVote(Translation::EmitterContext& context, Decoders::VoteMode mode, Operand* predicate);

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
