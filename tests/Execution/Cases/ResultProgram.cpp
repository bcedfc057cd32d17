/*
 * Builds one shader's assembly text together with the data that checks it. Each check appends its
 * code twice and records one expected word and one name per stored register; the final step wraps
 * the text in a prologue and Exit and hands over the gathered constants and expectations.
 */
#include "ResultProgram.h"

#include <cstdio>

namespace TestSupport::Vulkan {
namespace {

// What the buffer holds before the run, so that a result that is never
// stored shows even where 0 is expected.
constexpr uint32_t Unwritten = 0xCDCDCDCDu;

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

std::string Reg(int32_t index) { return index == 255 ? "RZ" : "R" + std::to_string(index); }

} // namespace

ResultProgram& ResultProgram::Check(const RegisterWords& inputs, std::string_view code, const RegisterWords& outputs,
                                    std::string_view what) {
    // Inputs are loaded afresh for each pass, since the code may have overwritten its own
    // registers in the first.
    for (bool folded : {false, true}) {
        for (const auto& [reg, value] : inputs) {
            if (folded) {
                assembly_ += "Mov32i " + Reg(reg) + ", " + Hex(value) + "\n";
            } else {
                assembly_ += "MovC " + Reg(reg) + ", " + Constant(value) + "\n";
            }
        }
        assembly_ += code;
        assembly_ += "\n";
        for (const auto& [reg, value] : outputs) {
            // The offset is taken before the push, so the nth stored word lands at byte 4n. An
            // unnamed check still pushes an empty name, keeping names_ parallel to expected_.
            assembly_ += "Stg " + Reg(reg) + ", R2 Offset=" + std::to_string(expected_.size() * 4) + " Size=4 E=1\n";
            expected_.push_back(value);
            names_.push_back(what.empty() ? std::string() : std::string(what) + (folded ? ", folded" : ", run time"));
        }
    }
    return *this;
}

std::string ResultProgram::Constant(uint32_t value) {
    // The offset is the size before the push: with three words held, the next operand is
    // c[3][0xC].
    std::string operand = "c[3][" + Hex(static_cast<uint32_t>(constants_.size() * 4)) + "]";
    constants_.push_back(value);
    return operand;
}

ExecutionCase ResultProgram::Case(std::string name) const {
    ExecutionCase executionCase;
    executionCase.Name = std::move(name);
    executionCase.Code = MaxwellCode("MovC R2, c[0][0x110]\n"
                                     "MovC R3, c[0][0x114]\n" +
                                     assembly_ + "Exit\n");
    executionCase.Inputs.ConstantBuffers = {{.Slot = 3, .Words = constants_}};
    // CbOffset counts words: 0x44 * 4 = 0x110, the address the prologue loads into R2 and R3.
    executionCase.Inputs.StorageBuffers = {{.CbSlot = 0,
                                            .CbOffset = 0x44,
                                            .Initial = std::vector<uint32_t>(expected_.size(), Unwritten),
                                            .Expected = expected_,
                                            .WordNames = names_}};
    return executionCase;
}

} // namespace TestSupport::Vulkan
