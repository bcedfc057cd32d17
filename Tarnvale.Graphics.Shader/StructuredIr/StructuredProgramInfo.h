#pragma once
// StructuredProgramInfo: the structured program that the code generators
// consume: its functions in IR order, the inputs and outputs it uses, and the
// helper functions the generators must add.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "Tarnvale.Common/Flags.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/IoDefinition.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredFunction.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

enum class HelperFunctionsMask : int32_t {
    None = 0,
    MultiplyHighS32 = 0x4,
    MultiplyHighU32 = 0x8,
    SwizzleAdd = 0x400,
    FSI = 0x800, // fragment shader interlock
    // Float minimum and maximum of the GLSL text: a NaN operand gives the
    // other operand, as on the GPU (GLSL's min and max leave it undefined).
    MinMaxF32 = 0x1000,
    MinMaxF64 = 0x2000,
};
TARNVALE_FLAGS(HelperFunctionsMask)

// The used inputs and outputs without duplicates, in the order of their first
// insertion; the code generators declare them in this order.
class IoDefinitionSet {
public:
    using const_iterator = std::vector<IoDefinition>::const_iterator;

    // False when the definition is already present (its place stays).
    bool Add(const IoDefinition& definition) {
        if (!index_.insert(definition).second) {
            return false;
        }
        entries_.push_back(definition);
        return true;
    }

    bool Contains(const IoDefinition& definition) const { return index_.contains(definition); }
    std::size_t Count() const noexcept { return entries_.size(); }
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }

private:
    std::vector<IoDefinition> entries_;
    std::unordered_set<IoDefinition> index_;
};

class StructuredProgramInfo {
public:
    std::vector<StructuredFunction*> Functions;
    IoDefinitionSet IoDefinitions;
    StructuredIr::HelperFunctionsMask HelperFunctionsMask = StructuredIr::HelperFunctionsMask::None;
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr
