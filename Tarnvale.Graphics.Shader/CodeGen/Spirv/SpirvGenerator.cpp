/*
 * Builds one SPIR-V module from a structured program. The public Generate takes two builder pools
 * under a lock, sets up a context on them and passes that context through every step: header
 * checks, capabilities, declarations, then the function bodies in index order. Function 0 is the
 * entry point and receives its interface and execution modes once its body is complete. The order
 * matters, because bodies look up what the declaration steps stored in the context, and the bytes
 * are written only after the last function.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/SpirvGenerator.h"

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "Spv.Generator/GeneratorPool.h"
#include "Spv.Generator/Instruction.h"
#include "Spv.Generator/LiteralInteger.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Common/ObjectPool.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/Declarations.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/EnumConversion.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/EnumText.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {

using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using Spv::Generator::GeneratorPool;
using Spv::Generator::Instruction;
using Spv::Generator::LiteralInteger;
using StructuredIr::HelperFunctionsMask;
using StructuredIr::IoDefinition;
using Capability = Spv::Specification::Capability;
using ExecutionMode = Spv::Specification::ExecutionMode;
using StorageClass = Spv::Specification::StorageClass;

namespace {

template <typename T>
using PoolStore = Common::ObjectPool<GeneratorPool<T>>;

// The process-wide stores of idle builder pools, one pool of each kind.
struct PoolStores {
    // One lock covers both stores, so that a build takes or returns its two pools in a single
    // critical section.
    std::mutex PoolLock;
    PoolStore<Instruction> InstructionPool{[] { return std::make_unique<GeneratorPool<Instruction>>(1000, 200); },
                                           /*maxCount=*/1};
    PoolStore<LiteralInteger> IntegerPool{[] { return std::make_unique<GeneratorPool<LiteralInteger>>(1000, 200); },
                                          /*maxCount=*/1};
};

// The stores are built on the first call. C++ makes the initialisation of a local static
// thread-safe, so the first builds may race to this point without holding PoolLock, which is
// itself part of the object.
PoolStores& Stores() {
    static PoolStores stores;
    return stores;
}

// The storage kind is part of the key: a program that reads Layer as an input does not count as
// one that writes it as an output. The capability checks rely on this difference.
bool Uses(const StructuredIr::StructuredProgramInfo& info, StorageKind kind, IoVariable variable) {
    return info.IoDefinitions.Contains(IoDefinition(kind, variable));
}

// Gathers the capabilities from three sources: a fixed set, the features of the host, and the
// inputs and outputs the program uses. It runs before Generate adds SubgroupLaneId to the inputs,
// which does no harm because the subgroup capabilities are declared unconditionally.
void DeclareCapabilities(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info) {
    const Translation::ShaderDefinitions& definitions = context.Definitions;
    const Translation::HostCapabilities& host = context.HostCapabilities;

    context.AddCapability(Capability::Shader);
    // The GLSL450 memory model depends on the Shader capability declared just above.
    context.SetMemoryModel(Spv::Specification::AddressingModel::Logical, Spv::Specification::MemoryModel::GLSL450);
    context.AddCapability(Capability::GroupNonUniformBallot);
    context.AddCapability(Capability::GroupNonUniformShuffle);
    context.AddCapability(Capability::GroupNonUniformVote);
    context.AddCapability(Capability::ImageBuffer);
    context.AddCapability(Capability::ImageGatherExtended);
    context.AddCapability(Capability::ImageQuery);
    context.AddCapability(Capability::SampledBuffer);
    // Decided by the host alone: where it has 64-bit floats, every module declares them, whether
    // or not the program uses any.
    if (host.SupportsShaderFloat64) {
        context.AddCapability(Capability::Float64);
    }
    // AddEntryPoint tests the same condition before it adds the Xfb mode. That mode is valid only
    // with this capability, so the two conditions must change together.
    if (definitions.TransformFeedbackEnabled && definitions.StageBeforeFragment) {
        context.AddCapability(Capability::TransformFeedback);
    }

    switch (definitions.Stage) {
    case ShaderStage::Fragment:
        // SPIR-V ties the Layer and PrimitiveId built-ins to capabilities such as Geometry even
        // when a fragment shader merely reads them, so Geometry is declared here although this
        // module holds no geometry shader.
        if (Uses(info, StorageKind::Input, IoVariable::Layer) || Uses(info, StorageKind::Input, IoVariable::PrimitiveId)) {
            context.AddCapability(Capability::Geometry);
        }
        // Reading the viewport index in a fragment shader needs multiple viewports.
        if (Uses(info, StorageKind::Input, IoVariable::ViewportIndex)) {
            context.AddCapability(Capability::MultiViewport);
        }
        // Only a shader that uses the interlock declares it: a device without
        // the feature refuses every module that does.
        if (host.SupportsFragmentShaderInterlock && HasFlag(info.HelperFunctionsMask, HelperFunctionsMask::FSI)) {
            context.AddCapability(Capability::FragmentShaderPixelInterlockEXT);
            context.AddExtension("SPV_EXT_fragment_shader_interlock");
        }
        break;
    case ShaderStage::Geometry:
        context.AddCapability(Capability::Geometry);
        // Writing the viewport index in a geometry shader needs multiple viewports.
        if (Uses(info, StorageKind::Output, IoVariable::ViewportIndex)) {
            context.AddCapability(Capability::MultiViewport);
        }
        // Needs both sides: the program must be a passthrough shader and the host must know the
        // extension. Otherwise neither the extension nor its capability appears in the module.
        if (definitions.GpPassthrough && host.SupportsGeometryShaderPassthrough) {
            context.AddExtension("SPV_NV_geometry_shader_passthrough");
            context.AddCapability(Capability::GeometryShaderPassthroughNV);
        }
        break;
    case ShaderStage::TessellationControl:
    case ShaderStage::TessellationEvaluation:
        context.AddCapability(Capability::Tessellation);
        break;
    case ShaderStage::Vertex:
        // DrawParameters is part of core SPIR-V from version 1.3 on, so no extension is declared
        // with it.
        context.AddCapability(Capability::DrawParameters);
        break;
    default:
        break;
    }

    // Leaves the vertex and tessellation stages, where writing Layer or ViewportIndex takes an
    // extension. A geometry shader is excluded because the switch above already gave it Geometry
    // and, if needed, MultiViewport; a fragment shader only reads these values.
    const ShaderStage stage = definitions.Stage;
    if (stage != ShaderStage::Compute && stage != ShaderStage::Geometry && stage != ShaderStage::Fragment &&
        (Uses(info, StorageKind::Output, IoVariable::Layer) || Uses(info, StorageKind::Output, IoVariable::ViewportIndex))) {
        context.AddExtension("SPV_EXT_shader_viewport_index_layer");
        context.AddCapability(Capability::ShaderViewportIndexLayerEXT);
    }
    // Written before the fragment stage, read in it.
    if (Uses(info, StorageKind::Output, IoVariable::ViewportMask) ||
        Uses(info, StorageKind::Input, IoVariable::ViewportMask)) {
        context.AddExtension("SPV_NV_viewport_array2");
        context.AddCapability(Capability::ShaderViewportMaskNV);
    }
}

// The counts of a program header that become array lengths and execution
// modes: outside what every Vulkan device takes (patches of up to 32
// vertices, geometry shaders of up to 32 invocations and 256 output
// vertices) the module or its pipeline would be refused.
void CheckHeaderCounts(const Translation::ShaderDefinitions& definitions) {
    // Both ends are inclusive: with a maximum of 32, the values 1 and 32 pass while 0 and 33
    // throw. The message names the count, its limit and the value found.
    auto check = [](int32_t value, int32_t maximum, const char* what) {
        if (value < 1 || value > maximum) {
            throw Common::InvalidOperationException(std::string(what) + " must be 1 to " + std::to_string(maximum) +
                                                    "; the program header gives " + std::to_string(value) + ".");
        }
    };
    // ThreadsPerInputPrimitive has two uses: it becomes OutputVertices for a tessellation control
    // shader and Invocations for a geometry shader. Other stages turn neither count into an
    // execution mode and are not checked.
    if (definitions.Stage == ShaderStage::TessellationControl) {
        check(definitions.ThreadsPerInputPrimitive, 32, "The output vertices of a tessellation control shader");
    } else if (definitions.Stage == ShaderStage::Geometry) {
        check(definitions.ThreadsPerInputPrimitive, 32, "The invocations of a geometry shader");
        check(definitions.MaxOutputVertices, 256, "The output vertices of a geometry shader");
    }
}

// Creates the declaration of every function and files it under the function's index, the key by
// which the per-function Generate finds it again. All of them exist before the first body is
// emitted, so the body of function 0 can already refer to function 2. The instructions join the
// module later, through AddFunction.
void DeclareFunctions(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info) {
    for (std::size_t i = 0; i < info.Functions.size(); ++i) {
        StructuredIr::StructuredFunction* function = info.Functions[i];
        if (function == nullptr) {
            throw Common::ArgumentException("Function " + std::to_string(i) + " of the program is missing.");
        }
        Instruction* returnType = context.GetType(function->ReturnType);
        const std::size_t parameterCount = function->InArguments.size() + function->OutArguments.size();
        std::vector<Instruction*> parameterTypes;
        parameterTypes.reserve(parameterCount);
        // In and out arguments share one numbering: two in arguments and one out argument give j
        // the values 0, 1 and 2.
        for (std::size_t j = 0; j < parameterCount; ++j) {
            const AggregateType argumentType = function->GetArgumentType(static_cast<int32_t>(j));
            Instruction* valueType = context.GetType(argumentType);
            // Every parameter is a pointer, in arguments included, because an assignment to an
            // argument in a body is generated as a store through it. A caller must therefore pass
            // variables of the Function storage class, not plain values.
            Instruction* pointerType = context.TypePointer(StorageClass::Function, valueType);
            parameterTypes.push_back(pointerType);
        }
        Instruction* functionType = context.TypeFunction(returnType, parameterTypes);
        Instruction* declaration =
            context.Function(returnType, Spv::Specification::FunctionControlMask::MaskNone, functionType);
        context.Functions.Add(static_cast<int32_t>(i), CodeGenContext::FunctionEntry{function, declaration});
    }
}

void AddExecutionMode(CodeGenContext& context, Instruction* function, ExecutionMode mode) {
    context.AddExecutionMode(function, mode);
}

// For modes with one operand, such as Invocations and OutputVertices. The number is a literal
// inside the instruction, not the id of a constant.
void AddExecutionMode(CodeGenContext& context, Instruction* function, ExecutionMode mode, int32_t value) {
    LiteralInteger* literal = LiteralInteger::FromInt32(value);
    LiteralInteger* parameters[] = {literal};
    context.AddExecutionMode(function, mode, std::span<LiteralInteger* const>(parameters));
}

// Patch type, spacing and winding come from the graphics state and are declared on the evaluation
// shader only; the control shader receives just its output vertex count.
void AddTessellationEvaluationModes(CodeGenContext& context, Instruction* function) {
    const GpuGraphicsState& state = context.Definitions.GraphicsState;
    switch (state.TessellationPatchType) {
    case TessPatchType::Isolines:
        AddExecutionMode(context, function, ExecutionMode::Isolines);
        break;
    case TessPatchType::Triangles:
        AddExecutionMode(context, function, ExecutionMode::Triangles);
        break;
    case TessPatchType::Quads:
        AddExecutionMode(context, function, ExecutionMode::Quads);
        break;
    }
    switch (state.TessellationSpacing) {
    case TessSpacing::EqualSpacing:
        AddExecutionMode(context, function, ExecutionMode::SpacingEqual);
        break;
    case TessSpacing::FractionalEvenSpacing:
        AddExecutionMode(context, function, ExecutionMode::SpacingFractionalEven);
        break;
    case TessSpacing::FractionalOddSpacing:
        AddExecutionMode(context, function, ExecutionMode::SpacingFractionalOdd);
        break;
    }
    // The state's winding is that of OpenGL's lower-left origin; Vulkan's
    // flipped y reverses it.
    const bool clockwise = state.TessellationClockwise != (context.TargetApi == TargetApi::Vulkan);
    // The inequality above acts as an exclusive or. For a clockwise state, Vulkan gives true !=
    // true, which is false and selects VertexOrderCcw; OpenGL gives true != false, which is true
    // and selects VertexOrderCw.
    AddExecutionMode(context, function, clockwise ? ExecutionMode::VertexOrderCw : ExecutionMode::VertexOrderCcw);
}

// A geometry entry point needs exactly one input and one output primitive mode, so each switch
// either picks one or throws; no mode is added from an unset variable. The invocation and vertex
// counts passed on here were already limited by CheckHeaderCounts to 1 to 32 and 1 to 256.
void AddGeometryModes(CodeGenContext& context, Instruction* function) {
    const Translation::ShaderDefinitions& definitions = context.Definitions;
    ExecutionMode inputMode;
    switch (definitions.InputTopology()) {
    case InputTopology::Points:
        inputMode = ExecutionMode::InputPoints;
        break;
    case InputTopology::Lines:
        inputMode = ExecutionMode::InputLines;
        break;
    case InputTopology::LinesAdjacency:
        inputMode = ExecutionMode::InputLinesAdjacency;
        break;
    case InputTopology::Triangles:
        // SPIR-V has no separate input mode for plain triangles: this is the same mode that a
        // tessellation evaluation shader uses for its triangle domain.
        inputMode = ExecutionMode::Triangles;
        break;
    case InputTopology::TrianglesAdjacency:
        inputMode = ExecutionMode::InputTrianglesAdjacency;
        break;
    default:
        throw Common::InvalidOperationException("Invalid input topology \"" +
                                                EnumText::Of(definitions.InputTopology()) + "\".");
    }
    AddExecutionMode(context, function, inputMode);
    AddExecutionMode(context, function, ExecutionMode::Invocations, definitions.ThreadsPerInputPrimitive);

    ExecutionMode outputMode;
    switch (definitions.OutputTopology) {
    case OutputTopology::PointList:
        outputMode = ExecutionMode::OutputPoints;
        break;
    case OutputTopology::LineStrip:
        outputMode = ExecutionMode::OutputLineStrip;
        break;
    case OutputTopology::TriangleStrip:
        outputMode = ExecutionMode::OutputTriangleStrip;
        break;
    default:
        throw Common::InvalidOperationException("Invalid output topology \"" +
                                                EnumText::Of(definitions.OutputTopology) + "\".");
    }
    AddExecutionMode(context, function, outputMode);
    AddExecutionMode(context, function, ExecutionMode::OutputVertices, definitions.MaxOutputVertices);
}

void AddFragmentModes(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info, Instruction* function) {
    const GpuGraphicsState& state = context.Definitions.GraphicsState;
    // Vulkan knows only the upper-left origin and rejects OriginLowerLeft.
    const bool upperLeft = state.OriginUpperLeft || context.TargetApi == TargetApi::Vulkan;
    AddExecutionMode(context, function, upperLeft ? ExecutionMode::OriginUpperLeft : ExecutionMode::OriginLowerLeft);
    // A shader that writes the fragment depth must declare this mode. The test reads the program's
    // used outputs, so an output missing from that set would leave the mode out.
    if (Uses(info, StorageKind::Output, IoVariable::FragmentOutputDepth)) {
        AddExecutionMode(context, function, ExecutionMode::DepthReplacing);
    }
    // Moves the depth and stencil tests ahead of the shader, so that fragments failing them make
    // no storage writes.
    if (state.EarlyFragmentTests) {
        AddExecutionMode(context, function, ExecutionMode::EarlyFragmentTests);
    }
    // The same two conditions guard the interlock capability in DeclareCapabilities. This mode is
    // invalid without that capability, so a change to one test must be made in the other.
    if (HasFlag(info.HelperFunctionsMask, HelperFunctionsMask::FSI) &&
        context.HostCapabilities.SupportsFragmentShaderInterlock) {
        AddExecutionMode(context, function, ExecutionMode::PixelInterlockOrderedEXT);
    }
}

// Runs once per module, after the body of function 0, and attaches the modes of the program's
// stage to that function. Stages without a case, such as vertex, get no mode from the switch and
// may still receive Xfb below.
void AddEntryPoint(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info, Instruction* function) {
    const Translation::ShaderDefinitions& definitions = context.Definitions;
    const Spv::Specification::ExecutionModel model = EnumConversion::Convert(definitions.Stage);
    // Up to SPIR-V 1.3 the interface of an entry point lists its Input and Output variables only.
    // It is fetched here, when the declarations and the main body are done.
    Common::ArenaVector<Instruction*> interface = context.GetMainInterface();
    context.AddEntryPoint(model, function, "main", interface);

    switch (definitions.Stage) {
    case ShaderStage::Compute: {
        LiteralInteger* x = LiteralInteger::FromInt32(definitions.ComputeLocalSizeX);
        LiteralInteger* y = LiteralInteger::FromInt32(definitions.ComputeLocalSizeY);
        LiteralInteger* z = LiteralInteger::FromInt32(definitions.ComputeLocalSizeZ);
        // LocalSize takes its three literals in the order x, y, z, so it cannot use the helper for
        // modes with one value.
        LiteralInteger* size[] = {x, y, z};
        context.AddExecutionMode(function, ExecutionMode::LocalSize, std::span<LiteralInteger* const>(size));
        break;
    }
    case ShaderStage::TessellationControl:
        // A tessellation control shader runs one invocation per output vertex, which is why the
        // thread count serves as the size of the output patch.
        AddExecutionMode(context, function, ExecutionMode::OutputVertices, definitions.ThreadsPerInputPrimitive);
        break;
    case ShaderStage::TessellationEvaluation:
        AddTessellationEvaluationModes(context, function);
        break;
    case ShaderStage::Geometry:
        AddGeometryModes(context, function);
        break;
    case ShaderStage::Fragment:
        AddFragmentModes(context, info, function);
        break;
    default:
        break;
    }

    if (definitions.TransformFeedbackEnabled && definitions.StageBeforeFragment) {
        AddExecutionMode(context, function, ExecutionMode::Xfb);
    }
}

} // namespace

std::vector<uint8_t> SpirvGenerator::Generate(StructuredIr::StructuredProgramInfo& info,
                                              const CodeGenParameters& parameters) {
    PoolStores& stores = Stores();
    std::unique_ptr<GeneratorPool<Instruction>> instructionPool;
    std::unique_ptr<GeneratorPool<LiteralInteger>> integerPool;
    {
        std::lock_guard<std::mutex> lock(stores.PoolLock);
        instructionPool = stores.InstructionPool.Allocate();
        integerPool = stores.IntegerPool.Allocate();
    }

    // Declared outside the inner scope so that the result outlives the context, which must be gone
    // before the pools are trimmed and returned.
    std::vector<uint8_t> bytes;
    {
        // The context refers to the pools; it goes before they can go back.
        CodeGenContext context(info, parameters, instructionPool.get(), integerPool.get());
        // Comes before the declarations, so a header with bad counts fails before any of them is
        // made.
        CheckHeaderCounts(context.Definitions);
        DeclareCapabilities(context, info);

        // Has to precede DeclareAll, which works from the program's info: the swizzle helper reads
        // the lane id even if the program itself never lists it as an input.
        if (HasFlag(info.HelperFunctionsMask, HelperFunctionsMask::SwizzleAdd)) {
            info.IoDefinitions.Add(IoDefinition(StorageKind::Input, IoVariable::SubgroupLaneId));
        }

        Declarations::DeclareAll(context, info);
        DeclareFunctions(context, info);
        // Function 0 comes first, so the entry point and its modes are already added when the
        // bodies of the other functions are generated.
        for (std::size_t i = 0; i < info.Functions.size(); ++i) {
            Generate(context, info, static_cast<int32_t>(i));
        }
        bytes = context.Generate();
    }

    // A pool goes back with what this module needed, not all that the largest
    // module so far did: one huge shader must not leave the process holding
    // its storage, while modules of a like size reuse everything.
    instructionPool->Trim();
    // Both pools are trimmed before the lock is taken again, so threads that start or finish a
    // build do not wait for this work.
    integerPool->Trim();
    {
        std::lock_guard<std::mutex> lock(stores.PoolLock);
        stores.InstructionPool.Release(std::move(instructionPool));
        stores.IntegerPool.Release(std::move(integerPool));
    }
    return bytes;
}

// Follows the order that SPIR-V fixes for a function: the function instruction, its parameters,
// the first label, the local variables, the other instructions, the end. Moving a step across
// another makes the module invalid. The function must already be in context.Functions, where
// DeclareFunctions put it.
void SpirvGenerator::Generate(CodeGenContext& context, StructuredIr::StructuredProgramInfo& info,
                              int32_t functionIndex) {
    const CodeGenContext::FunctionEntry& entry = CodeGenContext::Find(context.Functions, functionIndex, "the function");
    StructuredIr::StructuredFunction& function = *entry.Function;
    Instruction* declaration = entry.Declaration;
    const bool isMainFunction = functionIndex == 0;

    context.CurrentFunction = &function;
    context.AddFunction(declaration);
    context.StartFunction(isMainFunction);
    // Parameters stand between the function instruction and the first label, so they are declared
    // before EnterBlock emits that label.
    Declarations::DeclareParameters(context, function);
    context.EnterBlock(function.MainBlock);
    // Variables of the Function storage class must open the first block of a function. They are
    // therefore declared after the label and before any statement of the body, even those used
    // only in nested blocks.
    Declarations::DeclareLocals(context, function);
    // Walks the body and leaves its last SPIR-V block open unless an exit ended it; the check
    // below closes that block.
    Generate(context, function.MainBlock);

    // The end of the body is reached when no return or discard ended it; a
    // function with a result returns an undefined one there.
    if (!context.IsBlockTerminated()) {
        if (function.ReturnType == AggregateType::Void) {
            context.Return();
        } else {
            // A plain return is valid only in a function of type void, so any other function needs
            // a value of its return type even where the program supplies none.
            Instruction* undefined = context.GetUndefined(function.ReturnType);
            context.ReturnValue(undefined);
        }
    }
    context.FunctionEnd();
    // The table of a large function's locals is not kept while the module is
    // written: nothing refers to it any more.
    context.Locals.Clear();

    if (isMainFunction) {
        AddEntryPoint(context, info, declaration);
    }
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
