#pragma once
// CodeGenContext: the state of one SPIR-V module build.
//
// The context is the module builder itself (every type, constant and
// instruction is made through it) plus what the code generator keeps around
// the builder: the program and the parameters being translated, the variables
// declared for the translator's resources and inputs and outputs (filled once
// by the declarations, then only read), the per-function and per-block state
// of body generation, and the conversions between translator values
// (AggregateType) and SPIR-V types and values.
//
// Ownership: one context per module, made by SpirvGenerator::Generate and
// dropped once the module is written. Its maps and block states live in the
// context's own arena; the instructions they hold belong to the builder's
// pools and are valid until the module is written.
//
// Terminators: Branch, BranchConditional, Return, ReturnValue, Kill and
// AddLabel below hide the builder methods of the same names, so that the
// context always knows whether the SPIR-V block being emitted has ended.
// Everything that ends or starts a block goes through the context.
//
// Types and constants: nearly every generated instruction asks for its
// result type, and many for small constants. The builder makes a new
// instruction for every such request and then finds the equal declaration
// by hashing it, so the context remembers what it asked for and answers
// repeated requests with the instruction it got the first time: the scalar,
// vector and pointer type builders below hide the builder's, GetType and the
// Constant helpers remember their results. The answer is the one the builder
// would give, id for id, with one exception the cache follows: a forced type
// declaration takes over the id that later requests for equal types get, so
// every remembered type is forgotten after one.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "Spv.Generator/GeneratorPool.h"
#include "Spv.Generator/Instruction.h"
#include "Spv.Generator/LiteralInteger.h"
#include "Spv.Generator/Module.h"
#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Common/ArenaOrderedMap.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Common/FlatHashMap.h"
#include "Tarnvale.Graphics.Shader/AggregateType.h"
#include "Tarnvale.Graphics.Shader/CodeGen/CodeGenParameters.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/LocalVariables.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/SamplerDeclaration.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/SpirvDelegates.h"
#include "Tarnvale.Graphics.Shader/SamplerType.h"
#include "Tarnvale.Graphics.Shader/SetBindingPair.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstBlock.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/IoDefinition.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"
#include "Tarnvale.Graphics.Shader/Translation/HostCapabilities.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {

class CodeGenContext : public Spv::Generator::Module {
    // Declared first: the maps below take their storage from it.
    Common::Arena contextArena_;

public:
    using Instruction = Spv::Generator::Instruction;
    using LiteralInteger = Spv::Generator::LiteralInteger;

    template <typename K, typename V>
    using Map = Common::ArenaOrderedMap<K, V>;

    // The labels of one AstBlock: the block is entered once when the walk
    // reaches it and again after each of its child blocks, and every entry
    // starts a SPIR-V block at the next of these labels.
    class BlockState {
    public:
        explicit BlockState(Common::Arena& arena) : Labels(Common::ArenaAllocator<Instruction*>(arena)) {}

        // Made on demand, bound when emitted.
        Common::ArenaVector<Instruction*> Labels;
        // How often the block was entered; the next entry emits label EntryCount.
        int32_t EntryCount = 0;

        // Label index, making labels (unbound) up to it as needed.
        Instruction* GetLabel(CodeGenContext& context, int32_t index);
    };

    struct FunctionEntry {
        StructuredIr::StructuredFunction* Function = nullptr;
        // Its OpFunction.
        Instruction* Declaration = nullptr;
    };

    struct LoopLabels {
        Instruction* Header = nullptr;
        Instruction* Continue = nullptr;
    };

    CodeGenContext(StructuredIr::StructuredProgramInfo& info, const CodeGenParameters& parameters,
                   Spv::Generator::GeneratorPool<Instruction>* instructionPool,
                   Spv::Generator::GeneratorPool<LiteralInteger>* integerPool);

    StructuredIr::StructuredProgramInfo& Info;
    const Translation::AttributeUsage& AttributeUsage;
    const Translation::ShaderDefinitions& Definitions;
    const StructuredIr::ShaderProperties& Properties;
    const Translation::HostCapabilities HostCapabilities;
    // Only for the log messages of the instruction generators.
    IGpuAccessor& GpuAccessor;
    const Shader::TargetApi TargetApi;

    // Resource key -> declared variable, filled by the declarations.
    Map<int32_t, Instruction*> ConstantBuffers;   // by binding
    Map<int32_t, Instruction*> StorageBuffers;    // by binding
    Map<int32_t, Instruction*> LocalMemories;     // by memory id
    Map<int32_t, Instruction*> SharedMemories;    // by memory id
    Map<SetBindingPair, SamplerType> SamplerTypes;
    Map<SetBindingPair, SamplerDeclaration> Samplers;
    Map<SetBindingPair, ImageDeclaration> Images;
    Map<StructuredIr::IoDefinition, Instruction*> Inputs;
    Map<StructuredIr::IoDefinition, Instruction*> Outputs;
    Map<StructuredIr::IoDefinition, Instruction*> InputsPerPatch;
    Map<StructuredIr::IoDefinition, Instruction*> OutputsPerPatch;

    StructuredIr::StructuredFunction* CurrentFunction = nullptr;
    // The current function's locals and parameters (pointers).
    LocalVariables Locals;
    Map<int32_t, Instruction*> Arguments;
    // Every function by index, declared before the first body.
    Map<int32_t, FunctionEntry> Functions;
    Map<StructuredIr::AstBlock*, BlockState*> BlockStates;
    // DoWhile block -> its header and continue labels; emptied per function.
    Map<StructuredIr::AstBlock*, LoopLabels> LoopTargets;
    // The block whose code is being emitted.
    StructuredIr::AstBlock* CurrentBlock = nullptr;
    // Type id -> the buffer layout its ArrayStride, Block or Offset decorations
    // give it. One id can carry one layout only; a type needed with another
    // is declared again under an id of its own.
    Map<uint32_t, uint32_t> DecoratedLayouts;

    bool IsMainFunction = false;
    // A Return was generated in the current function.
    bool MayHaveReturned = false;
    // The non-uniform indexing extension and capabilities were declared.
    bool NonUniformDeclared = false;
    // The capability of unsized arrays of textures or images was declared.
    bool RuntimeDescriptorArrayDeclared = false;
    // The capability of shuffles by a delta (up and down) was declared.
    bool ShuffleRelativeDeclared = false;

    SpirvDelegates Delegates;

    // ---- Body generation -----------------------------------------------------

    // Resets the per-function state: the main-function flag, MayHaveReturned,
    // Locals and Arguments.
    void StartFunction(bool isMainFunction);
    // Makes the block current and emits its next label.
    void EnterBlock(StructuredIr::AstBlock* block);
    // The same with the block's state at hand (GetBlockStateLazy of it).
    void EnterBlock(StructuredIr::AstBlock* block, BlockState& state);
    BlockState& GetBlockStateLazy(StructuredIr::AstBlock* block);
    // Ends the current SPIR-V block with a branch to a fresh label, emits the
    // label and returns it.
    Instruction* NewBlock();
    // Every input, output, per-patch input and per-patch output variable, in
    // that order, each kind in declaration order.
    Common::ArenaVector<Instruction*> GetMainInterface();

    // ---- Terminators ---------------------------------------------------------

    Instruction* Branch(Instruction* targetLabel);
    Instruction* BranchConditional(Instruction* condition, Instruction* trueLabel, Instruction* falseLabel,
                                   std::span<LiteralInteger* const> branchWeights = {});
    Instruction* Return();
    Instruction* ReturnValue(Instruction* value);
    Instruction* Kill();
    void AddLabel(Instruction* label);

    // The SPIR-V block being emitted has its terminator (or no block has been
    // started in the current function yet).
    bool IsBlockTerminated() const noexcept { return blockTerminated_; }

    // ---- Values --------------------------------------------------------------

    // The value of a node converted to the wanted type; an operation node is
    // generated anew on each request.
    Instruction* Get(AggregateType type, StructuredIr::IAstNode* node);
    // The value of a node in its own type.
    Instruction* GetWithType(StructuredIr::IAstNode* node, AggregateType& type);
    Instruction* GetUndefined(AggregateType type);
    Instruction* GetConstant(AggregateType type, const StructuredIr::AstOperand& operand);
    Instruction* GetLocal(AggregateType type, StructuredIr::AstOperand& operand);
    Instruction* GetArgument(AggregateType type, const StructuredIr::AstOperand& operand);
    // The value as the wanted type; nearly always it has that type already.
    Instruction* BitcastIfNeeded(AggregateType wanted, AggregateType source, Instruction* value) {
        return wanted == source ? value : Convert(wanted, source, value);
    }

    // ---- Types and constants -------------------------------------------------

    // The SPIR-V type of an AggregateType; arrays get the given length (0 or
    // less: a runtime array).
    Instruction* GetType(AggregateType type, int32_t length = 1) {
        // Asked for by nearly every value: remembered ones are answered here.
        const auto bits = static_cast<uint32_t>(type);
        if (bits < AggregateTypeSlotLimit && (bits & 0xFFu) < ElementTypeSlots &&
            ForcedTypeDeclarationCount() == typeCacheForcedCount_) {
            if (Instruction* known = aggregateTypes_[AggregateTypeSlot(bits)]) {
                return known;
            }
        }
        return MakeType(type, length);
    }
    Instruction* TypeS32();
    Instruction* TypeU32();
    // The builder's type methods, answered from the context's cache when not
    // forced (see above).
    Instruction* TypeVoid(bool forceIdAllocation = false);
    Instruction* TypeBool(bool forceIdAllocation = false);
    Instruction* TypeFloat(uint32_t width, bool forceIdAllocation = false);
    Instruction* TypeInt(uint32_t width, uint32_t signedness, bool forceIdAllocation = false);
    Instruction* TypeVector(Instruction* componentType, uint32_t componentCount, bool forceIdAllocation = false);
    Instruction* TypePointer(Spv::Specification::StorageClass storageClass, Instruction* type,
                             bool forceIdAllocation = false);
    // Integer constants with literals of the type's own signedness, so that
    // equal constants made anywhere in the generator share one id.
    Instruction* ConstantS32(int32_t value);
    Instruction* ConstantU32(uint32_t value);
    // Float constants of the value's bit pattern.
    Instruction* ConstantFP32(float value);
    Instruction* ConstantFP64(double value);

    // ---- Lookups -------------------------------------------------------------

    // The entry under key; InvalidOperationException naming what is missing
    // when there is none.
    template <typename K, typename V>
    static V& Find(Map<K, V>& map, const K& key, std::string_view what) {
        V* value = map.TryGet(key);
        if (value == nullptr) {
            ThrowMissing(what);
        }
        return *value;
    }
    static Instruction* Find(LocalVariables& locals, const StructuredIr::AstOperand* local, std::string_view what) {
        Instruction** variable = locals.Find(local);
        if (variable == nullptr) {
            ThrowMissing(what);
        }
        return *variable;
    }

private:
    [[noreturn]] static void ThrowMissing(std::string_view what);
    // BitcastIfNeeded of a value of another type.
    Instruction* Convert(AggregateType wanted, AggregateType source, Instruction* value);

    // Forgets the remembered types when a forced declaration was made since
    // they were remembered.
    void SyncTypeCache() noexcept {
        if (ForcedTypeDeclarationCount() != typeCacheForcedCount_) {
            ForgetTypes();
        }
    }
    void ForgetTypes() noexcept;
    Instruction* MakeType(AggregateType type, int32_t length);

    bool blockTerminated_ = true;

    // ---- Remembered types and constants --------------------------------------
    // The forced-declaration count of the builder when the types were last
    // checked.
    uint32_t typeCacheForcedCount_ = 0;
    Instruction* voidType_ = nullptr;
    Instruction* boolType_ = nullptr;
    Instruction* float32Type_ = nullptr;
    Instruction* float64Type_ = nullptr;
    Instruction* s32Type_ = nullptr;
    Instruction* u32Type_ = nullptr;
    // GetType of the types that are no arrays, by element type (below 8) and
    // component count.
    static constexpr uint32_t ElementTypeSlots = 8;
    // Types at or above this have the Array bit or unknown bits.
    static constexpr uint32_t AggregateTypeSlotLimit = 0x400;
    static constexpr std::size_t AggregateTypeSlot(uint32_t bits) noexcept {
        return (bits & 0xFFu) + ElementTypeSlots * (bits >> 8 & 3u);
    }
    Instruction* aggregateTypes_[ElementTypeSlots * 4] = {};
    // Vector types by component count (high word) and component type id (low
    // word); pointer types by storage class and pointee id.
    Common::FlatHashMap<uint64_t, Instruction*> vectorTypes_;
    Common::FlatHashMap<uint64_t, Instruction*> pointerTypes_;
    // Constants by kind (high word) and bits (low word); 64-bit floats by bits.
    Common::FlatHashMap<uint64_t, Instruction*> constants32_;
    Common::FlatHashMap<uint64_t, Instruction*> constantsFP64_;
};

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
