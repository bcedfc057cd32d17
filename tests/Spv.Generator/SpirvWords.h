#pragma once
// Test helpers for the module builder: the words of a module, its
// instructions one by one, and a minimal valid compute module to build on.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Spv.Generator/BinaryWriter.h"
#include "Spv.Generator/Module.h"
#include "support/TestSupport.h"

namespace SpvTest {

namespace Spec = Spv::Specification;
using Spv::Generator::Instruction;
using Spv::Generator::LiteralInteger;
using Spv::Generator::Module;

inline std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes) {
    EXPECT_EQ(bytes.size() % 4, 0u);
    std::vector<uint32_t> words(bytes.size() / 4);
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = uint32_t{bytes[4 * i]} | uint32_t{bytes[4 * i + 1]} << 8 | uint32_t{bytes[4 * i + 2]} << 16 |
                   uint32_t{bytes[4 * i + 3]} << 24;
    }
    return words;
}

// One instruction of a module: its opcode and all of its words.
struct ParsedInstruction {
    Spec::Op Opcode;
    std::vector<uint32_t> Words;
};

// The instructions after the five header words.
inline std::vector<ParsedInstruction> Instructions(const std::vector<uint32_t>& words) {
    std::vector<ParsedInstruction> result;
    std::size_t at = 5;
    while (at < words.size()) {
        uint32_t count = words[at] >> 16;
        if (count == 0 || at + count > words.size()) {
            ADD_FAILURE() << "malformed instruction at word " << at;
            break;
        }
        result.push_back({static_cast<Spec::Op>(words[at] & 0xFFFFu),
                          std::vector<uint32_t>(words.begin() + static_cast<std::ptrdiff_t>(at),
                                                words.begin() + static_cast<std::ptrdiff_t>(at + count))});
        at += count;
    }
    return result;
}

inline std::vector<ParsedInstruction> InstructionsOf(const std::vector<ParsedInstruction>& all, Spec::Op opcode) {
    std::vector<ParsedInstruction> result;
    for (const auto& instruction : all) {
        if (instruction.Opcode == opcode) {
            result.push_back(instruction);
        }
    }
    return result;
}

// The words one instruction writes on its own.
inline std::vector<uint32_t> WordsOf(const Instruction& instruction) {
    std::vector<uint8_t> bytes;
    Spv::Generator::BinaryWriter writer(bytes);
    instruction.Write(writer);
    return Words(bytes);
}

// Disassembles a module that is well formed but need not be a complete
// Vulkan module (spirv-dis parses every instruction); empty text on failure.
inline std::string Disassemble(const std::vector<uint8_t>& bytes) {
    std::string disassembler = TestSupport::RequireTool("spirv-dis");
    TestSupport::ScratchDir dir;
    auto file = dir.Path() / "module.spv";
    TestSupport::WriteFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    TestSupport::ProcessResult result = TestSupport::RunProcess({disassembler, "--raw-id", file.string()});
    EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
    return result.ExitCode == 0 ? result.Stdout : std::string();
}

// Serialises a module, checks it with spirv-val and returns its words.
inline std::vector<uint32_t> GenerateValid(Module& module) {
    std::vector<uint8_t> bytes = module.Generate();
    EXPECT_EQ(TestSupport::ValidateSpirv(std::span<const uint8_t>(bytes)), "");
    return Words(bytes);
}

// A module with capability Shader, the GLSL450 memory model and an entry
// point "main" whose function has one block that is still open. Finish()
// closes the function and adds the entry point with the interface variables
// and the execution modes the execution model needs.
class ShaderModule {
public:
    Module Builder{0x00010300};
    Spec::ExecutionModel Model;
    Instruction* Void = nullptr;
    Instruction* Main = nullptr;
    std::vector<Instruction*> Interface;

    explicit ShaderModule(Spec::ExecutionModel model = Spec::ExecutionModel::GLCompute) : Model(model) {
        Builder.AddCapability(Spec::Capability::Shader);
        if (model == Spec::ExecutionModel::Geometry) {
            Builder.AddCapability(Spec::Capability::Geometry);
        }
        Builder.SetMemoryModel(Spec::AddressingModel::Logical, Spec::MemoryModel::GLSL450);
        Void = Builder.TypeVoid();
        Instruction* functionType = Builder.TypeFunction(Void, {});
        Main = Builder.Function(Void, Spec::FunctionControlMask::MaskNone, functionType);
        Builder.AddFunction(Main);
        Instruction* entry = Builder.Label();
        Builder.AddLabel(entry);
    }

    void Finish() {
        Builder.Return();
        Builder.FunctionEnd();
        Builder.AddEntryPoint(Model, Main, "main", Interface);
        switch (Model) {
        case Spec::ExecutionModel::GLCompute: {
            LiteralInteger* one = LiteralInteger::FromInt32(1);
            LiteralInteger* size[] = {one, one, one};
            Builder.AddExecutionMode(Main, Spec::ExecutionMode::LocalSize, size);
            break;
        }
        case Spec::ExecutionModel::Fragment:
            Builder.AddExecutionMode(Main, Spec::ExecutionMode::OriginUpperLeft);
            break;
        case Spec::ExecutionModel::Geometry: {
            LiteralInteger* one = LiteralInteger::FromInt32(1);
            LiteralInteger* count[] = {one};
            Builder.AddExecutionMode(Main, Spec::ExecutionMode::InputPoints);
            Builder.AddExecutionMode(Main, Spec::ExecutionMode::Invocations, count);
            Builder.AddExecutionMode(Main, Spec::ExecutionMode::OutputPoints);
            Builder.AddExecutionMode(Main, Spec::ExecutionMode::OutputVertices, count);
            break;
        }
        default:
            break;
        }
    }
};

using ComputeModule = ShaderModule;

} // namespace SpvTest
