#pragma once
// Emitting assembled Maxwell instructions for emitter tests: one instruction
// at a time through an emitter harness, with the program's attribute usage in
// place, and the IR dump of what came out.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "../Translation/EmitterHarness.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstTable.h"
#include "Tarnvale.Graphics.Shader/Translation/AttributeUsage.h"
#include "support/Maxwell/MaxwellAssembler.h"

namespace Tarnvale::Graphics::Shader::Testing {

class InstEmitFixture {
public:
    explicit InstEmitFixture(const EmitterSetup& setup = {})
        : harness_(std::make_unique<EmitterHarness>(setup)),
          usage_(harness_->Translator.Arena(), harness_->Accessor) {
        harness_->Translator.Program.AttributeUsage = &usage_;
        harness_->Context.Program.AttributeUsage = &usage_;
    }

    EmitterHarness& Harness() { return *harness_; }
    Translation::EmitterContext& Context() { return harness_->Context; }
    TestSupport::Maxwell::FakeGpuAccessor& Accessor() { return harness_->Accessor; }
    Translation::ShaderDefinitions& Definitions() { return harness_->Translator.Definitions; }
    Translation::AttributeUsage& Usage() { return usage_; }

    // Assembles one instruction at the address and runs its emitter; returns
    // the dump of everything emitted so far.
    std::string Emit(std::string_view line, uint64_t address = 8) {
        const uint64_t word = TestSupport::Maxwell::AssembleInstruction(line, address);
        Context().CurrentOp = Decoders::InstTable::GetOp(address, word);
        EXPECT_NE(Context().CurrentOp.Emitter, nullptr) << line;
        if (Context().CurrentOp.Emitter != nullptr) {
            Context().CurrentOp.Emitter(Context());
        }
        return harness_->Dump();
    }

    std::string Dump() const { return harness_->Dump(); }

private:
    std::unique_ptr<EmitterHarness> harness_;
    Translation::AttributeUsage usage_;
};

inline EmitterSetup StageSetup(ShaderStage stage) {
    EmitterSetup setup;
    setup.Stage = stage;
    return setup;
}

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.Name;
}

} // namespace Tarnvale::Graphics::Shader::Testing
