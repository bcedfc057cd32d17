#pragma once
// Names of the SPIR-V opcodes, for debug text. The table is generated at
// build time from the SPIR-V core grammar.

#include <string_view>

#include "Spv.Generator/Specification.h"

namespace Spv::Generator {

// The opcode's name ("OpTypeInt"); the first name the grammar gives when it
// has aliases; empty for a value that is no opcode.
std::string_view GetOpName(Specification::Op opcode) noexcept;

} // namespace Spv::Generator
