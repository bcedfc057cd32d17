#pragma once
// ConstantFolding: an operation whose sources are all constants becomes a
// Copy of its result, and a constant-buffer Load at constant indices becomes
// a Copy of the constant-buffer word, so later stages read the word directly.
//
// Integer arithmetic wraps modulo 2^32 and shift counts use their low five
// bits; float arithmetic is IEEE single precision with subnormals kept.
// Operations on doubles, float minimum, maximum and absolute value and
// conversions are never folded, and neither is anything whose result is not
// defined (a quotient that does not fit, a word outside the buffer).

#include <cstdint>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Tarnvale::Graphics::Shader::Translation {
class ResourceManager;
}

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

class ConstantFolding {
public:
    using Operation = IntermediateRepresentation::Operation;

    ConstantFolding() = delete;

    // A constant clamp whose minimum is above its maximum raises
    // ArgumentException.
    static void RunPass(Common::Arena& arena, const ResourceManager& resourceManager, Operation* operation);

    // True when every source is a Constant (also without sources).
    static bool AreAllSourcesConstant(const Operation* operation) noexcept;
    // Number of set bits, 0 to 32.
    static int32_t BitCount(uint32_t value) noexcept;
};

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
