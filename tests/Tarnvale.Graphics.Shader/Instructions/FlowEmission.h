#pragma once
// Decoding and emitting whole assembled programs for the flow-control
// emitter tests, through the translator's own decode and emission, and
// running the IR of a function with the test interpreter.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../Translation/IrInterpreter.h"
#include "Tarnvale.Graphics.Shader/Decoders/Register.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IrPrinter.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"
#include "Tarnvale.Graphics.Shader/Translation/Translator.h"
#include "support/Maxwell/FakeGpuAccessor.h"
#include "support/Maxwell/GraphicsHeader.h"
#include "support/Maxwell/MaxwellAssembler.h"

namespace Tarnvale::Graphics::Shader::Testing {

// Stands in for the emitters of other families that the fixtures use only to
// feed a value (the jump-table sequence of BRX): names the instruction.
inline void FeedStandIn(Translation::EmitterContext& context) {
    context.Add(IntermediateRepresentation::CommentNode::New(
        context.Arena(), "feed " + Decoders::ToString(context.CurrentOp.Name)));
}

class FlowEmission {
public:
    // A compute shader.
    explicit FlowEmission(std::string_view source, std::vector<uint32_t> constantBuffer1 = {})
        : FlowEmission(TestSupport::Maxwell::FakeGpuAccessor(TestSupport::Maxwell::Assemble(source)),
                       std::move(constantBuffer1),
                       TranslationOptions(TargetLanguage::Spirv, TargetApi::Vulkan, TranslationFlags::Compute)) {}

    // A graphics shader with the header.
    FlowEmission(const TestSupport::Maxwell::GraphicsHeaderOptions& header, std::string_view source)
        : FlowEmission(TestSupport::Maxwell::FakeGpuAccessor(header, TestSupport::Maxwell::Assemble(source)), {},
                       TranslationOptions(TargetLanguage::Spirv, TargetApi::Vulkan, TranslationFlags::None)) {}

    FlowEmission(const FlowEmission&) = delete;
    FlowEmission& operator=(const FlowEmission&) = delete;

    // The decoded program, before emission.
    Decoders::DecodedProgram& Program() { return context_->Program; }

    // Emits every function; the dump of each, by function id.
    const std::vector<std::string>& Emit() {
        if (dumps_.empty()) {
            for (Decoders::DecodedFunction* function : context_->Program) {
                for (Decoders::Block* block : function->Blocks()) {
                    for (Decoders::InstOp& op : block->Ops) {
                        if (op.Name == Decoders::InstName::Imnmx || op.Name == Decoders::InstName::Shl ||
                            op.Name == Decoders::InstName::Ldc) {
                            op.Emitter = FeedStandIn;
                        }
                    }
                }
            }
            Translation::ResourceManager& resources = context_->CreateResourceManager(false);
            int32_t initializationOperations = 0;
            functions_ = Translation::Translator::EmitShader(*context_, resources, context_->Program, false, false,
                                                             initializationOperations);
            for (Translation::Translator::FunctionOperations operations : functions_) {
                dumps_.push_back(IntermediateRepresentation::IrPrinter::PrintOperations(operations));
            }
        }
        return dumps_;
    }

    std::string Main() { return Emit().at(0); }

    // Runs function id with the registers (by Register::GetHashCode) set as
    // given; returns the registers afterwards.
    std::map<int32_t, uint32_t> Run(std::map<int32_t, uint32_t> registers, std::size_t id = 0) {
        Emit();
        IrInterpreter interpreter(functions_.at(id));
        interpreter.Registers = std::move(registers);
        interpreter.Run(10000);
        return interpreter.Registers;
    }

    const std::vector<std::string>& Messages() const { return accessor_.Messages; }

private:
    FlowEmission(TestSupport::Maxwell::FakeGpuAccessor accessor, std::vector<uint32_t> constantBuffer1,
                 TranslationOptions options)
        : accessor_(std::move(accessor)) {
        accessor_.ConstantBuffer1 = std::move(constantBuffer1);
        context_.emplace(Translation::Translator::DecodeShader(0, accessor_, options));
    }

    TestSupport::Maxwell::FakeGpuAccessor accessor_;
    std::optional<Translation::TranslatorContext> context_;
    std::vector<Translation::Translator::FunctionOperations> functions_;
    std::vector<std::string> dumps_;
};

inline int32_t Gpr(int32_t index) {
    return Decoders::Register(index, Decoders::RegisterType::Gpr).GetHashCode();
}

inline int32_t Pred(int32_t index) {
    return Decoders::Register(index, Decoders::RegisterType::Predicate).GetHashCode();
}

inline int32_t FlagRegister(int32_t index) {
    return Decoders::Register(index, Decoders::RegisterType::Flag).GetHashCode();
}

inline constexpr uint32_t True = 0xFFFFFFFFu;

} // namespace Tarnvale::Graphics::Shader::Testing
