#pragma once
// Running what one assembled instruction emits on given register values, so
// that emitter tests can check what the IR computes and not only how it
// reads.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../Translation/IrInterpreter.h"
#include "InstEmitFixture.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstTable.h"
#include "Tarnvale.Graphics.Shader/Decoders/Register.h"
#include "support/Maxwell/MaxwellAssembler.h"

namespace Tarnvale::Graphics::Shader::Testing {

// A register by its interpreter key, with a 32-bit value.
using RegisterValues = std::vector<std::pair<int32_t, uint32_t>>;

inline int32_t Gpr(int32_t index) {
    return Decoders::Register(index, Decoders::RegisterType::Gpr).GetHashCode();
}

inline int32_t Pred(int32_t index) {
    return Decoders::Register(index, Decoders::RegisterType::Predicate).GetHashCode();
}

inline int32_t Flag(int32_t index) {
    return Decoders::Register(index, Decoders::RegisterType::Flag).GetHashCode();
}

struct RunCase {
    const char* Name;
    const char* Line;
    RegisterValues Inputs;
    // Registers and their values after the run.
    RegisterValues Outputs;
};

// Emits the line, runs its IR with the inputs and checks the outputs.
inline void ExpectRun(const RunCase& test) {
    InstEmitFixture fixture;
    fixture.Emit(test.Line);
    IrInterpreter interpreter(fixture.Context().Operations);
    for (const auto& [key, value] : test.Inputs) {
        interpreter.Registers[key] = value;
    }
    interpreter.Run();
    for (const auto& [key, value] : test.Outputs) {
        auto found = interpreter.Registers.find(key);
        ASSERT_NE(found, interpreter.Registers.end()) << test.Line << ": register " << key << " not written";
        EXPECT_EQ(found->second, value) << test.Line << ": register " << key << "\n" << fixture.Dump();
    }
}

// Runs the emitter of every form on random words of that form (a fixed seed
// per form): each must emit without failing, except with an
// ArgumentException whose message is one of allowedErrors, and leave no
// message behind that says it is not built.
inline void ExpectFormsEmitAnyWord(std::initializer_list<std::string_view> forms,
                                   std::initializer_list<std::string_view> allowedErrors = {}) {
    constexpr int WordsPerForm = 120;
    for (std::string_view form : forms) {
        const Decoders::InstTableRow& row = TestSupport::Maxwell::FindRow(form);
        const std::vector<uint32_t>& slots = TestSupport::Maxwell::OwnedSlots(row);
        ASSERT_FALSE(slots.empty()) << form;
        uint64_t seed = 14695981039346656037ull; // FNV-1a of the form's name
        for (char c : form) {
            seed = (seed ^ static_cast<uint8_t>(c)) * 1099511628211ull;
        }
        std::mt19937_64 random(seed);
        for (int i = 0; i < WordsPerForm; ++i) {
            const uint64_t slot = slots[random() % slots.size()];
            const uint64_t word = (random() & ((uint64_t{1} << 50) - 1)) | slot << 50;
            InstEmitFixture fixture;
            fixture.Context().CurrentOp = Decoders::InstTable::GetOp(8, word);
            ASSERT_EQ(fixture.Context().CurrentOp.Emitter, row.Emitter) << form;
            try {
                fixture.Context().CurrentOp.Emitter(fixture.Context());
            } catch (const Common::ArgumentException& error) {
                bool allowed = false;
                for (std::string_view message : allowedErrors) {
                    allowed = allowed || message == error.what();
                }
                EXPECT_TRUE(allowed) << form << " word 0x" << std::hex << word << ": " << error.what();
            }
            static_cast<void>(fixture.Dump());
            for (const std::string& message : fixture.Accessor().Messages) {
                EXPECT_EQ(message.find("is not implemented"), std::string::npos) << form << ": " << message;
            }
        }
    }
}

} // namespace Tarnvale::Graphics::Shader::Testing
