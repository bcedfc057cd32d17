#pragma once
// PhiFunctions: takes a function out of SSA form before structuring.
//
// Every phi becomes a new local t: each predecessor assigns its value to t
// with a copy at its end (before its final branch), and a copy from t to the
// phi's destination takes the phi's place.

#include <span>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"

namespace Tarnvale::Graphics::Shader::StructuredIr::PhiFunctions {

void Remove(Common::Arena& arena, std::span<IntermediateRepresentation::BasicBlock* const> blocks);

} // namespace Tarnvale::Graphics::Shader::StructuredIr::PhiFunctions
