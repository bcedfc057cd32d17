#pragma once
// Running emitted instructions: assembled Maxwell instructions go through
// their emitters into one operation list, which the IR interpreter then runs
// on the registers, predicates and condition flags the test sets. The state
// after the run is what the instructions computed, so a test can check the
// values of a sequence (a 64-bit add, a multiply built from XMADs) and not
// only how its IR reads.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "../Translation/IrInterpreter.h"
#include "InstEmitFixture.h"

namespace Tarnvale::Graphics::Shader::Testing {

class InstEmitExecution {
public:
    void SetGpr(int32_t index, uint32_t value) { registers_[Key(index, Decoders::RegisterType::Gpr)] = value; }
    void SetPredicate(int32_t index, bool value) {
        registers_[Key(index, Decoders::RegisterType::Predicate)] = value ? 0xFFFFFFFFu : 0u;
    }
    void SetFlag(int32_t index, bool value) {
        registers_[Key(index, Decoders::RegisterType::Flag)] = value ? 0xFFFFFFFFu : 0u;
    }

    // Emits the instructions in order and runs them on the current state.
    // Registers the code reads must have been set; the run fails the test
    // otherwise.
    void Run(std::initializer_list<std::string_view> lines) {
        InstEmitFixture fixture;
        for (std::string_view line : lines) {
            fixture.Emit(line);
        }
        messages_ = fixture.Accessor().Messages;
        IrInterpreter interpreter(fixture.Context().Operations);
        interpreter.Registers = registers_;
        interpreter.Run();
        registers_ = interpreter.Registers;
    }

    uint32_t Gpr(int32_t index) const { return Value(Key(index, Decoders::RegisterType::Gpr), "R", index); }
    bool Predicate(int32_t index) const {
        return Value(Key(index, Decoders::RegisterType::Predicate), "P", index) != 0;
    }
    bool Flag(int32_t index) const { return Value(Key(index, Decoders::RegisterType::Flag), "flag ", index) != 0; }
    bool IsSet(int32_t index, Decoders::RegisterType type) const { return registers_.count(Key(index, type)) != 0; }

    // The accessor's log of the last run.
    const std::vector<std::string>& Messages() const { return messages_; }

private:
    static int32_t Key(int32_t index, Decoders::RegisterType type) {
        return Decoders::Register(index, type).GetHashCode();
    }

    uint32_t Value(int32_t key, const char* prefix, int32_t index) const {
        auto found = registers_.find(key);
        if (found == registers_.end()) {
            ADD_FAILURE() << prefix << index << " was never written";
            return 0;
        }
        return found->second;
    }

    std::map<int32_t, uint32_t> registers_;
    std::vector<std::string> messages_;
};

// Condition flags by register index.
inline constexpr int32_t ZeroFlag = 0;
inline constexpr int32_t NegativeFlag = 1;
inline constexpr int32_t CarryFlag = 2;
inline constexpr int32_t OverflowFlag = 3;

} // namespace Tarnvale::Graphics::Shader::Testing
