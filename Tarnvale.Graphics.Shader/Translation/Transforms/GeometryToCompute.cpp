/*
 * Rewrites geometry-shader operations one at a time so that they can run in a compute invocation.
 * Input loads become storage-buffer reads, outputs go to a record in local memory, and an emit
 * copies that record to the vertex buffer and its index to the index buffer. Two local counters,
 * one for vertices and one for indices, carry the invocation's progress from one emit or primitive
 * end to the next. RunPass picks the rewrite, the Generate methods insert before the given
 * operation, and that operation is deleted last because it marks the insertion point.
 */
#include "Tarnvale.Graphics.Shader/Translation/Transforms/GeometryToCompute.h"

#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceReservations.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/VertexComputeIr.h"
#include "Tarnvale.Graphics.Shader/VertexInfoBuffer.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using StructuredIr::IoDefinition;

namespace {

// The index that restarts a strip.
constexpr int32_t RestartIndex = -1;

// Multiplies as unsigned because signed overflow is undefined in C++; the product wraps instead,
// so 65536 × 65536 gives 0.
int32_t WrappingMultiply(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// The sizes of one invocation's regions of the output buffers, or false when
// the header leaves it none (no output vertices or no invocations).
struct Regions {
    int32_t Vertices = 0; // M
    int32_t Indices = 0;  // S
    int32_t Threads = 0;  // T
};

// Fills all three fields even when it returns false. A true result guarantees that M - 1 and S - 1
// are valid last slots and that T can be divided by, on which both emitters rely.
bool TryGetRegions(const ShaderDefinitions& definitions, Regions& regions) noexcept {
    regions.Vertices = definitions.MaxOutputVertices;
    regions.Indices = definitions.GetGeometryOutputIndexBufferStridePerInstance();
    regions.Threads = definitions.ThreadsPerInputPrimitive;
    return regions.Vertices > 0 && regions.Indices > 0 && regions.Threads > 0;
}

// Numbers primitives across instances as instance × count + primitive: with a count of 100,
// primitive 7 of instance 2 gets 207. Regions are placed by this number, so instances stay apart
// as long as x is below the count.
Operand* PrimitiveId(VertexComputeIr& ir) {
    Operand* instance = ir.GlobalId(1);
    Operand* perInstance = ir.VertexInfo(VertexInfoBuffer::VertexCountsField, 0);
    Operand* first = ir.Emit(Instruction::Multiply, {instance, perInstance});
    Operand* primitive = ir.GlobalId(0);
    return ir.Emit(Instruction::Add, {first, primitive});
}

} // namespace

// Tests the flag alone, so the pass is enabled whatever the stage; RunPass turns away the stages
// other than geometry.
bool GeometryToCompute::IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags usedFeatures) {
    return HasFlag(usedFeatures, FeatureFlags::VtgAsCompute);
}

// Computes the same sum as PrimitiveId but lets the last add write dest directly, so existing uses
// of the loaded value need no rewrite.
Operation* GeometryToCompute::GeneratePrimitiveId(Common::Arena& arena, const ResourceManager& resourceManager,
                                                  Operation* position, Operand* dest) {
    VertexComputeIr ir(arena, resourceManager, position);
    Operand* instance = ir.GlobalId(1);
    Operand* perInstance = ir.VertexInfo(VertexInfoBuffer::VertexCountsField, 0);
    Operand* first = ir.Emit(Instruction::Multiply, {instance, perInstance});
    Operand* primitive = ir.GlobalId(0);
    return ir.EmitTo(dest, Instruction::Add, {first, primitive});
}

Operation* GeometryToCompute::GenerateInvocationId(Common::Arena& arena, Operation* position, Operand* dest) {
    using IntermediateRepresentation::OperandHelper;
    Operand* variable = OperandHelper::Constant(arena, static_cast<int32_t>(IoVariable::GlobalId));
    Operand* component = OperandHelper::Constant(arena, 2);
    Operation* load = Operation::New(arena, Instruction::Load, StorageKind::Input, dest, {variable, component});
    position->List()->AddBefore(position, load);
    return load;
}

// Returns the operand loaded before the store, so it still holds the old count after the memory
// has moved on. The store is the last operation inserted, directly before position, which is why
// the emitters can fetch it through PreviousNode.
Operand* GeometryToCompute::IncrementLocalMemory(Common::Arena& arena, const ResourceManager& resourceManager,
                                                 Operation* position, int32_t memoryId) {
    VertexComputeIr ir(arena, resourceManager, position);
    Operand* old = ir.LocalMemory(memoryId, nullptr);
    Operand* one = ir.Constant(1);
    Operand* next = ir.Emit(Instruction::Add, {old, one});
    ir.StoreLocalMemory(memoryId, nullptr, next);
    return old;
}

// Callers pass a = region size × T and b = T, so a / b is the region size again. With M = 4 and T
// = 2, a is 8, and invocation 1 of primitive 3 starts at 3 × 8 + 1 × 4 = 28. The division is done
// here at translation time; the shader gets only multiplications and adds.
Operand* GeometryToCompute::GenerateBaseOffset(Common::Arena& arena, const ResourceManager& resourceManager,
                                               Operation* position, int32_t a, int32_t b) {
    VertexComputeIr ir(arena, resourceManager, position);
    Operand* primitive = PrimitiveId(ir);
    Operand* primitiveStride = ir.Constant(a);
    Operand* primitiveBase = ir.Emit(Instruction::Multiply, {primitive, primitiveStride});
    Operand* invocation = ir.GlobalId(2);
    // b is never 0: the callers pass the invocation count only when it is
    // positive.
    Operand* invocationStride = ir.Constant(b != 0 ? static_cast<int32_t>(static_cast<int64_t>(a) / b) : 0);
    Operand* invocationBase = ir.Emit(Instruction::Multiply, {invocation, invocationStride});
    return ir.Emit(Instruction::Add, {primitiveBase, invocationBase});
}

// Computes (instance × count + remapped vertex) × record size + wordIndex. With a count of 100, a
// record size of 8, instance 2, remapped vertex 5 and word 3 this gives 205 × 8 + 3 = 1643.
Operand* GeometryToCompute::GenerateVertexOffset(Common::Arena& arena, const ResourceManager& resourceManager,
                                                 Operation* position, int32_t wordIndex, Operand* vertex) {
    VertexComputeIr ir(arena, resourceManager, position);
    Operand* instance = ir.GlobalId(1);
    Operand* perInstance = ir.VertexInfo(VertexInfoBuffer::VertexCountsField, 0);
    Operand* first = ir.Emit(Instruction::Multiply, {instance, perInstance});
    // The remap table in local memory turns the primitive's vertex number into a record number
    // within the instance, so it must be filled before this load runs.
    Operand* remapped = ir.LocalMemory(resourceManager.LocalTopologyRemapMemoryId(), vertex);
    Operand* record = ir.Emit(Instruction::Add, {first, remapped});
    Operand* recordSize = ir.Constant(resourceManager.Reservations().InputSizePerInvocation);
    Operand* offset = ir.Emit(Instruction::Multiply, {record, recordSize});
    if (wordIndex != 0) {
        Operand* word = ir.Constant(wordIndex);
        offset = ir.Emit(Instruction::Add, {offset, word});
    }
    return offset;
}

// Uses selects instead of branches, so a dropped emit runs the same loads and stores but changes
// nothing. With M = 4, the fifth emit loads a count of 4, the test 4 < 4 fails, the step is 0, the
// slot falls back to 3 and the old words are written back.
Operation* GeometryToCompute::GenerateEmitVertex(Common::Arena& arena, const ShaderDefinitions& definitions,
                                                 const ResourceManager& resourceManager, Operation* position) {
    Regions regions;
    if (!TryGetRegions(definitions, regions)) {
        IncrementLocalMemory(arena, resourceManager, position, resourceManager.LocalGeometryOutputVertexMemoryId());
        return position->PreviousNode()->AsOperation();
    }
    const ResourceReservations& reservations = resourceManager.Reservations();
    VertexComputeIr ir(arena, resourceManager, position);
    const int32_t vertexCounter = resourceManager.LocalGeometryOutputVertexMemoryId();
    const int32_t indexCounter = resourceManager.LocalGeometryOutputIndexMemoryId();

    // Whether both regions still have room; only then do the counters move
    // and the writes carry new values.
    Operand* vertexCount = ir.LocalMemory(vertexCounter, nullptr);
    Operand* maxVertices = ir.Constant(regions.Vertices);
    // The comparison is unsigned, so a count with its top bit set reads as full rather than as a
    // negative number below the limit.
    Operand* vertexRoom = ir.Emit(Instruction::CompareLessU32, {vertexCount, maxVertices});
    Operand* indexCount = ir.LocalMemory(indexCounter, nullptr);
    Operand* maxIndices = ir.Constant(regions.Indices);
    Operand* indexRoom = ir.Emit(Instruction::CompareLessU32, {indexCount, maxIndices});
    // One condition governs both counters, so an emit adds a vertex and an index entry or neither.
    // Restart entries use up index room as well, so the index region can fill first.
    Operand* kept = ir.Emit(Instruction::LogicalAnd, {vertexRoom, indexRoom});
    Operand* one = ir.Constant(1);
    Operand* zero = ir.Constant(0);
    Operand* step = ir.Emit(Instruction::ConditionalSelect, {kept, one, zero});
    Operand* nextVertexCount = ir.Emit(Instruction::Add, {vertexCount, step});
    // Memory moves on here, but vertexCount keeps the value loaded before, so the slot chosen
    // below is the one before the increment.
    ir.StoreLocalMemory(vertexCounter, nullptr, nextVertexCount);
    Operand* nextIndexCount = ir.Emit(Instruction::Add, {indexCount, step});
    ir.StoreLocalMemory(indexCounter, nullptr, nextIndexCount);

    // A dropped emit rewrites the last vertex and index entry of the
    // invocation's regions with what they hold: they are the invocation's
    // own, and written before any emit can be dropped (or, for the index
    // entry, again later by the epilogue).
    Operand* lastVertex = ir.Constant(regions.Vertices - 1);
    Operand* vertexSlot = ir.Emit(Instruction::ConditionalSelect, {kept, vertexCount, lastVertex});
    Operand* vertexBase = GenerateBaseOffset(arena, resourceManager, position,
                                             WrappingMultiply(regions.Vertices, regions.Threads), regions.Threads);
    // This counts from the start of the whole buffer, not of the region, because the same number
    // is stored as the index entry. A base of 28 and slot 2 give vertex 30.
    Operand* vertex = ir.Emit(Instruction::Add, {vertexBase, vertexSlot});

    Operand* lastIndex = ir.Constant(regions.Indices - 1);
    Operand* indexSlot = ir.Emit(Instruction::ConditionalSelect, {kept, indexCount, lastIndex});
    Operand* indexBase = GenerateBaseOffset(arena, resourceManager, position,
                                            WrappingMultiply(regions.Indices, regions.Threads), regions.Threads);
    Operand* index = ir.Emit(Instruction::Add, {indexBase, indexSlot});
    const int32_t indexBuffer = reservations.GeometryIndexOutputStorageBufferBinding;
    Operand* oldIndex = ir.StorageBuffer(indexBuffer, index);
    Operand* indexValue = ir.Emit(Instruction::ConditionalSelect, {kept, vertex, oldIndex});
    Operation* last = ir.StoreStorageBuffer(indexBuffer, index, indexValue);

    const int32_t recordSize = reservations.OutputSizePerInvocation;
    const int32_t vertexBuffer = reservations.GeometryVertexOutputStorageBufferBinding;
    Operand* recordSizeOperand = ir.Constant(recordSize);
    Operand* record = ir.Emit(Instruction::Multiply, {vertex, recordSizeOperand});
    // Copies the whole local record, including words the shader has not written since the last
    // emit. Vertex 30 with a record size of 8 fills words 240 to 247. With a record size of 0 the
    // index store stays the last operation.
    for (int32_t i = 0; i < recordSize; ++i) {
        Operand* wordIndex = ir.Constant(i);
        Operand* word = ir.LocalMemory(resourceManager.LocalVertexDataMemoryId(), wordIndex);
        Operand* element = record;
        if (i != 0) {
            Operand* offset = ir.Constant(i);
            element = ir.Emit(Instruction::Add, {record, offset});
        }
        Operand* oldWord = ir.StorageBuffer(vertexBuffer, element);
        Operand* value = ir.Emit(Instruction::ConditionalSelect, {kept, word, oldWord});
        last = ir.StoreStorageBuffer(vertexBuffer, element, value);
    }
    return last;
}

// Follows the scheme of GenerateEmitVertex for the index region only; the vertex counter is
// neither tested nor moved. A restart takes one of the S entries, so S has to cover restarts as
// well as vertices.
Operation* GeometryToCompute::GenerateEndPrimitive(Common::Arena& arena, const ShaderDefinitions& definitions,
                                                   const ResourceManager& resourceManager, Operation* position) {
    Regions regions;
    if (!TryGetRegions(definitions, regions)) {
        IncrementLocalMemory(arena, resourceManager, position, resourceManager.LocalGeometryOutputIndexMemoryId());
        return position->PreviousNode()->AsOperation();
    }
    VertexComputeIr ir(arena, resourceManager, position);
    const int32_t indexCounter = resourceManager.LocalGeometryOutputIndexMemoryId();

    Operand* indexCount = ir.LocalMemory(indexCounter, nullptr);
    Operand* maxIndices = ir.Constant(regions.Indices);
    Operand* kept = ir.Emit(Instruction::CompareLessU32, {indexCount, maxIndices});
    Operand* one = ir.Constant(1);
    Operand* zero = ir.Constant(0);
    Operand* step = ir.Emit(Instruction::ConditionalSelect, {kept, one, zero});
    Operand* nextIndexCount = ir.Emit(Instruction::Add, {indexCount, step});
    ir.StoreLocalMemory(indexCounter, nullptr, nextIndexCount);

    Operand* lastIndex = ir.Constant(regions.Indices - 1);
    Operand* indexSlot = ir.Emit(Instruction::ConditionalSelect, {kept, indexCount, lastIndex});
    Operand* indexBase = GenerateBaseOffset(arena, resourceManager, position,
                                            WrappingMultiply(regions.Indices, regions.Threads), regions.Threads);
    Operand* index = ir.Emit(Instruction::Add, {indexBase, indexSlot});
    const int32_t indexBuffer = resourceManager.Reservations().GeometryIndexOutputStorageBufferBinding;
    Operand* oldIndex = ir.StorageBuffer(indexBuffer, index);
    Operand* restart = ir.Constant(RestartIndex);
    Operand* indexValue = ir.Emit(Instruction::ConditionalSelect, {kept, restart, oldIndex});
    return ir.StoreStorageBuffer(indexBuffer, index, indexValue);
}

// Looks up the key of kind, variable, location and component in the record's offset table.
// Location and component stay 0 where the variable has none, so a scalar built-in is looked up
// with 0 for both.
std::optional<int32_t> GeometryToCompute::TryGetOffset(const ResourceManager& resourceManager,
                                                       const Operation& operation, StorageKind kind) {
    IoVariable variable = IoVariable::Invalid;
    if (!VertexComputeIr::TryGetVariable(operation, variable)) {
        return std::nullopt;
    }
    // The last index: the last source of a load, the one before the value of
    // a store.
    const int32_t lastIndex = operation.SourcesCount() - (operation.Inst == Instruction::Store ? 2 : 1);
    int32_t location = 0;
    int32_t component = 0;
    if (variable == IoVariable::UserDefined) {
        // Source 0 is the variable and source 1 the location, so the component can stand at 2 at
        // the earliest. A store of variable, location, component and value has 4 sources, which
        // gives a lastIndex of 2 and passes.
        if (lastIndex < 2 || !VertexComputeIr::TryGetConstant(operation.GetSource(1), location)) {
            return std::nullopt;
        }
    }
    if (variable == IoVariable::UserDefined || ResourceReservations::IsVectorOrArrayVariable(variable)) {
        if (lastIndex < 1 || !VertexComputeIr::TryGetConstant(operation.GetSource(lastIndex), component)) {
            return std::nullopt;
        }
    }
    const int32_t* offset = resourceManager.Reservations().Offsets().TryGet(IoDefinition(kind, variable, location,
                                                                                          component));
    if (offset == nullptr) {
        return std::nullopt;
    }
    return *offset;
}

// Returns the last inserted operation when it replaces the given one, and otherwise the given
// operation itself. An input or output access it cannot place is logged and stays in its block.
Operation* GeometryToCompute::RunPass(const TransformContext& context, Operation* operation) {
    if (context.Definitions.Stage != ShaderStage::Geometry) {
        return operation;
    }
    Common::Arena& arena = context.Arena;
    const ResourceManager& resources = context.ResourceManager;
    const ShaderDefinitions& definitions = context.Definitions;
    Operation* last = nullptr;

    if (operation->Inst == Instruction::EmitVertex || operation->Inst == Instruction::EndPrimitive) {
        last = operation->Inst == Instruction::EmitVertex
                   ? GenerateEmitVertex(arena, definitions, resources, operation)
                   : GenerateEndPrimitive(arena, definitions, resources, operation);
        Optimizations::Utils::DeleteNode(operation);
        return last;
    }
    if (operation->Inst != Instruction::Load && operation->Inst != Instruction::Store) {
        return operation;
    }
    const bool isLoad = operation->Inst == Instruction::Load;
    VertexComputeIr ir(arena, resources, operation);

    if (isLoad && operation->StorageKind == StorageKind::Input) {
        IoVariable variable = IoVariable::Invalid;
        if (!VertexComputeIr::TryGetVariable(*operation, variable)) {
            return operation;
        }
        // The record is asked first, so the switch below sees just the inputs that have no word in
        // it or whose indexes are not constant.
        if (const std::optional<int32_t> offset = TryGetOffset(resources, *operation, StorageKind::Input)) {
            const int32_t vertexSource = variable == IoVariable::UserDefined ? 2 : 1;
            // TryGetOffset accepts a scalar built-in whose only source is the variable; without a
            // vertex index there is no record to read from.
            if (operation->SourcesCount() <= vertexSource) {
                VertexComputeIr::LogInvalidInput(context.GpuAccessor, variable);
                return operation;
            }
            Operand* vertex = operation->GetSource(vertexSource);
            Operand* element = GenerateVertexOffset(arena, resources, operation, *offset, vertex);
            Operand* binding = ir.Constant(resources.Reservations().VertexOutputStorageBufferBinding);
            Operand* field = ir.Constant(0);
            // The new load takes over the old Dest, so the uses of the value stay as they are.
            last = ir.Insert(Operation::New(arena, Instruction::Load, StorageKind::StorageBuffer, operation->Dest(),
                                            {binding, field, element}));
        } else {
            switch (variable) {
            case IoVariable::InvocationId:
                last = GenerateInvocationId(arena, operation, operation->Dest());
                break;
            case IoVariable::PrimitiveId:
                last = GeneratePrimitiveId(arena, resources, operation, operation->Dest());
                break;
            // The generated code reads GlobalId itself, so such loads must pass through unchanged;
            // the subgroup values exist in compute shaders too.
            case IoVariable::GlobalId:
            case IoVariable::SubgroupEqMask:
            case IoVariable::SubgroupGeMask:
            case IoVariable::SubgroupGtMask:
            case IoVariable::SubgroupLaneId:
            case IoVariable::SubgroupLeMask:
            case IoVariable::SubgroupLtMask:
                return operation;
            default:
                VertexComputeIr::LogInvalidInput(context.GpuAccessor, variable);
                return operation;
            }
        }
    } else if (operation->StorageKind == StorageKind::Output) {
        const std::optional<int32_t> offset = TryGetOffset(resources, *operation, StorageKind::Output);
        if (!offset) {
            VertexComputeIr::LogInvalidOutput(context.GpuAccessor, *operation);
            return operation;
        }
        // Outputs stay in the local record until an emit copies them out, so a load sees what this
        // invocation last stored. Word 5 here ends up at vertex × record size + 5 in the buffer.
        Operand* word = ir.Constant(*offset);
        if (isLoad) {
            last = ir.LocalMemoryTo(operation->Dest(), resources.LocalVertexDataMemoryId(), word);
        } else {
            Operand* value = operation->GetSource(operation->SourcesCount() - 1);
            last = ir.StoreLocalMemory(resources.LocalVertexDataMemoryId(), word, value);
        }
    } else {
        return operation;
    }

    Optimizations::Utils::DeleteNode(operation);
    return last;
}

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
