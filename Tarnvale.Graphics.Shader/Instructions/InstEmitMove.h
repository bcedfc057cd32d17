#pragma once
// The common bodies of the move emitters, and the lane id and lane masks of
// the Maxwell warp (32 lanes) read on a host whose subgroup may be wider.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using IntermediateRepresentation::Operand;

// Writes bit byteSel * 8 + i of value to predicate i (P0-P6) or, with ccpr,
// to condition flag i (Z, N, C, V), for every i whose bit is set in the
// mask; the other destinations keep their values. byteSel is 0-3.
void EmitR2p(Translation::EmitterContext& context, Operand* value, Operand* mask, int32_t byteSel, bool ccpr);

// The lane within the current group of 32 lanes.
Operand* EmitLoadSubgroupLaneId(Translation::EmitterContext& context);

// The 32-bit word of a lane mask (SubgroupEqMask ... SubgroupGeMask) that
// holds the current lane's group of 32 lanes.
Operand* EmitLoadSubgroupMask(Translation::EmitterContext& context, IntermediateRepresentation::IoVariable mask);

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
