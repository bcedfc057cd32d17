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

// Words the checks of several tables share.
namespace ResultWords {

// All ones for true, as predicates and flags read as integers.
inline uint32_t AllOnes(bool set) { return set ? 0xFFFFFFFFu : 0u; }

inline RegisterWords Join(RegisterWords first, const RegisterWords& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Code that copies the condition flags into registers (all ones when set):
// Z and N into R20 and R21, and with ReadFlags also C and V into R22 and R23.
inline const std::string ReadZeroAndSign = "\nCset R20, PT Ccc=10\nCset R21, PT Ccc=21";
inline const std::string ReadFlags = ReadZeroAndSign + "\nCset R22, PT Ccc=22\nCset R23, PT Ccc=23";

// What ReadZeroAndSign leaves for the flags of a result.
inline RegisterWords ZeroAndSign(uint32_t value) {
    return {{20, AllOnes(value == 0)}, {21, AllOnes((value >> 31) != 0)}};
}

// What ReadFlags leaves.
inline RegisterWords FlagWords(bool z, bool n, bool c, bool v) {
    return {{20, AllOnes(z)}, {21, AllOnes(n)}, {22, AllOnes(c)}, {23, AllOnes(v)}};
}

// Code that sets register `reg` to 1 when predicate `pred` is set, else 0.
inline std::string PredicateToRegister(int reg, int pred) {
    return "\nSelI R" + std::to_string(reg) + ", RZ, 1, !P" + std::to_string(pred);
}

} // namespace ResultWords

class ResultProgram {
public:
    // Loads `inputs` into their registers, runs `code` (assembler lines) and
    // stores the registers of `outputs`, which must then hold their values.
    // A failure at one of the check's words names it by `what`, when given.
    ResultProgram& Check(const RegisterWords& inputs, std::string_view code, const RegisterWords& outputs,
                         std::string_view what = {});

    // A word of constant buffer 3 that holds `value`, as an operand of the
    // C forms ("c[3][0x40]"); read at run time in both ways of a check.
    // Words are handed out in call order, so bind each to a named local
    // rather than calling it twice in one expression, whose order C++ does
    // not fix: the code must be the same bytes with every compiler.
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
