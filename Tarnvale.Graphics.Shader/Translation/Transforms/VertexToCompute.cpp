/*
 * Rewrites the input loads and output accesses of a vertex shader so that it can run as compute.
 * Attributes are fetched from buffer textures, vertex and instance numbers come from local
 * memories, the invocation id and the vertex-info buffer, and outputs live in a local memory.
 * RunPass picks the replacement by storage kind and variable, and the helpers insert it before the
 * original operation, which is deleted only once a replacement exists. The local memories with the
 * vertex-rate and instance-rate indices must be filled before the rewritten code reads them.
 */
#include "Tarnvale.Graphics.Shader/Translation/Transforms/VertexToCompute.h"

#include <string>

#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/GeometryToCompute.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/VertexComputeIr.h"
#include "Tarnvale.Graphics.Shader/VertexInfoBuffer.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::StorageKind;
using IntermediateRepresentation::TextureFlags;
using IntermediateRepresentation::TextureOperation;

namespace {

// The buffer textures of the vertex attributes.
constexpr int32_t VertexBufferTextureSet = 2;
// Upper bound for attribute locations. A location indexes the offset and stride arrays of the
// vertex-info buffer and also selects the texture binding, so FetchAttribute rejects larger ones.
constexpr int32_t AttributeCount = VertexInfoBuffer::MaxVertexBuffers;

// Words of "vertex_counts".
constexpr int32_t BaseVertexElement = 2;
constexpr int32_t BaseInstanceElement = 3;

// The bits of 1.0f, kept as an integer because CopyMasked builds its fallback as an integer
// constant.
constexpr uint32_t OneBits = 0x3F800000u;

} // namespace

bool VertexToCompute::IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags usedFeatures) {
    // The stage argument is not consulted here; RunPass tests the stage held in the shader
    // definitions instead.
    return HasFlag(usedFeatures, FeatureFlags::VtgAsCompute);
}

// Like the other loads generated here, this one writes to the caller's dest, so code that reads
// the result of the original load needs no change.
Operation* VertexToCompute::GenerateBaseVertexLoad(Common::Arena& arena, const ResourceManager& resourceManager,
                                                   Operation* position, Operand* dest) {
    VertexComputeIr ir(arena, resourceManager, position);
    return ir.VertexInfoTo(dest, VertexInfoBuffer::VertexCountsField, BaseVertexElement);
}

Operation* VertexToCompute::GenerateBaseInstanceLoad(Common::Arena& arena, const ResourceManager& resourceManager,
                                                     Operation* position, Operand* dest) {
    VertexComputeIr ir(arena, resourceManager, position);
    return ir.VertexInfoTo(dest, VertexInfoBuffer::VertexCountsField, BaseInstanceElement);
}

Operation* VertexToCompute::GenerateVertexIndexLoad(Common::Arena& arena, const ResourceManager& resourceManager,
                                                    Operation* position, Operand* dest) {
    // The prologue has already added the base vertex to the index it read
    // from the index buffer; adding it again would count it twice.
    return GenerateVertexIdVertexRateLoad(arena, resourceManager, position, dest);
}

// Differs from the instance id by the base instance: with base instance 5 and invocation id
// component 1 equal to 2, the index is 7 while the id stays 2.
Operation* VertexToCompute::GenerateInstanceIndexLoad(Common::Arena& arena, const ResourceManager& resourceManager,
                                                      Operation* position, Operand* dest) {
    VertexComputeIr ir(arena, resourceManager, position);
    Operand* baseInstance = ir.VertexInfo(VertexInfoBuffer::VertexCountsField, BaseInstanceElement);
    Operand* instance = ir.GlobalId(1);
    return ir.EmitTo(dest, Instruction::Add, {baseInstance, instance});
}

// Component 1 of the invocation id counts instances. No vertex-info value is involved, so the load
// is built directly and needs no resource manager.
Operation* VertexToCompute::GenerateInstanceIdLoad(Common::Arena& arena, Operation* position, Operand* dest) {
    Operand* variable = OperandHelper::Constant(arena, static_cast<int32_t>(IoVariable::GlobalId));
    Operand* component = OperandHelper::Constant(arena, 1);
    Operation* load = Operation::New(arena, Instruction::Load, StorageKind::Input, dest, {variable, component});
    position->List()->AddBefore(position, load);
    return load;
}

Operation* VertexToCompute::GenerateVertexIdVertexRateLoad(Common::Arena& arena,
                                                           const ResourceManager& resourceManager,
                                                           Operation* position, Operand* dest) {
    VertexComputeIr ir(arena, resourceManager, position);
    // The null index selects the form for a memory of one word, whose only source is the memory
    // id.
    return ir.LocalMemoryTo(dest, resourceManager.LocalVertexIndexVrMemoryId(), nullptr);
}

Operation* VertexToCompute::GenerateVertexIdInstanceRateLoad(Common::Arena& arena,
                                                             const ResourceManager& resourceManager,
                                                             Operation* position, Operand* dest) {
    VertexComputeIr ir(arena, resourceManager, position);
    return ir.LocalMemoryTo(dest, resourceManager.LocalVertexIndexIrMemoryId(), nullptr);
}

// Builds the texel coordinate base + index * stride + component. With base 4, stride 3, index 5
// and component 2 that is 4 + 15 + 2 = 21.
Operand* VertexToCompute::GenerateVertexOffset(Common::Arena& arena, const ResourceManager& resourceManager,
                                               Operation* position, int32_t location, int32_t component) {
    VertexComputeIr ir(arena, resourceManager, position);
    // Both indices are loaded because the rate is a buffer value, known only when the shader runs.
    // A non-zero rate word selects the instance-rate index.
    Operand* vertexRate = ir.LocalMemory(resourceManager.LocalVertexIndexVrMemoryId(), nullptr);
    Operand* instanceRate = ir.LocalMemory(resourceManager.LocalVertexIndexIrMemoryId(), nullptr);
    Operand* base = ir.VertexInfo(VertexInfoBuffer::VertexOffsetsField, location, 0);
    Operand* rate = ir.VertexInfo(VertexInfoBuffer::VertexOffsetsField, location, 1);
    Operand* index = ir.Emit(Instruction::ConditionalSelect, {rate, instanceRate, vertexRate});
    Operand* stride = ir.VertexInfo(VertexInfoBuffer::VertexStridesField, location, 0);
    Operand* scaled = ir.Emit(Instruction::Multiply, {index, stride});
    Operand* offset = ir.Emit(Instruction::Add, {base, scaled});
    if (component != 0) {
        Operand* componentOperand = ir.Constant(component);
        offset = ir.Emit(Instruction::Add, {offset, componentOperand});
    }
    return offset;
}

// Replaces a component the attribute does not supply with its default: 0 for components 1 and 2,
// 1.0 for component 3. Elements 1 to 3 of the stride vector act as presence flags, so flags 1, 0,
// 0 give the fetched y, then 0 and 1.0. Component 0 must not be passed, as element 0 is the stride
// itself.
Operation* VertexToCompute::CopyMasked(Common::Arena& arena, const ResourceManager& resourceManager,
                                       Operation* position, Operand* dest, Operand* value, int32_t location,
                                       int32_t component) {
    VertexComputeIr ir(arena, resourceManager, position);
    Operand* present = ir.VertexInfo(VertexInfoBuffer::VertexStridesField, location, component);
    Operand* fallback = ir.Constant(component == 3 ? static_cast<int32_t>(OneBits) : 0);
    return ir.EmitTo(dest, Instruction::ConditionalSelect, {present, value, fallback});
}

// Moves the field's sign bit to bit 31 and shifts back arithmetically. The 10-bit value 0x200
// becomes -512, which is the result for a signed integer attribute and -512 / 512 = -1.0 for a
// normalised one; 0x1FF becomes 511, or about 0.998.
Operation* VertexToCompute::CopySignExtendedNormalized(Common::Arena& arena, Operation* position, Operand* dest,
                                                       Operand* value, int32_t bits, bool isSint) {
    auto insert = [&](Operation* operation) {
        position->List()->AddBefore(position, operation);
        return operation;
    };
    Operand* shift = OperandHelper::Constant(arena, 32 - bits);
    Operand* shifted = OperandHelper::LocalVariable(arena);
    insert(Operation::New(arena, Instruction::ShiftLeft, shifted, {value, shift}));
    // For an integer attribute the second shift is the final step and writes dest; otherwise the
    // multiply does. The returned operation is the one that writes dest in both cases.
    Operand* extended = isSint ? dest : OperandHelper::LocalVariable(arena);
    Operand* shiftBack = OperandHelper::Constant(arena, 32 - bits);
    Operation* last = insert(Operation::New(arena, Instruction::ShiftRightS32, extended, {shifted, shiftBack}));
    if (!isSint) {
        Operand* asFloat = OperandHelper::LocalVariable(arena);
        insert(Operation::New(arena, Instruction::ConvertS32ToFP32, asFloat, {extended}));
        // 1 / 2^(bits - 1): the largest field value maps to just below 1.
        const float scale = 1.0f / static_cast<float>(1u << (bits - 1));
        Operand* scaleOperand = OperandHelper::ConstantFloat(arena, scale);
        last = insert(Operation::New(arena, Instruction::Multiply | Instruction::FP32, dest, {asFloat, scaleOperand}));
    }
    return last;
}

std::optional<int32_t> VertexToCompute::TryGetOutputOffset(const ResourceManager& resourceManager,
                                                           const Operation& operation) {
    // An empty result means the output has no offset in the layout; RunPass then logs it and keeps
    // the operation.
    return GeometryToCompute::TryGetOffset(resourceManager, operation, StorageKind::Output);
}

Operation* VertexToCompute::RunPass(const TransformContext& context, Operation* operation) {
    const bool isMemory = operation->Inst == Instruction::Load || operation->Inst == Instruction::Store;
    if (context.Definitions.Stage != ShaderStage::Vertex || !isMemory) {
        return operation;
    }
    Common::Arena& arena = context.Arena;
    const ResourceManager& resources = context.ResourceManager;
    const bool isLoad = operation->Inst == Instruction::Load;
    const StorageKind kind = operation->StorageKind;
    // Stays null until a replacement has been inserted, which is how the input branch detects a
    // variable it could not translate.
    Operation* last = nullptr;

    if (isLoad && kind == StorageKind::Input) {
        IoVariable variable = IoVariable::Invalid;
        if (!VertexComputeIr::TryGetVariable(*operation, variable)) {
            return operation;
        }
        Operand* dest = operation->Dest();
        switch (variable) {
        case IoVariable::BaseVertex:
            last = GenerateBaseVertexLoad(arena, resources, operation, dest);
            break;
        case IoVariable::BaseInstance:
            last = GenerateBaseInstanceLoad(arena, resources, operation, dest);
            break;
        // Both variables get the same value, the vertex-rate index with the base vertex included.
        case IoVariable::VertexId:
        case IoVariable::VertexIndex:
            last = GenerateVertexIndexLoad(arena, resources, operation, dest);
            break;
        case IoVariable::InstanceId:
            last = GenerateInstanceIdLoad(arena, operation, dest);
            break;
        case IoVariable::InstanceIndex:
            last = GenerateInstanceIndexLoad(arena, resources, operation, dest);
            break;
        // These are available to a compute shader as they are, so the load is kept and nothing is
        // logged. GlobalId is also what this pass emits for instance numbers.
        case IoVariable::GlobalId:
        case IoVariable::SubgroupEqMask:
        case IoVariable::SubgroupGeMask:
        case IoVariable::SubgroupGtMask:
        case IoVariable::SubgroupLaneId:
        case IoVariable::SubgroupLeMask:
        case IoVariable::SubgroupLtMask:
            return operation;
        case IoVariable::UserDefined:
            last = FetchAttribute(context, operation);
            break;
        default:
            break;
        }
        // Reached by variables without a case and by attribute loads FetchAttribute refuses.
        // Neither has inserted anything by then, so the original load can stay.
        if (last == nullptr) {
            VertexComputeIr::LogInvalidInput(context.GpuAccessor, variable);
            return operation;
        }
    } else if (kind == StorageKind::Output) {
        // Covers loads as well as stores, so a shader that reads back its own output gets the word
        // it stored in the local memory.
        const std::optional<int32_t> offset = TryGetOutputOffset(resources, *operation);
        if (!offset) {
            VertexComputeIr::LogInvalidOutput(context.GpuAccessor, *operation);
            return operation;
        }
        VertexComputeIr ir(arena, resources, operation);
        Operand* word = ir.Constant(*offset);
        if (isLoad) {
            last = ir.LocalMemoryTo(operation->Dest(), resources.LocalVertexDataMemoryId(), word);
        } else {
            // A store carries its value as the last source, after the sources that name the
            // output.
            Operand* value = operation->GetSource(operation->SourcesCount() - 1);
            last = ir.StoreLocalMemory(resources.LocalVertexDataMemoryId(), word, value);
        }
    } else {
        return operation;
    }

    // Deletion comes last because the operation is the insertion point and its operands are read
    // until here. Returning the last inserted operation lets a walk continue with whatever
    // followed the deleted one.
    Optimizations::Utils::DeleteNode(operation);
    return last;
}

Operation* VertexToCompute::FetchAttribute(const TransformContext& context, Operation* operation) {
    int32_t location = 0;
    int32_t component = 0;
    // Expects exactly variable, location and component, with the last two constant, since the
    // binding and the packed format must be known at translation time. Null is returned before
    // anything is inserted.
    if (operation->SourcesCount() != 3 || !VertexComputeIr::TryGetConstant(operation->GetSource(1), location) ||
        !VertexComputeIr::TryGetConstant(operation->GetSource(2), component) || location < 0 ||
        location >= AttributeCount || component < 0 || component > 3) {
        return nullptr;
    }
    Common::Arena& arena = context.Arena;
    const ResourceManager& resources = context.ResourceManager;
    const ShaderDefinitions& definitions = context.Definitions;
    Operand* dest = operation->Dest();
    // The fetch and the copies after it need a target, so a load without a destination gets a
    // scratch local.
    if (dest == nullptr) {
        dest = OperandHelper::LocalVariable(arena);
    }
    // Each location has its own buffer texture: location 3 is read at the base binding plus 3.
    const int32_t binding = resources.Reservations().VertexBufferTextureBaseBinding + location;
    auto fetch = [&](Operand* coordinate, Operand* result, int32_t mask) {
        Operation* sample = TextureOperation::New(arena, Instruction::TextureSample, SamplerType::TextureBuffer,
                                                  TextureFormat::Unknown, TextureFlags::IntCoords,
                                                  VertexBufferTextureSet, binding, mask, {result}, {coordinate});
        operation->List()->AddBefore(operation, sample);
        return sample;
    };

    // A packed attribute holds all its components in one texel. The coordinate therefore leaves
    // the component out and the mask picks it: component 2 gives 1 << 2 = 4.
    if (definitions.IsAttributePacked(location)) {
        const bool signedRgb10A2 = definitions.IsAttributePackedRgb10A2Signed(location);
        Operand* coordinate = GenerateVertexOffset(arena, resources, operation, location, 0);
        // The signed format needs its field sign-extended after the fetch, so the raw value goes
        // to a local first; other packed formats write dest directly.
        Operand* fetched = signedRgb10A2 ? OperandHelper::LocalVariable(arena) : dest;
        Operation* last = fetch(coordinate, fetched, 1 << component);
        if (signedRgb10A2) {
            // Component 3 is the two-bit field of this format; the other three have ten bits each.
            const int32_t bits = component == 3 ? 2 : 10;
            last = CopySignExtendedNormalized(arena, operation, dest, fetched, bits,
                                              definitions.IsAttributeSint(location));
        }
        return last;
    }

    // Unpacked components lie in consecutive texels, so the component is part of the coordinate
    // and the mask is 1, the first channel.
    Operand* coordinate = GenerateVertexOffset(arena, resources, operation, location, component);
    // Component 0 has no presence flag and goes straight to dest. The others are fetched into a
    // local so that CopyMasked can choose between the value and its default.
    Operand* fetched = component == 0 ? dest : OperandHelper::LocalVariable(arena);
    Operation* last = fetch(coordinate, fetched, 1);
    if (component != 0) {
        last = CopyMasked(arena, resources, operation, dest, fetched, location, component);
    }
    return last;
}

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
