#pragma once
// DoubleToFloat: carries every 64-bit float value as a 32-bit float, for
// hosts that cannot run 64-bit float arithmetic in shaders.
//
// Where a double is put together from its two words, a call of the generated
// ConvertDoubleToFloat makes the float; where it is taken apart, a call of
// ConvertFloatToDouble makes the words; every other operation switches to its
// 32-bit float form.

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Tarnvale::Graphics::Shader::Translation {
class HelperFunctionManager;
}

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

class DoubleToFloat {
public:
    DoubleToFloat() = delete;

    static void RunPass(Common::Arena& arena, HelperFunctionManager& helperFunctionManager,
                        IntermediateRepresentation::BasicBlock* block);
    // Rewrites one operation; returns the operation at which the walk
    // resumes (the replacing call, or the operation itself).
    static IntermediateRepresentation::Operation* InsertSoftFloat64(
        Common::Arena& arena, HelperFunctionManager& helperFunctionManager,
        IntermediateRepresentation::Operation* operation);
};

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
