/*
 * Looks up and walks the decoded functions through the shared address map, and packs the recorded
 * usage into one value. A program without a map acts as one with no functions, whereas asking for
 * usage that was never attached throws.
 */
#include "Tarnvale.Graphics.Shader/Decoders/DecodedProgram.h"

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Translation/AttributeUsage.h"

namespace Tarnvale::Graphics::Shader::Decoders {

DecodedFunction* DecodedProgram::GetFunctionByAddress(uint64_t address) const {
    if (FunctionsByAddress == nullptr) {
        return nullptr;
    }
    // TryGet points at the map's slot, so a miss is null and a hit needs one more dereference.
    DecodedFunction* const* function = FunctionsByAddress->TryGet(address);
    return function == nullptr ? nullptr : *function;
}

Translation::IoUsage DecodedProgram::GetIoUsage() const {
    if (AttributeUsage == nullptr) {
        throw Common::InvalidOperationException("The decoded program has no attribute usage.");
    }
    return Translation::IoUsage(UsedFeatures, ClipDistanceMask, AttributeUsage->UsedOutputAttributes);
}

DecodedProgram::Iterator DecodedProgram::begin() const {
    // Value-initialised iterators compare equal: no map, no functions.
    return FunctionsByAddress == nullptr ? Iterator(FunctionMap::const_iterator()) : Iterator(FunctionsByAddress->begin());
}

DecodedProgram::Iterator DecodedProgram::end() const {
    return FunctionsByAddress == nullptr ? Iterator(FunctionMap::const_iterator()) : Iterator(FunctionsByAddress->end());
}

} // namespace Tarnvale::Graphics::Shader::Decoders
