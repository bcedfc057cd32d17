/*
 * Builds a shader straight from structured IR nodes, without decoding a program, to check that
 * number literals in generated GLSL keep their exact bits. NumberPatterns supplies the values,
 * NumberShader turns them into text, NumberDescription and NumberInputs tell the host which buffer
 * to bind, and ExpectEveryPattern compares the result. The shader and the check must get the same
 * pattern list, and the inputs its length, since word positions follow from the index alone.
 */
#include "support/Glsl/NumberShader.h"

#include <bit>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/GlslGenerator.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Tarnvale.Graphics.Shader/Translation/AttributeUsage.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "support/Maxwell/FakeGpuAccessor.h"

namespace TestSupport::Glsl {
namespace {

namespace Shader = Tarnvale::Graphics::Shader;
namespace Ir = Shader::IntermediateRepresentation;
namespace Ast = Shader::StructuredIr;
using Shader::AggregateType;

std::vector<uint32_t> PatternsList() {
    // The fixed entries are edge cases such as both zeros, the smallest denormal and the first
    // normal float, 0x00800000. The denormal and NaN patterns among them go through int literals.
    std::vector<uint32_t> bits = {0x00000000u, 0x80000000u, 0x00000001u, 0x80000001u, 0x007FFFFFu, 0x00800000u,
                                  0x00800001u, 0x7F7FFFFFu, 0xFF7FFFFFu, 0x3F800000u, 0x3F800001u, 0x3F7FFFFFu,
                                  0x4B7FFFFFu, 0x4B800000u, 0x3DCCCCCDu, 0x3FD9999Au, 0x00000100u, 0x00000101u,
                                  0xFFFFFF00u, 0xFFFFFEFFu, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x33D6BF95u, 0x0DA24260u};
    // The seed is fixed and the standard defines this engine's output, so the list is the same on
    // each run and with each library.
    std::mt19937 random(99);
    while (bits.size() < 1024) {
        const auto value = static_cast<uint32_t>(random());
        // Denormal floats are flushed by the drivers, and NaN and infinity
        // have no literal; the int forms take them all.
        const float asFloat = std::bit_cast<float>(value);
        if (std::isnormal(asFloat)) {
            bits.push_back(value);
        }
    }
    return bits;
}

// Holds what one generation needs. Arena and Accessor are declared first because AttributeUsage is
// constructed from them, and the IR nodes live in Arena, so the pointers in Info are good only as
// long as this object. Text adds to Info and Properties, so each shader needs a new object.
struct NumberProgram {
    Tarnvale::Common::Arena Arena;
    Maxwell::FakeGpuAccessor Accessor;
    Shader::Translation::AttributeUsage AttributeUsage{Arena, Accessor};
    Shader::Translation::ShaderDefinitions Definitions{1, 1, 1};
    Ast::ShaderProperties Properties;
    Ast::StructuredProgramInfo Info;

    // Word 2 i: pattern i through a float literal (normal floats and zeros),
    // else through an int literal; word 2 i + 1: through a uint literal.
    std::string Text(const std::vector<uint32_t>& patterns, Shader::TargetApi api) {
        const auto* structure = Arena.New<Ast::StructureType>(
            std::initializer_list<Ast::StructureField>{{AggregateType::U32 | AggregateType::Array, "data", 0}});
        Properties.AddOrUpdateStorageBuffer(Ast::BufferDefinition{Ast::BufferDefinition::LayoutStd430, 0, 1, "sb",
                                                                  structure});
        auto* main = Arena.New<Ast::AstBlock>(Ast::AstBlockType::Main, nullptr);
        auto* function = Arena.New<Ast::StructuredFunction>(Arena, main, "fun0", AggregateType::Void,
                                                            std::vector<AggregateType>{}, std::vector<AggregateType>{});
        Info.Functions.push_back(function);
        auto constant = [&](int32_t value) {
            return Arena.New<Ast::AstOperand>(Arena, Ir::OperandType::Constant, value);
        };
        auto store = [&](uint32_t word, Ast::IAstNode* value) {
            // Binding, field of the buffer's structure, word index, value: the first constant must
            // match the binding declared above.
            std::vector<Ast::IAstNode*> sources{constant(1), constant(0), constant(static_cast<int32_t>(word)), value};
            auto* operation = Arena.New<Ast::AstOperation>(Arena, Ir::Instruction::Store,
                                                           Ir::StorageKind::StorageBuffer, false, sources, 4);
            main->AddLast(operation);
        };
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            const float asFloat = std::bit_cast<float>(patterns[i]);
            // Zero does not count as normal, so it needs its own test; negative zero equals 0.0f
            // and passes too. 0x3F800000 thus gets an FP32 local, the denormal 0x00000001 an S32
            // one.
            const bool asFloatLiteral = std::isnormal(asFloat) || asFloat == 0.0f;
            auto* local = Arena.New<Ast::AstOperand>(Arena, Ir::OperandType::LocalVariable, 0);
            local->VarType = asFloatLiteral ? AggregateType::FP32 : AggregateType::S32;
            function->Locals.Add(local);
            // The constant carries the raw bits; the local's type decides whether they are written
            // as a float or an int literal.
            main->AddLast(Arena.New<Ast::AstAssignment>(local, constant(static_cast<int32_t>(patterns[i]))));
            store(static_cast<uint32_t>(2 * i), local);
            store(static_cast<uint32_t>(2 * i + 1), constant(static_cast<int32_t>(patterns[i])));
        }
        Shader::Translation::HostCapabilities host;
        const Shader::CodeGen::CodeGenParameters parameters{AttributeUsage, Definitions, Properties, host, Accessor,
                                                            api};
        return Shader::CodeGen::Glsl::GlslGenerator::Generate(Info, parameters);
    }
};

} // namespace

std::vector<uint32_t> NumberPatterns() { return PatternsList(); }

std::string NumberShader(const std::vector<uint32_t>& patterns, Shader::TargetApi api) {
    NumberProgram program;
    return program.Text(patterns, api);
}

Vulkan::ResourceDescription NumberDescription() {
    Vulkan::ResourceDescription resources;
    resources.Key = "numbers";
    resources.Stage = "cs";
    resources.StorageBuffers.push_back(Vulkan::StorageBufferEntry{1, 0, 0, 0x44, 1});
    return resources;
}

Vulkan::ExecutionInputs NumberInputs(std::size_t patterns) {
    const std::size_t words = patterns * 2;
    Vulkan::ExecutionInputs inputs;
    // Slot 0 and offset 0x44 must agree with the entry in NumberDescription. 1024 patterns need
    // 2048 words.
    inputs.StorageBuffers.push_back(
        Vulkan::StorageBufferInput{.CbSlot = 0, .CbOffset = 0x44, .Initial = std::vector<uint32_t>(words, 0)});
    return inputs;
}

void ExpectEveryPattern(const std::vector<uint32_t>& patterns, const Vulkan::ExecutionOutput& output) {
    // A failed ASSERT returns from this function, which keeps the loop from indexing past a
    // missing or short buffer.
    ASSERT_EQ(output.StorageBuffers.size(), 1u);
    const std::vector<uint32_t>& words = output.StorageBuffers[0].Words;
    ASSERT_EQ(words.size(), patterns.size() * 2);
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        EXPECT_EQ(words[2 * i], patterns[i]) << "pattern " << i << " through its first literal";
        EXPECT_EQ(words[2 * i + 1], patterns[i]) << "pattern " << i << " through its uint literal";
    }
}

} // namespace TestSupport::Glsl
