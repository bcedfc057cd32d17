/*
 * Looks names up in an array expanded from the same list as the enum, so a member's value is its
 * index; 181 and above print as digits.
 */
#include "Tarnvale.Graphics.Shader/Decoders/InstName.h"

#include <array>
#include <string_view>

namespace Tarnvale::Graphics::Shader::Decoders {

std::string ToString(InstName name) {
    static constexpr std::array<std::string_view, InstNameCount> names = {
#define TARNVALE_X(member) #member,
        TARNVALE_INST_NAMES(TARNVALE_X)
#undef TARNVALE_X
    };
    const auto index = static_cast<size_t>(name);
    if (index < names.size()) {
        return std::string(names[index]);
    }
    return std::to_string(index);
}

} // namespace Tarnvale::Graphics::Shader::Decoders
