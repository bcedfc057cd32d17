#pragma once
// Shared-memory operations that a target cannot do directly become calls of a
// helper function made for the one memory they access.

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Tarnvale.Graphics.Shader/Translation/TransformContext.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

// Replaces `operation` (sources: memory id, offset, value) by a call of the
// helper `name` for its memory, writing the operation's destination, and
// returns the call. An operation whose memory id is not a constant cannot
// name its helper and is returned unchanged.
IntermediateRepresentation::Operation* ReplaceWithSharedMemoryHelperCall(
    const TransformContext& context, IntermediateRepresentation::Operation* operation, HelperFunctionName name);

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
