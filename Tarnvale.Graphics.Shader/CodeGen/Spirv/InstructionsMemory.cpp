// Generators of memory access: loads, stores and the memory atomics on
// shader inputs and outputs, constant and storage buffers, and local and
// shared memory.
//
// Every access first makes a pointer to one scalar of the addressed variable
// (GetStoragePointer): source 0 names the resource, buffers take the field
// index as source 1, per-location inputs and outputs the location (and for a
// component captured on its own by transform feedback, the component), and
// the remaining sources up to the value are S32 indexes into the variable.
// Position, PointSize and ClipDistance are members of the gl_PerVertex block,
// which the declarations register under Position.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/InstructionGenerators.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/IoMap.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Instructions {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionExtensions;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::IoDefinition;
using SpvInstruction = Spv::Generator::Instruction;
using StorageClass = Spv::Specification::StorageClass;

namespace {

// Memory atomics address device memory and order nothing beyond themselves.
constexpr uint32_t AtomicScopeDevice = 1;
// A semantics value of 0 is Relaxed in SPIR-V: the atomic itself stays indivisible, but it makes
// no other access visible to or ordered against other invocations. The compare and swap passes it
// twice, for the equal and for the unequal outcome.
constexpr uint32_t AtomicSemanticsNone = 0;

// Gives a readable name for the exception texts. An instruction without a name is shown as its
// number, masked first so that bits outside Instruction::Mask do not change the number printed.
std::string InstructionText(const AstOperation& operation) {
    std::string name(IntermediateRepresentation::InstructionName(operation.Inst));
    if (name.empty()) {
        name = std::to_string(static_cast<int32_t>(operation.Inst & Instruction::Mask));
    }
    return name;
}

std::string StorageKindText(StorageKind kind) {
    std::string name(IntermediateRepresentation::StorageKindName(kind));
    if (name.empty()) {
        name = std::to_string(static_cast<int32_t>(kind));
    }
    return name;
}

// Source index of an operation that must be a constant operand: its value.
int32_t ConstantSource(const AstOperation& operation, int32_t index, const char* ordinal) {
    // The cast gives null for a node of another class, so one test turns away both computed values
    // and operands that are not constants. The number is needed while code is being generated, to
    // find a declaration or a field, and an id known only to the running shader could not serve
    // for that.
    const auto* operand = StructuredIr::AstCast<AstOperand>(operation.GetSource(index));
    if (operand == nullptr || operand->Type != OperandType::Constant) {
        throw Common::InvalidOperationException(std::string(ordinal) + " input of " + InstructionText(operation) +
                                                " with " + StorageKindText(operation.StorageKind) +
                                                " storage must be a constant operand.");
    }
    return operand->Value;
}

// Asks the same question as ConstantSource but without throwing, for a source that may be either a
// component number or an ordinary run-time index.
bool IsConstantOperand(const StructuredIr::IAstNode* node) {
    const auto* operand = StructuredIr::AstCast<AstOperand>(node);
    return operand != nullptr && operand->Type == OperandType::Constant;
}

// The element type of a buffer field: the field's scalar type.
AggregateType BufferFieldType(const CodeGenContext& context, const AstOperation& operation, int32_t binding,
                              int32_t fieldIndex) {
    // Every kind other than StorageBuffer is looked up among the constant buffers, so the caller
    // must have sorted out the other kinds before.
    const bool isStorage = operation.StorageKind == StorageKind::StorageBuffer;
    const auto& buffers = isStorage ? context.Properties.StorageBuffers() : context.Properties.ConstantBuffers();
    const StructuredIr::BufferDefinition* buffer = buffers.TryGet(binding);
    if (buffer == nullptr || buffer->Type == nullptr) {
        throw Common::InvalidOperationException("No " + std::string(isStorage ? "storage" : "constant") +
                                                " buffer is declared at binding " + std::to_string(binding) + ".");
    }
    const auto& fields = buffer->Type->Fields;
    // The sign is tested before the cast to an unsigned size, where -1 would become a huge number.
    // A buffer type with 3 fields thus takes the indexes 0 to 2.
    if (fieldIndex < 0 || static_cast<std::size_t>(fieldIndex) >= fields.size()) {
        throw Common::InvalidOperationException("Field " + std::to_string(fieldIndex) + " of buffer \"" +
                                                buffer->Name + "\" does not exist.");
    }
    return fields[static_cast<std::size_t>(fieldIndex)].Type & AggregateType::ElementTypeMask;
}

AggregateType MemoryElementType(const CodeGenContext& context, bool isShared, int32_t memoryId) {
    // Shared and local memories live in separate tables, so an id has a meaning only together with
    // isShared: the same number may name one memory in each.
    const auto& memories = isShared ? context.Properties.SharedMemories() : context.Properties.LocalMemories();
    const StructuredIr::MemoryDefinition* memory = memories.TryGet(memoryId);
    if (memory == nullptr) {
        throw Common::InvalidOperationException("No " + std::string(isShared ? "shared" : "local") +
                                                " memory has the id " + std::to_string(memoryId) + ".");
    }
    return memory->Type & AggregateType::ElementTypeMask;
}

bool IsPerVertexBlockField(IoVariable variable) noexcept {
    return variable == IoVariable::ClipDistance || variable == IoVariable::PointSize ||
           variable == IoVariable::Position;
}

// The indexes of one access chain: a few on the stack, any number beyond.
class IndexList {
public:
    void Add(SpvInstruction* index) {
        // The first eight indexes stay in the array. The ninth finds size_ at 8, copies those
        // eight to the vector and is appended there; the tenth finds size_ at 9 and is only
        // appended. The copy therefore happens once, and the vector holds the whole list from then
        // on.
        if (size_ < inline_.size()) {
            inline_[size_] = index;
        } else {
            if (size_ == inline_.size()) {
                overflow_.assign(inline_.begin(), inline_.end());
            }
            overflow_.push_back(index);
        }
        ++size_;
    }
    std::size_t Size() const noexcept { return size_; }
    std::span<SpvInstruction* const> View() const noexcept {
        // At exactly eight entries the vector is still empty, hence the comparison that includes
        // equality. The span points into this object, so it must not outlive the list or be kept
        // across a further Add.
        if (size_ <= inline_.size()) {
            return std::span<SpvInstruction* const>(inline_.data(), size_);
        }
        return overflow_;
    }

private:
    std::array<SpvInstruction*, 8> inline_{};
    std::vector<SpvInstruction*> overflow_;
    std::size_t size_ = 0;
};

// The access chain with the given indexes; the base itself without any.
SpvInstruction* AccessChainOf(CodeGenContext& context, SpvInstruction* pointerType, SpvInstruction* base,
                              std::span<SpvInstruction* const> indexes) {
    // An empty list needs no chain, because the variable itself is already the pointer. One to
    // three indexes go as separate arguments and longer lists as a span, and pointerType must
    // describe what the last index reaches.
    switch (indexes.size()) {
    case 0:
        return base;
    case 1:
        return context.AccessChain(pointerType, base, indexes[0]);
    case 2:
        return context.AccessChain(pointerType, base, indexes[0], indexes[1]);
    case 3:
        return context.AccessChain(pointerType, base, indexes[0], indexes[1], indexes[2]);
    default:
        return context.AccessChain(pointerType, base, indexes);
    }
}

} // namespace

// Returns the pointer and sets varType to the scalar type behind it; callers need both, since
// values are converted to varType before they are stored. It runs in two steps: the switch finds
// the base variable, its storage class and the first source that is an index, then the remaining
// sources become the access chain.
SpvInstruction* GetStoragePointer(CodeGenContext& context, AstOperation& operation, AggregateType& varType) {
    const StorageKind kind = operation.StorageKind;
    if (static_cast<int32_t>(kind) < static_cast<int32_t>(StorageKind::Input) ||
        static_cast<int32_t>(kind) > static_cast<int32_t>(StorageKind::SharedMemory)) {
        throw Common::InvalidOperationException("Invalid storage kind " + StorageKindText(kind) + ".");
    }
    // The selector is a binding for buffers, an id for local and shared memory and an IoVariable
    // number for inputs and outputs. It has to be a constant because each of these picks a
    // declared variable.
    const int32_t selector = ConstantSource(operation, 0, "First");

    // The value sources (the new value, and the comparator of a compare and
    // swap) follow the indexes.
    int32_t count = operation.SourcesCount();
    // A store with the sources binding, field, element and value has 4 sources, so count becomes 3
    // and the indexes are sources 1 and 2. Without this step the stored value would be taken for
    // one more index. The comparator of a compare and swap is taken off further down.
    if (operation.Inst == Instruction::Store || InstructionExtensions::IsAtomic(operation.Inst)) {
        --count;
    }

    SpvInstruction* base = nullptr;
    StorageClass storageClass = StorageClass::Uniform;
    int32_t firstIndex = 1;
    // Set for an access to a member of the gl_PerVertex block.
    IoVariable blockField = IoVariable::Invalid;

    switch (kind) {
    case StorageKind::ConstantBuffer:
    case StorageKind::StorageBuffer: {
        // Members of a SPIR-V structure can only be picked by a constant, and the field also
        // decides the type of the access. Since firstIndex stays 1, the same source is read again
        // later as the first index of the chain.
        const int32_t fieldIndex = ConstantSource(operation, 1, "Second");
        varType = BufferFieldType(context, operation, selector, fieldIndex);
        auto& buffers = kind == StorageKind::StorageBuffer ? context.StorageBuffers : context.ConstantBuffers;
        base = CodeGenContext::Find(buffers, selector, "the buffer");
        storageClass = StorageClass::Uniform;
        // The field index stays the first index of the chain.
        break;
    }
    case StorageKind::LocalMemory:
    case StorageKind::SharedMemory: {
        const bool isShared = kind == StorageKind::SharedMemory;
        varType = MemoryElementType(context, isShared, selector);
        auto& memories = isShared ? context.SharedMemories : context.LocalMemories;
        base = CodeGenContext::Find(memories, selector, isShared ? "the shared memory" : "the local memory");
        // A pointer type must carry the same storage class as the variable it leads into:
        // Workgroup memory is shared between the invocations of a workgroup, Private memory
        // belongs to one invocation.
        storageClass = isShared ? StorageClass::Workgroup : StorageClass::Private;
        break;
    }
    default: {
        IoVariable variable = static_cast<IoVariable>(selector);
        const bool isOutput = kind == StorageKind::Output || kind == StorageKind::OutputPerPatch;
        const bool isPerPatch = kind == StorageKind::InputPerPatch || kind == StorageKind::OutputPerPatch;
        const Translation::ShaderDefinitions& definitions = context.Definitions;
        int32_t location = 0;
        int32_t component = 0;
        // The location picks the variable and is no index into it, so it is read here and
        // firstIndex moves past it. Variables without locations keep location 0 and component 0,
        // which is the key they are looked up by.
        if (definitions.HasPerLocationInputOrOutput(variable, isOutput)) {
            location = ConstantSource(operation, 1, "Second");
            firstIndex = 2;
            // Only an index source can name the component: the value of a
            // store without component is no component.
            if (count > 2 && IsConstantOperand(operation.GetSource(2)) &&
                variable == IoVariable::UserDefined && definitions.HasTransformFeedbackOutputs(isOutput)) {
                // A load with the sources variable, location 2 and component 1 reaches this point
                // with count 3. A store of a constant with the sources variable, location and
                // value does not, because its count has dropped to 2.
                const int32_t candidate = StructuredIr::AstCast<AstOperand>(operation.GetSource(2))->Value;
                // Such a component was declared as a variable of its own.
                if (definitions.GetTransformFeedbackOutputComponents(location, candidate) == 1) {
                    // The component is now part of the lookup key, so it must not be used as an
                    // index as well. If the transform feedback group is not a single component,
                    // firstIndex stays 2 and the same source indexes into the vector of the
                    // location.
                    component = candidate;
                    firstIndex = 3;
                }
            }
        }
        // User-defined variables and color outputs get their type from the shader's definitions
        // for this location, while built-ins have a fixed type in the table.
        if (variable == IoVariable::UserDefined) {
            varType = definitions.GetUserDefinedType(location, isOutput);
        } else if (variable == IoVariable::FragmentOutputColor) {
            varType = definitions.GetFragmentOutputColorType(location);
        } else {
            varType = IoMap::GetSpirvBuiltIn(variable).Type;
        }
        varType = varType & AggregateType::ElementTypeMask;
        // This has to follow the choice of varType, because the variable is overwritten here.
        // Looked up as ClipDistance or PointSize the block would not be found; blockField keeps
        // which member was meant.
        if (IsPerVertexBlockField(variable)) {
            blockField = variable;
            variable = IoVariable::Position;
        }
        auto& variables = isOutput ? (isPerPatch ? context.OutputsPerPatch : context.Outputs)
                                   : (isPerPatch ? context.InputsPerPatch : context.Inputs);
        base = CodeGenContext::Find(variables, IoDefinition(kind, variable, location, component),
                                    "the input or output");
        storageClass = isOutput ? StorageClass::Output : StorageClass::Input;
        break;
    }
    }


    IndexList indexes;
    if (blockField != IoVariable::Invalid) {
        // The member index is not among the operation's sources and has to be put in between.
        // Reading component 1 of the position of vertex v in an array of blocks gives the chain v,
        // member, 1; for a single block it is just member, 1.
        const int32_t fieldIndex = IoMap::GetPerVertexStructFieldIndex(blockField);
        int32_t next = firstIndex;
        if (IoMap::IsPerVertexArrayBuiltIn(kind, context.Definitions.Stage)) {
            // An array of blocks: the vertex comes before the member.
            SpvInstruction* vertex = context.Get(AggregateType::S32, operation.GetSource(next));
            indexes.Add(vertex);
            ++next;
        }
        // A structure member needs a constant index, whereas the vertex before it and the indexes
        // after it may be computed at run time.
        SpvInstruction* member = context.ConstantS32(fieldIndex);
        indexes.Add(member);
        for (; next < count; ++next) {
            SpvInstruction* index = context.Get(AggregateType::S32, operation.GetSource(next));
            indexes.Add(index);
        }
    } else {
        // A compare and swap ends with two value sources. With the sources binding, field,
        // element, comparator and new value, count is 4 after the first reduction and last is 3,
        // which leaves sources 1 and 2 as indexes.
        int32_t last = count;
        if (operation.Inst == Instruction::AtomicCompareAndSwap) {
            --last;
        }
        for (int32_t next = firstIndex; next < last; ++next) {
            SpvInstruction* index = context.Get(AggregateType::S32, operation.GetSource(next));
            indexes.Add(index);
        }
        // A scalar variable accessed as a whole has nothing to index. For a buffer this does not
        // happen outside a compare and swap without enough sources, as the field index is in the
        // list.
        if (indexes.Size() == 0) {
            return base;
        }
    }
    // varType was reduced to a scalar above, so the chain has to lead down to one scalar: a vector
    // still needs its component index, an array its element index.
    SpvInstruction* elementType = context.GetType(varType);
    SpvInstruction* pointerType = context.TypePointer(storageClass, elementType);
    return AccessChainOf(context, pointerType, base, indexes.View());
}

namespace {

// Stores and atomics keep their new value at the end, after however many indexes the resource
// needs, so it is found from the back. The operation must have at least one source, or the index
// would be -1.
StructuredIr::IAstNode* LastSource(const AstOperation& operation) {
    return operation.GetSource(operation.SourcesCount() - 1);
}

OperationResult GenerateLoadOrStore(CodeGenContext& context, AstOperation& operation, bool isStore) {
    AggregateType varType = AggregateType::Invalid;
    // The pointer comes first because varType is unknown until it has been made. A store then
    // converts its value to that type, and a load uses it both as the type of the instruction and
    // as the type reported to the caller.
    SpvInstruction* pointer = GetStoragePointer(context, operation, varType);
    if (isStore) {
        SpvInstruction* value = context.Get(varType, LastSource(operation));
        context.Store(pointer, value);
        return OperationResult::Invalid();
    }
    SpvInstruction* type = context.GetType(varType);
    SpvInstruction* value = context.Load(type, pointer);
    return OperationResult(varType, value);
}

// The atomic's type is the element type of the memory, whatever the
// instruction's own signedness: the value is converted to it.
OperationResult GenerateAtomicMemoryBinary(CodeGenContext& context, AstOperation& operation,
                                           const SpirvDelegates::Quaternary& atomic) {
    // The pointer is generated before the value, as the value's conversion needs the element type.
    // A signed value aimed at U32 memory, for example, is requested as U32, since SPIR-V wants the
    // value, the result and the pointed-to type to be the same.
    AggregateType varType = AggregateType::Invalid;
    SpvInstruction* pointer = GetStoragePointer(context, operation, varType);
    SpvInstruction* value = context.Get(varType, LastSource(operation));
    SpvInstruction* scope = context.ConstantU32(AtomicScopeDevice);
    SpvInstruction* semantics = context.ConstantU32(AtomicSemanticsNone);
    SpvInstruction* type = context.GetType(varType);
    SpvInstruction* result = atomic(type, pointer, scope, semantics, value);
    return OperationResult(varType, result);
}

} // namespace

OperationResult GenerateLoad(CodeGenContext& context, AstOperation& operation) {
    return GenerateLoadOrStore(context, operation, /*isStore=*/false);
}

OperationResult GenerateStore(CodeGenContext& context, AstOperation& operation) {
    return GenerateLoadOrStore(context, operation, /*isStore=*/true);
}

// Expands to one generator per entry of the atomic list. They differ only in which delegate of the
// context they hand on; pointer, conversion, scope and semantics are the same in
// GenerateAtomicMemoryBinary.
#define TARNVALE_X(name, atomic)                                                             \
    OperationResult Generate##name(CodeGenContext& context, AstOperation& operation) {        \
        return GenerateAtomicMemoryBinary(context, operation, context.Delegates.atomic);      \
    }
TARNVALE_SPIRV_ATOMIC_GENERATORS(TARNVALE_X)
#undef TARNVALE_X

// The value the memory held before the operation.
OperationResult GenerateAtomicCompareAndSwap(CodeGenContext& context, AstOperation& operation) {
    AggregateType varType = AggregateType::Invalid;
    SpvInstruction* pointer = GetStoragePointer(context, operation, varType);
    // The comparator stands directly before the new value at the end of the sources. Both are
    // requested in the type of the memory, because the instruction compares and stores values of
    // that one type.
    SpvInstruction* comparator = context.Get(varType, operation.GetSource(operation.SourcesCount() - 2));
    SpvInstruction* value = context.Get(varType, LastSource(operation));
    SpvInstruction* scope = context.ConstantU32(AtomicScopeDevice);
    SpvInstruction* semantics = context.ConstantU32(AtomicSemanticsNone);
    SpvInstruction* type = context.GetType(varType);
    // The instruction takes the new value before the comparator, the reverse of the order in the
    // sources. Exchanging the two would still give a valid module, but one that compares with the
    // wrong value.
    SpvInstruction* result =
        context.AtomicCompareExchange(type, pointer, scope, semantics, semantics, value, comparator);
    return OperationResult(varType, result);
}

SpvInstruction* GetScalarInput(CodeGenContext& context, IoVariable variable) {
    // Loads a built-in input directly, without an access chain, so it suits only inputs declared
    // as a single scalar. For a vector or an array the masked type would no longer match what the
    // variable holds.
    const AggregateType type = IoMap::GetSpirvBuiltIn(variable).Type & AggregateType::ElementTypeMask;
    SpvInstruction* spirvType = context.GetType(type);
    SpvInstruction* input = CodeGenContext::Find(context.Inputs, IoDefinition(StorageKind::Input, variable, 0, 0),
                                                 "the input");
    return context.Load(spirvType, input);
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Instructions
