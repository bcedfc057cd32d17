#pragma once
// Builds structured programs by hand for the SPIR-V code generator tests,
// generates their modules and reads them back as spirv-dis text.
//
//     SpirvTestProgram program(ShaderStage::Fragment);
//     program.UseIo(StorageKind::Output, IoVariable::FragmentOutputDepth);
//     ModuleText module = program.Generate(); // also validated by spirv-val
//     EXPECT_TRUE(module.Has("OpExecutionMode %1 DepthReplacing"));

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/CodeGen/CodeGenParameters.h"
#include "Tarnvale.Graphics.Shader/GpuGraphicsState.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstBlock.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstComment.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Tarnvale.Graphics.Shader/Translation/AttributeUsage.h"
#include "Tarnvale.Graphics.Shader/Translation/HostCapabilities.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "support/Maxwell/FakeGpuAccessor.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Testing {

// A module as the disassembler shows it, with raw ids ("%5 = OpTypeInt 32 1"),
// one instruction per line.
struct ModuleText {
    std::vector<uint8_t> Bytes;
    std::vector<std::string> Lines;

    bool Has(std::string_view line) const;
    // Lines that start with the prefix.
    std::vector<std::string> Starting(std::string_view prefix) const;
    int Count(std::string_view line) const;
    // The lines from the n-th OpFunction to its OpFunctionEnd, both included.
    std::vector<std::string> Function(int n = 0) const;
    // The control flow of the n-th function in a few words: labels renamed L0,
    // L1, ... in the order they are emitted, one item per label, merge,
    // branch, store and terminator, joined by " | ". Conditions are left out.
    std::string Shape(int n = 0) const;
    // The id that a "%N = ..." line defines; 0 for a line that defines none.
    static uint32_t DefinedId(std::string_view line);
    // The line that defines the id, or empty.
    std::string Definition(uint32_t id) const;
    // A type, constant or variable as a short expression, e.g.
    // "Input*vec4<float>[3]" for an input array of three vec4.
    std::string Describe(uint32_t id) const;
    // The decorations of an id in order ("Location 2", "BuiltIn Position"),
    // or of a member of a structure ("0 Offset 16").
    std::vector<std::string> Decorations(uint32_t id) const;
    std::vector<std::string> MemberDecorations(uint32_t id) const;
    // The ids of the variables of a storage class, in id order.
    std::vector<uint32_t> Variables(std::string_view storageClass) const;
    // The one variable of the storage class with that decoration; 0 (and a
    // test failure) when there is none or more than one.
    uint32_t Variable(std::string_view storageClass, std::string_view decoration) const;
    std::string Text() const;
};

// spirv-dis of a module.
ModuleText Disassemble(std::span<const uint8_t> bytes);

// Settings of a graphics shader's definitions made at construction.
struct GraphicsOptions {
    GpuGraphicsState State;
    bool GpPassthrough = false;
    int32_t ThreadsPerInputPrimitive = 1;
    OutputTopology Topology = OutputTopology::TriangleStrip;
    int32_t MaxOutputVertices = 3;
    std::array<Translation::ImapPixelType, Translation::InputAttributeCount> ImapTypes{};
    uint64_t TransformFeedbackVaryingMap = 0;
    std::optional<std::vector<Translation::TransformFeedbackOutput>> TransformFeedbackOutputs;
};

class SpirvTestProgram {
public:
    using Instruction = IntermediateRepresentation::Instruction;
    using IoVariable = IntermediateRepresentation::IoVariable;
    using StorageKind = IntermediateRepresentation::StorageKind;

    // A compute shader of that workgroup size.
    SpirvTestProgram(int32_t localSizeX, int32_t localSizeY, int32_t localSizeZ);
    // A graphics shader.
    explicit SpirvTestProgram(ShaderStage stage, const GraphicsOptions& options = {});

    // Function 0, made at construction: no arguments, no result.
    StructuredIr::StructuredFunction& Main() { return *Info.Functions.front(); }
    StructuredIr::AstBlock* Body() { return Main().MainBlock; }
    StructuredIr::StructuredFunction& AddFunction(AggregateType returnType, std::vector<AggregateType> inArguments = {},
                                                  std::vector<AggregateType> outArguments = {});

    StructuredIr::AstOperand* Local(AggregateType type) { return Local(Main(), type); }
    StructuredIr::AstOperand* Local(StructuredIr::StructuredFunction& function, AggregateType type);
    StructuredIr::AstOperand* Constant(int32_t value);
    StructuredIr::AstOperand* Argument(int32_t index, AggregateType type);
    StructuredIr::AstOperation* Op(Instruction inst, std::initializer_list<StructuredIr::IAstNode*> sources = {});

    StructuredIr::AstBlock* Block(StructuredIr::AstBlock* parent, StructuredIr::AstBlockType type,
                                  StructuredIr::IAstNode* condition = nullptr);
    StructuredIr::AstAssignment* Assign(StructuredIr::AstBlock* parent, StructuredIr::IAstNode* destination,
                                        StructuredIr::IAstNode* source);
    StructuredIr::AstOperation* Statement(StructuredIr::AstBlock* parent, Instruction inst,
                                          std::initializer_list<StructuredIr::IAstNode*> sources = {});
    void Comment(StructuredIr::AstBlock* parent, std::string_view text);

    void UseIo(StorageKind kind, IoVariable variable, int32_t location = 0, int32_t component = 0);

    CodeGenParameters Parameters();
    // Generates the module, checks it with spirv-val (a failure is reported
    // as a test failure naming the validator's complaint) and disassembles it.
    ModuleText Generate();
    // Generates without validating, for modules that are meant to be invalid
    // or for failures.
    std::vector<uint8_t> GenerateBytes();

    Translation::ShaderDefinitions& Definitions() { return *definitions_; }

    Common::Arena Arena;
    TestSupport::Maxwell::FakeGpuAccessor Accessor;
    Translation::AttributeUsage AttributeUsage{Arena, Accessor};
    StructuredIr::ShaderProperties Properties;
    Translation::HostCapabilities Host;
    Shader::TargetApi TargetApi = Shader::TargetApi::Vulkan;
    StructuredIr::StructuredProgramInfo Info;

private:
    void AddMain();

    std::unique_ptr<Translation::ShaderDefinitions> definitions_;
};

// Host capabilities as the tool reports them (with float64 and full precision).
Translation::HostCapabilities ToolHostCapabilities();

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Testing
