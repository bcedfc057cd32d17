/*
 * Turns an instruction code into its member name through cases generated from the instruction
 * table.
 */
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

std::string_view InstructionName(Instruction inst) noexcept {
    // Add with FP32 is 0x10002; masking leaves 2, which selects "Add".
    switch (InstructionExtensions::Code(inst)) {
#define TARNVALE_X(name, code) \
    case Instruction::name:    \
        return #name;
        TARNVALE_IR_INSTRUCTIONS(TARNVALE_X)
#undef TARNVALE_X
    default:
        return {};
    }
}

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
