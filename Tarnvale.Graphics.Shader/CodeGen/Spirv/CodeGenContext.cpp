/*
 * Holds the state of one SPIR-V module while a structured program is turned into instructions, and
 * stands between the instruction generators and the module builder. Get turns a syntax node into a
 * value of the wanted type by generating an operation, loading a variable or making a constant,
 * and Convert bridges differing types. Labels and terminators pass through overrides that track
 * whether a block is open. Types and constants are looked up in local tables before the builder is
 * asked. StartFunction has to run before the blocks and variables of each function are set up,
 * because it clears the previous function's state.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <string>

#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/EnumText.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/Instructions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {

using IntermediateRepresentation::OperandType;
using StructuredIr::AstBlock;
using StructuredIr::AstNodeKind;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::IAstNode;

namespace {

// The version word of the modules this generator writes: SPIR-V 1.3.
constexpr uint32_t SpirvVersion = 0x10300;

// Gives the class name shown when a node kind cannot be used as a value. The return after the
// switch covers numbers outside the enumeration.
std::string_view NodeClassName(AstNodeKind kind) noexcept {
    switch (kind) {
    case AstNodeKind::Block:
        return "AstBlock";
    case AstNodeKind::Assignment:
        return "AstAssignment";
    case AstNodeKind::Comment:
        return "AstComment";
    case AstNodeKind::Operand:
        return "AstOperand";
    case AstNodeKind::Operation:
        return "AstOperation";
    case AstNodeKind::TextureOperation:
        return "AstTextureOperation";
    }
    return "IAstNode";
}

[[noreturn]] void ThrowInvalidOperandType(OperandType type) {
    std::string name(IntermediateRepresentation::OperandTypeName(type));
    // An operand type without a name is reported by its number, so the message never shows an
    // empty pair of quotes.
    if (name.empty()) {
        name = std::to_string(static_cast<int32_t>(type));
    }
    throw Common::ArgumentException("Invalid operand type \"" + name + "\".");
}

[[noreturn]] void ThrowUnsupportedNode(const IAstNode* node) {
    // A null node has no kind to report, so it gets its own exception before node is dereferenced.
    if (node == nullptr) {
        throw Common::ArgumentException("A value was asked of a missing node.");
    }
    throw Common::NotImplementedException(std::string(NodeClassName(node->Kind())));
}

// An operation without value (a store, a branch, a barrier) used as a value.
[[noreturn]] void ThrowNoValue(const AstOperation& operation) {
    std::string name(IntermediateRepresentation::InstructionName(operation.Inst));
    throw Common::InvalidOperationException("The operation " + name + " gives no value.");
}

[[noreturn]] void ThrowInvalidType(AggregateType type) {
    throw Common::ArgumentException("Invalid type \"" + EnumText::Of(type) + "\".");
}

// The vector size survives: an array of Vector4 | FP32 yields the four-component vector, not the
// scalar.
constexpr AggregateType WithoutArray(AggregateType type) noexcept { return type & ~AggregateType::Array; }

} // namespace

// ---- Construction and body state ---------------------------------------------

CodeGenContext::CodeGenContext(StructuredIr::StructuredProgramInfo& info, const CodeGenParameters& parameters,
                               Spv::Generator::GeneratorPool<Instruction>* instructionPool,
                               Spv::Generator::GeneratorPool<LiteralInteger>* integerPool)
    : Module(SpirvVersion, instructionPool, integerPool),
      Info(info),
      AttributeUsage(parameters.AttributeUsage),
      Definitions(parameters.Definitions),
      Properties(parameters.Properties),
      HostCapabilities(parameters.HostCapabilities),
      GpuAccessor(parameters.GpuAccessor),
      TargetApi(parameters.TargetApi),
      ConstantBuffers(contextArena_),
      StorageBuffers(contextArena_),
      LocalMemories(contextArena_),
      SharedMemories(contextArena_),
      SamplerTypes(contextArena_),
      Samplers(contextArena_),
      Images(contextArena_),
      Inputs(contextArena_),
      Outputs(contextArena_),
      InputsPerPatch(contextArena_),
      OutputsPerPatch(contextArena_),
      Arguments(contextArena_),
      Functions(contextArena_),
      BlockStates(contextArena_),
      LoopTargets(contextArena_),
      DecoratedLayouts(contextArena_),
      Delegates(*this) {}

// Arguments are keyed by index, and the same indexes return in the next function, so an entry left
// behind would give a pointer that belongs to another function. Inputs, outputs and the type and
// constant tables belong to the module and are kept.
void CodeGenContext::StartFunction(bool isMainFunction) {
    IsMainFunction = isMainFunction;
    MayHaveReturned = false;
    Locals.Clear();
    Arguments.Clear();
    // No block is open until the function's first label.
    blockTerminated_ = true;
}

void CodeGenContext::EnterBlock(AstBlock* block) {
    BlockState& state = GetBlockStateLazy(block);
    EnterBlock(block, state);
}

// A block may be entered more than once, and every entry takes the next label: the first uses
// label 0, the second label 1. A label id may be placed only once in a module, so reusing one
// would make it invalid.
void CodeGenContext::EnterBlock(AstBlock* block, BlockState& state) {
    CurrentBlock = block;
    const int32_t index = state.EntryCount;
    state.EntryCount = index + 1;
    Instruction* label = state.GetLabel(*this, index);
    AddLabel(label);
}

// The map stores a pointer to a state allocated in the arena, so the returned reference stays good
// when the map grows. BlockState also takes the arena for its own storage.
CodeGenContext::BlockState& CodeGenContext::GetBlockStateLazy(AstBlock* block) {
    if (BlockState** state = BlockStates.TryGet(block)) {
        return **state;
    }
    BlockState* state = contextArena_.New<BlockState>(contextArena_);
    BlockStates.Add(block, state);
    return *state;
}

CodeGenContext::Instruction* CodeGenContext::BlockState::GetLabel(CodeGenContext& context, int32_t index) {
    if (index < 0) {
        Common::ThrowIndexOutOfRange();
    }
    // Labels are made up to the index asked for, which lets a branch name a block entry that has
    // not been reached yet. With one label present, asking for index 2 makes two more; they stay
    // unplaced until AddLabel is called with them.
    while (Labels.size() <= static_cast<std::size_t>(index)) {
        Instruction* label = context.Label();
        Labels.push_back(label);
    }
    return Labels[static_cast<std::size_t>(index)];
}

// SPIR-V has no falling through from one block to the next. The open block is therefore ended with
// a branch to the new label before that label is placed, and the order of the two calls matters.
CodeGenContext::Instruction* CodeGenContext::NewBlock() {
    Instruction* label = Label();
    Branch(label);
    AddLabel(label);
    return label;
}

// Collects the variables for the entry point's interface list. Up to SPIR-V 1.3 that list holds
// only the Input and Output storage classes, so buffers, samplers and images are left out; from
// 1.4 on it would need the other global variables too. The list must be taken after all inputs and
// outputs have been declared.
Common::ArenaVector<CodeGenContext::Instruction*> CodeGenContext::GetMainInterface() {
    Common::ArenaVector<Instruction*> interface{Common::ArenaAllocator<Instruction*>(contextArena_)};
    interface.reserve(Inputs.Count() + Outputs.Count() + InputsPerPatch.Count() + OutputsPerPatch.Count());
    for (const auto* map : {&Inputs, &Outputs, &InputsPerPatch, &OutputsPerPatch}) {
        for (const auto& [definition, variable] : *map) {
            interface.push_back(variable);
        }
    }
    return interface;
}

// ---- Terminators ---------------------------------------------------------------

CodeGenContext::Instruction* CodeGenContext::Branch(Instruction* targetLabel) {
    // Each terminator override here raises this flag and AddLabel lowers it, so a caller can tell
    // whether the current block still needs an ending. A terminator sent straight to Module would
    // leave the flag out of step, and a second one could follow in the same block.
    blockTerminated_ = true;
    return Module::Branch(targetLabel);
}

CodeGenContext::Instruction* CodeGenContext::BranchConditional(Instruction* condition, Instruction* trueLabel,
                                                               Instruction* falseLabel,
                                                               std::span<LiteralInteger* const> branchWeights) {
    blockTerminated_ = true;
    return Module::BranchConditional(condition, trueLabel, falseLabel, branchWeights);
}

CodeGenContext::Instruction* CodeGenContext::Return() {
    blockTerminated_ = true;
    return Module::Return();
}

CodeGenContext::Instruction* CodeGenContext::ReturnValue(Instruction* value) {
    blockTerminated_ = true;
    return Module::ReturnValue(value);
}

CodeGenContext::Instruction* CodeGenContext::Kill() {
    blockTerminated_ = true;
    return Module::Kill();
}

// Placing a label opens a block, so instructions are allowed again and a terminator is due before
// the next label.
void CodeGenContext::AddLabel(Instruction* label) {
    Module::AddLabel(label);
    blockTerminated_ = false;
}

// ---- Values --------------------------------------------------------------------

CodeGenContext::Instruction* CodeGenContext::Get(AggregateType type, IAstNode* node) {
    // An operation is generated at the moment its value is asked for, so the order of Get calls
    // decides the order of generation. A caller with several operands should fetch them in
    // separate statements, because C++ leaves the evaluation order of function arguments open.
    if (AstOperation* operation = StructuredIr::AstCast<AstOperation>(node)) {
        const OperationResult result = Instructions::Generate(*this, *operation);
        if (result.Value == nullptr) {
            ThrowNoValue(*operation);
        }
        return BitcastIfNeeded(type, result.Type, result.Value);
    }
    AstOperand* operand = StructuredIr::AstCast<AstOperand>(node);
    if (operand == nullptr) {
        ThrowUnsupportedNode(node);
    }
    // Arguments and locals are loaded in their declared type and then converted. Constants and
    // undefined values have no declared type to respect and are made directly in the wanted one.
    switch (operand->Type) {
    case OperandType::Argument:
        return GetArgument(type, *operand);
    case OperandType::Constant:
        return GetConstant(type, *operand);
    case OperandType::LocalVariable:
        return GetLocal(type, *operand);
    case OperandType::Undefined:
        return GetUndefined(type);
    default:
        ThrowInvalidOperandType(operand->Type);
    }
}

// Returns the value as it is and reports its type through the reference, for callers that adapt to
// the type instead of prescribing one. On an exception the reference is left unwritten.
CodeGenContext::Instruction* CodeGenContext::GetWithType(IAstNode* node, AggregateType& type) {
    if (AstOperation* operation = StructuredIr::AstCast<AstOperation>(node)) {
        const OperationResult result = Instructions::Generate(*this, *operation);
        if (result.Value == nullptr) {
            ThrowNoValue(*operation);
        }
        type = result.Type;
        return result.Value;
    }
    AstOperand* operand = StructuredIr::AstCast<AstOperand>(node);
    if (operand == nullptr) {
        ThrowUnsupportedNode(node);
    }
    // Stricter than Get: of the operands only local variables are accepted, so constants,
    // arguments and undefined values raise the exception.
    if (operand->Type != OperandType::LocalVariable) {
        ThrowInvalidOperandType(operand->Type);
    }
    type = operand->VarType;
    // The variable's own type is passed as the wanted type, so no conversion is needed.
    return GetLocal(operand->VarType, *operand);
}

// An undefined value becomes false or zero instead of an OpUndef, so every use of it sees the same
// value.
CodeGenContext::Instruction* CodeGenContext::GetUndefined(AggregateType type) {
    switch (type) {
    case AggregateType::Bool: {
        Instruction* boolType = TypeBool();
        return ConstantFalse(boolType);
    }
    case AggregateType::FP32:
        return ConstantFP32(0.0f);
    case AggregateType::FP64:
        return ConstantFP64(0.0);
    case AggregateType::S32:
        return ConstantS32(0);
    case AggregateType::U32:
        return ConstantU32(0);
    default:
        break;
    }
    // A vector of undefined components; OpConstant cannot make a vector.
    const AggregateType vectorBits = type & AggregateType::ElementCountMask;
    // The element is separated so that the recursion below meets one of the scalar cases and ends
    // there.
    const AggregateType element = type & AggregateType::ElementTypeMask;
    const bool isPlainVector = (type & ~(AggregateType::ElementCountMask | AggregateType::ElementTypeMask)) ==
                               AggregateType::Invalid;
    // Void and Invalid elements, and types with an array or other extra bit, are turned away. The
    // range test relies on the order of the enumerators, so a new element type has to be placed
    // with that in mind.
    if (vectorBits != AggregateType::Scalar && isPlainVector && element >= AggregateType::Bool &&
        element <= AggregateType::U32) {
        Instruction* vectorType = GetType(type);
        Instruction* component = GetUndefined(element);
        // The count bits hold the number of components minus one: Vector3 stores 2 and gives 3.
        const int32_t count = (static_cast<int32_t>(vectorBits) >> static_cast<int32_t>(AggregateType::ElementCountShift)) + 1;
        Instruction* components[4] = {component, component, component, component};
        // The one component is repeated, and the span passes on only as many entries as the vector
        // has.
        return ConstantComposite(vectorType, std::span<Instruction* const>(components, static_cast<std::size_t>(count)));
    }
    ThrowInvalidType(type);
}

// The operand holds 32 raw bits with no type of their own, and the wanted type decides how they
// are read. Only scalars can be made this way.
CodeGenContext::Instruction* CodeGenContext::GetConstant(AggregateType type, const AstOperand& operand) {
    const auto bits = static_cast<uint32_t>(operand.Value);
    switch (type) {
    case AggregateType::Bool: {
        Instruction* boolType = TypeBool();
        return bits != 0 ? ConstantTrue(boolType) : ConstantFalse(boolType);
    }
    case AggregateType::FP32:
        return ConstantFP32(std::bit_cast<float>(bits));
    case AggregateType::FP64:
        // The bits are read as a float and then widened, not taken as half of a double: 0x3F800000
        // gives 1.0.
        return ConstantFP64(static_cast<double>(std::bit_cast<float>(bits)));
    case AggregateType::S32:
        return ConstantS32(operand.Value);
    case AggregateType::U32:
        return ConstantU32(bits);
    default:
        ThrowInvalidType(type);
    }
}

CodeGenContext::Instruction* CodeGenContext::GetLocal(AggregateType type, AstOperand& operand) {
    Instruction* valueType = GetType(operand.VarType);
    // Locals is keyed by the address of the operand object, so a declaration and its uses must
    // share the same AstOperand; an equal copy would not be found.
    Instruction* variable = Find(Locals, &operand, "the local variable");
    // A fresh load is emitted on each call, so a value fetched after a store sees that store.
    Instruction* value = Load(valueType, variable);
    return BitcastIfNeeded(type, operand.VarType, value);
}

CodeGenContext::Instruction* CodeGenContext::GetArgument(AggregateType type, const AstOperand& operand) {
    Instruction* valueType = GetType(operand.VarType);
    // The operand's Value is the argument's index here, not a constant. What is stored under it is
    // a pointer, hence the load that follows.
    Instruction* pointer = Find(Arguments, operand.Value, "the function argument");
    Instruction* value = Load(valueType, pointer);
    return BitcastIfNeeded(type, operand.VarType, value);
}

// Reinterprets bits and never converts numbers: the float 1.0 becomes the integer 0x3F800000, not
// 1. The loop runs at most twice, since only a Bool source goes round again, and it does so as
// S32.
CodeGenContext::Instruction* CodeGenContext::Convert(AggregateType wanted, AggregateType source, Instruction* value) {
    while (true) {
        if (wanted == source) {
            return value;
        }
        // Any set bit counts as true. The test is made on the integer pattern, so the float -0.0
        // (0x80000000) is true although it equals zero as a number.
        if (wanted == AggregateType::Bool) {
            Instruction* boolType = TypeBool();
            Instruction* asInteger = BitcastIfNeeded(AggregateType::S32, source, value);
            Instruction* zero = ConstantS32(0);
            return INotEqual(boolType, asInteger, zero);
        }
        // A SPIR-V Bool has no defined bit pattern and cannot be bitcast, so it is first turned
        // into an integer: -1 for true, 0 for false. Asked for as U32, true becomes 0xFFFFFFFF; as
        // FP32 it has those same bits, not the value 1.0.
        if (source == AggregateType::Bool) {
            Instruction* intType = TypeS32();
            Instruction* allOnes = ConstantS32(-1);
            Instruction* zero = ConstantS32(0);
            value = Select(intType, value, allOnes, zero);
            source = AggregateType::S32;
            continue;
        }
        // A bitcast keeps every bit; between values of different widths it
        // has no meaning, and the module would be invalid.
        if (AggregateTypeExtensions::GetSizeInBytes(wanted) != AggregateTypeExtensions::GetSizeInBytes(source)) {
            throw Common::InvalidOperationException("Cannot bitcast a value of type \"" + EnumText::Of(source) +
                                                    "\" to \"" + EnumText::Of(wanted) + "\", of another width.");
        }
        Instruction* wantedType = GetType(wanted);
        return Bitcast(wantedType, value);
    }
}

// ---- Types and constants ---------------------------------------------------------

CodeGenContext::Instruction* CodeGenContext::MakeType(AggregateType type, int32_t length) {
    // Arrays return before the slot table is used. A slot is chosen from the type's bits alone, so
    // arrays of length 4 and 8 would otherwise share one entry.
    if ((type & AggregateType::Array) != AggregateType::Invalid) {
        Instruction* elementType = GetType(WithoutArray(type), 1);
        // Zero or a negative length means an array whose size is known only at run time.
        if (length <= 0) {
            return TypeRuntimeArray(elementType);
        }
        // OpTypeArray takes its length as the id of a constant instruction, not as a literal
        // number.
        Instruction* lengthConstant = ConstantU32(static_cast<uint32_t>(length));
        return TypeArray(elementType, lengthConstant);
    }
    SyncTypeCache();
    const AggregateType vectorBits = type & AggregateType::ElementCountMask;
    const auto bits = static_cast<uint32_t>(type);
    // Both limits keep the slot index within aggregateTypes_. A type beyond them is still made,
    // but it is not remembered in that table.
    const bool cacheable = bits < AggregateTypeSlotLimit && (bits & 0xFFu) < ElementTypeSlots;
    Instruction* made = nullptr;
    if (vectorBits != AggregateType::Scalar) {
        const uint32_t count =
            (static_cast<uint32_t>(vectorBits) >> static_cast<uint32_t>(AggregateType::ElementCountShift)) + 1;
        // The component type is requested first because SPIR-V requires an id to be declared
        // before a type refers to it.
        Instruction* componentType = GetType(type & ~AggregateType::ElementCountMask, 1);
        made = TypeVector(componentType, count);
    } else {
        // The array and count bits are gone by now, so the comparison is with the whole remaining
        // value. A leftover flag, like Invalid itself, falls to the exception.
        switch (type) {
        case AggregateType::Void:
            made = TypeVoid();
            break;
        case AggregateType::Bool:
            made = TypeBool();
            break;
        case AggregateType::FP32:
            made = TypeFloat(32);
            break;
        case AggregateType::FP64:
            made = TypeFloat(64);
            break;
        case AggregateType::S32:
            made = TypeS32();
            break;
        case AggregateType::U32:
            made = TypeU32();
            break;
        default:
            throw Common::ArgumentException("Invalid attribute type \"" + EnumText::Of(type) + "\".");
        }
    }
    // Stored only once the type exists, so an exception above leaves the slot untouched.
    if (cacheable) {
        aggregateTypes_[AggregateTypeSlot(bits)] = made;
    }
    return made;
}

// The second argument is the signedness. It makes S32 and U32 distinct types with their own ids,
// which is why Convert emits a bitcast between them.
CodeGenContext::Instruction* CodeGenContext::TypeS32() { return TypeInt(32, 1); }

CodeGenContext::Instruction* CodeGenContext::TypeU32() { return TypeInt(32, 0); }

CodeGenContext::Instruction* CodeGenContext::TypeVoid(bool forceIdAllocation) {
    // A forced declaration asks for an id of its own, so it neither reads the remembered type nor
    // replaces it. The other type functions follow the same rule.
    if (forceIdAllocation) {
        return Module::TypeVoid(true);
    }
    SyncTypeCache();
    if (voidType_ == nullptr) {
        voidType_ = Module::TypeVoid();
    }
    return voidType_;
}

CodeGenContext::Instruction* CodeGenContext::TypeBool(bool forceIdAllocation) {
    if (forceIdAllocation) {
        return Module::TypeBool(true);
    }
    SyncTypeCache();
    if (boolType_ == nullptr) {
        boolType_ = Module::TypeBool();
    }
    return boolType_;
}

CodeGenContext::Instruction* CodeGenContext::TypeFloat(uint32_t width, bool forceIdAllocation) {
    // Only the 32-bit and 64-bit widths have a field to be remembered in; another width goes to
    // the builder every time.
    if (forceIdAllocation || (width != 32 && width != 64)) {
        return Module::TypeFloat(width, forceIdAllocation);
    }
    SyncTypeCache();
    // A reference to the field, so the assignment below fills the field that was chosen here.
    Instruction*& type = width == 32 ? float32Type_ : float64Type_;
    if (type == nullptr) {
        type = Module::TypeFloat(width);
    }
    return type;
}

CodeGenContext::Instruction* CodeGenContext::TypeInt(uint32_t width, uint32_t signedness, bool forceIdAllocation) {
    // A signedness above 1 is passed on unchanged; the test below would otherwise treat it as
    // signed and return the S32 type.
    if (forceIdAllocation || width != 32 || signedness > 1) {
        return Module::TypeInt(width, signedness, forceIdAllocation);
    }
    SyncTypeCache();
    Instruction*& type = signedness != 0 ? s32Type_ : u32Type_;
    if (type == nullptr) {
        type = Module::TypeInt(width, signedness);
    }
    return type;
}

CodeGenContext::Instruction* CodeGenContext::TypeVector(Instruction* componentType, uint32_t componentCount,
                                                        bool forceIdAllocation) {
    // Like a pointee, a component type keeps its id for good.
    if (forceIdAllocation || componentType == nullptr || componentType->Id == Instruction::InvalidId) {
        return Module::TypeVector(componentType, componentCount, forceIdAllocation);
    }
    SyncTypeCache();
    // The component count fills the high word and the component's id the low one, so neither can
    // run into the other: four components of id 6 give 0x400000006.
    const uint64_t key = uint64_t{componentCount} << 32 | componentType->Id;
    if (Instruction** found = vectorTypes_.Find(key)) {
        return *found;
    }
    Instruction* vector = Module::TypeVector(componentType, componentCount);
    vectorTypes_.Set(key, vector);
    return vector;
}

CodeGenContext::Instruction* CodeGenContext::TypePointer(Spv::Specification::StorageClass storageClass,
                                                         Instruction* type, bool forceIdAllocation) {
    // A pointee is a declared type, whose id is for good; equal ids mean
    // equal pointees to the builder as well.
    if (forceIdAllocation || type == nullptr || type->Id == Instruction::InvalidId) {
        return Module::TypePointer(storageClass, type, forceIdAllocation);
    }
    SyncTypeCache();
    // The storage class is part of the key because pointers to the same type in different classes
    // are different types. Uniform (2) with pointee id 9 gives 0x200000009.
    const uint64_t key = uint64_t{static_cast<uint32_t>(storageClass)} << 32 | type->Id;
    if (Instruction** found = pointerTypes_.Find(key)) {
        return *found;
    }
    Instruction* pointer = Module::TypePointer(storageClass, type);
    pointerTypes_.Set(key, pointer);
    return pointer;
}

// Empties all type tables together and records the count of forced declarations that the empty
// tables belong to. A new remembered type needs a matching reset here, or its old instruction
// would outlive the others.
void CodeGenContext::ForgetTypes() noexcept {
    typeCacheForcedCount_ = ForcedTypeDeclarationCount();
    voidType_ = nullptr;
    boolType_ = nullptr;
    float32Type_ = nullptr;
    float64Type_ = nullptr;
    s32Type_ = nullptr;
    u32Type_ = nullptr;
    std::fill(std::begin(aggregateTypes_), std::end(aggregateTypes_), nullptr);
    vectorTypes_.Clear();
    pointerTypes_.Clear();
}

// Constants are never forced and their ids never change, so they stay
// remembered for the whole module. Kinds in the high word of the key.
namespace {
// The three kinds share one table, and the kind keeps equal bits of different types apart: S32 1
// has the key 0x100000001 and U32 1 has 0x200000001.
constexpr uint64_t S32ConstantKind = uint64_t{1} << 32;
constexpr uint64_t U32ConstantKind = uint64_t{2} << 32;
constexpr uint64_t FP32ConstantKind = uint64_t{3} << 32;
} // namespace

CodeGenContext::Instruction* CodeGenContext::ConstantS32(int32_t value) {
    // The cast to unsigned is essential. A negative value widened directly would fill the high
    // word with ones and wipe out the kind.
    const uint64_t key = S32ConstantKind | static_cast<uint32_t>(value);
    if (Instruction** found = constants32_.Find(key)) {
        return *found;
    }
    // The type is requested before the constant is made, so that its declaration comes first in
    // the module.
    Instruction* type = TypeS32();
    LiteralInteger* literal = LiteralInteger::FromInt32(value);
    Instruction* constant = Constant(type, literal);
    constants32_.Set(key, constant);
    return constant;
}

CodeGenContext::Instruction* CodeGenContext::ConstantU32(uint32_t value) {
    const uint64_t key = U32ConstantKind | value;
    if (Instruction** found = constants32_.Find(key)) {
        return *found;
    }
    Instruction* type = TypeU32();
    LiteralInteger* literal = LiteralInteger::FromUInt32(value);
    Instruction* constant = Constant(type, literal);
    constants32_.Set(key, constant);
    return constant;
}

CodeGenContext::Instruction* CodeGenContext::ConstantFP32(float value) {
    // The key uses the bit pattern, not float comparison: 0.0 and -0.0 stay separate constants,
    // and a NaN can find its own entry again.
    const uint64_t key = FP32ConstantKind | std::bit_cast<uint32_t>(value);
    if (Instruction** found = constants32_.Find(key)) {
        return *found;
    }
    Instruction* type = TypeFloat(32);
    LiteralInteger* literal = LiteralInteger::FromFloat32(value);
    Instruction* constant = Constant(type, literal);
    constants32_.Set(key, constant);
    return constant;
}

CodeGenContext::Instruction* CodeGenContext::ConstantFP64(double value) {
    // A double uses all 64 bits and leaves no room for a kind, hence a table of its own.
    const auto key = std::bit_cast<uint64_t>(value);
    // All ones is the table's free-slot mark; such a value is simply not kept.
    const bool cacheable = key != UINT64_MAX;
    if (cacheable) {
        if (Instruction** found = constantsFP64_.Find(key)) {
            return *found;
        }
    }
    Instruction* type = TypeFloat(64);
    LiteralInteger* literal = LiteralInteger::FromFloat64(value);
    Instruction* constant = Constant(type, literal);
    // The store has to be skipped under the same condition as the lookup, because this key would
    // be taken for an empty slot.
    if (cacheable) {
        constantsFP64_.Set(key, constant);
    }
    return constant;
}

// The argument completes the sentence, so it is passed with its article: "the local variable" or
// "the function argument".
void CodeGenContext::ThrowMissing(std::string_view what) {
    throw Common::InvalidOperationException("No SPIR-V declaration exists for " + std::string(what) + ".");
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
