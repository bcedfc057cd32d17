/*
 * Guards a function's block list against being set twice and retires the function once its last
 * caller is removed.
 */
#include "Tarnvale.Graphics.Shader/Decoders/DecodedFunction.h"

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::Decoders {

void DecodedFunction::SetBlocks(std::span<Block* const> blocks) {
    if (hasBlocks_) {
        throw Common::InvalidOperationException("Blocks have already been set.");
    }
    blocks_ = blocks;
    hasBlocks_ = true;
}

void DecodedFunction::RemoveCaller(DecodedFunction* caller) {
    // Removing a non-caller leaves Type alone, even with no callers.
    if (Callers.Remove(caller) && Callers.Empty()) {
        Type = DecodedFunctionType::Unused;
    }
}

} // namespace Tarnvale::Graphics::Shader::Decoders
