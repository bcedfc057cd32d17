/*
 * Builds the record of one function and looks up argument types by a single index that runs
 * through the inputs first, then the outputs.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredFunction.h"

#include <utility>

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

StructuredFunction::StructuredFunction(Common::Arena& arena, AstBlock* mainBlock, std::string_view name,
                                       AggregateType returnType, std::vector<AggregateType> inArguments,
                                       std::vector<AggregateType> outArguments)
    : MainBlock(mainBlock),
      Name(arena.NewString(name)),
      ReturnType(returnType),
      InArguments(std::move(inArguments)),
      OutArguments(std::move(outArguments)) {}

AggregateType StructuredFunction::GetArgumentType(int32_t index) const {
    // Must come before the cast, which would turn -1 into a huge position.
    if (index < 0) {
        Common::ThrowIndexOutOfRange();
    }
    auto position = static_cast<std::size_t>(index);
    if (position < InArguments.size()) {
        return InArguments[position];
    }
    // Cannot wrap, as smaller positions have returned above. With 2 inputs and 1 output, index 2
    // becomes 0, while index 3 becomes 1 and throws.
    position -= InArguments.size();
    if (position >= OutArguments.size()) {
        Common::ThrowIndexOutOfRange();
    }
    return OutArguments[position];
}

} // namespace Tarnvale::Graphics::Shader::StructuredIr
