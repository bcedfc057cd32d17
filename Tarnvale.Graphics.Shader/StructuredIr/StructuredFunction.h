#pragma once
// StructuredFunction: one function of the structured program: its main
// block, name, argument and return types and the locals it declares.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/AggregateType.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstBlock.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstLocalSet.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperand.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

class StructuredFunction {
public:
    StructuredFunction(Common::Arena& arena, AstBlock* mainBlock, std::string_view name, AggregateType returnType,
                       std::vector<AggregateType> inArguments, std::vector<AggregateType> outArguments);

    // Of type Main, without parent and condition.
    AstBlock* MainBlock;
    // An arena copy of the IR function's name.
    std::string_view Name;
    // S32 when the function returns a value, else Void.
    AggregateType ReturnType;
    std::vector<AggregateType> InArguments;
    std::vector<AggregateType> OutArguments;

    // The local variables the function declares, in the order they were
    // first met; locals that the optimiser deleted are gone, the others keep
    // their order.
    AstLocalSet Locals;

    // The type of input argument index, or of output argument (index - number
    // of inputs); IndexOutOfRangeException past both.
    AggregateType GetArgumentType(int32_t index) const;
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr
