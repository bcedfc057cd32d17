/*
 * Formats the pair as text, with both numbers in decimal and negative values keeping their sign.
 */
#include "Tarnvale.Graphics.Shader/SetBindingPair.h"

namespace Tarnvale::Graphics::Shader {

std::string SetBindingPair::ToString() const {
    return "SetBindingPair { SetIndex = " + std::to_string(SetIndex) + ", Binding = " + std::to_string(Binding) +
           " }";
}

} // namespace Tarnvale::Graphics::Shader
