#pragma once
// One-thread compute shaders that work through many small computations and
// store every result into its own word of one storage buffer, for the tables
// of Cases/ that check what instructions compute.
//
// Each check runs twice in the same shader: first with its inputs read from
// constant buffer 3, so the translated module computes them at run time, then
// with the same inputs as Mov32i immediates, so that the optimiser folds them.
// The words of a check follow those of the check before it: its outputs as
// computed at run time, then the same outputs folded. A failure's first
// differing word thus tells the check and which of the two ways went wrong;
// keep a case to one form family so that the words are easy to count.
//
// R2 and R3 hold the buffer's address (c0[0x110], c0[0x114]); checks must
// leave them alone.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/Vulkan/ExecutionCase.h"

namespace TestSupport::Vulkan {

// A register number and a 32-bit value.
using RegisterWords = std::vector<std::pair<int32_t, uint32_t>>;

class ResultProgram {
public:
    // Loads `inputs` into their registers, runs `code` (assembler lines) and
    // stores the registers of `outputs`, which must then hold their values.
    // A failure at one of the check's words names it by `what`, when given.
    ResultProgram& Check(const RegisterWords& inputs, std::string_view code, const RegisterWords& outputs,
                         std::string_view what = {});

    // A word of constant buffer 3 that holds `value`, as an operand of the
    // C forms ("c[3][0x40]"); read at run time in both ways of a check.
    std::string Constant(uint32_t value);

    // The case: the shader, constant buffer 3 with the inputs and the storage
    // buffer at c0[0x110] with the expected words. Its name is `name`.
    ExecutionCase Case(std::string name) const;

private:
    std::string assembly_;
    std::vector<uint32_t> constants_;
    std::vector<uint32_t> expected_;
    std::vector<std::string> names_;
};

} // namespace TestSupport::Vulkan
