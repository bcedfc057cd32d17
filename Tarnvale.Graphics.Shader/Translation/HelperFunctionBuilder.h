#pragma once
// What the generators of helper functions share: a bare emitter context and
// the operands of one generated function, and the two float conversions,
// which live in their own file.

#include <cstdint>
#include <string>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Translation {

class HelperFunctionBuilder {
public:
    using Operand = IntermediateRepresentation::Operand;
    using Instruction = IntermediateRepresentation::Instruction;

    explicit HelperFunctionBuilder(Common::Arena& arena) : context(arena), arena_(arena) {}

    Operand* Arg(int32_t index) { return IntermediateRepresentation::OperandHelper::Argument(arena_, index); }
    Operand* C(int32_t value) { return IntermediateRepresentation::OperandHelper::Constant(arena_, value); }
    Operand* F(float value) { return IntermediateRepresentation::OperandHelper::ConstantFloat(arena_, value); }
    Operand* Label() { return IntermediateRepresentation::OperandHelper::Label(arena_); }
    void Mark(Operand* label) { context.Add(Instruction::MarkLabel, label); }
    void ReturnNoValue() { context.Add(Instruction::Return, nullptr); }

    // The function of the operations emitted so far.
    IntermediateRepresentation::Function* Finish(const std::string& name, bool returnsValue, int32_t inputs,
                                                 int32_t outputs) {
        ControlFlowGraph graph = ControlFlowGraph::Create(arena_, context.Operations);
        return IntermediateRepresentation::Function::New(arena_, graph.Blocks, name, returnsValue, inputs, outputs);
    }

    EmitterContext context;

private:
    Common::Arena& arena_;
};

// A0 the low and A1 the high word of a double; returns the float's bits.
IntermediateRepresentation::Function* GenerateConvertDoubleToFloat(Common::Arena& arena);
// A0 a float's bits; writes the double's low word to A1 and high word to A2.
IntermediateRepresentation::Function* GenerateConvertFloatToDouble(Common::Arena& arena);

} // namespace Tarnvale::Graphics::Shader::Translation
