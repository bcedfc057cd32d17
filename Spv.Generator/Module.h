#pragma once
// Module: one SPIR-V module while it is built, and its serialiser.
//
// The module hands out result ids in call order, keeps every instruction in
// the logical section of the module it belongs to, deduplicates types,
// constants and extended-instruction-set imports, and writes the binary form
// with Generate. Its builder methods (one per opcode; see
// InstructionShapes.h for the families that share a shape) return the
// instruction they made, which the caller uses as an operand, names or
// decorates; an instruction's id is read only when the module is written.
//
// Arguments: instructions and operands are never null; a null one fails with
// ArgumentException instead of reaching the output.
//
// Ownership: instructions and integer literals come from two GeneratorPools,
// which the module either receives (and does not own) or makes for itself;
// string literals and their text live in the module's own arena. All of them
// stay valid until Generate rewinds the pools.
//
// Lifecycle and threads: a module is built on one thread and written once.
// From construction until Generate returns, the module's integer pool is the
// current thread's literal pool (LiteralInteger::CurrentPool), so only one
// module can be under construction per thread. Generate rewinds both pools
// and clears the slot; the module cannot be used again afterwards (any further
// builder call or Generate fails), and its instructions count as free. The
// slot is also cleared when Generate fails, and when a module is destroyed
// while its pool is still installed, so a failed build never leaves the
// thread pointing at a pool whose owner may release it.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "Spv.Generator/GeneratorPool.h"
#include "Spv.Generator/Instruction.h"
#include "Spv.Generator/InstructionSequence.h"
#include "Spv.Generator/InstructionShapes.h"
#include "Spv.Generator/LiteralInteger.h"
#include "Spv.Generator/LiteralString.h"
#include "Spv.Generator/ModuleKeys.h"
#include "Spv.Generator/OrderedHashMap.h"
#include "Spv.Generator/Specification.h"
#include "Tarnvale.Common/Arena.h"

namespace Spv::Generator {

class Module {
public:
    // Absent pools are replaced by pools of the module's own, made with the
    // arguments (1000, 200). Installs the integer pool as this thread's
    // literal pool, replacing whatever was there.
    explicit Module(uint32_t version, GeneratorPool<Instruction>* instructionPool = nullptr,
                    GeneratorPool<LiteralInteger>* integerPool = nullptr);
    ~Module();

    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // ---- Module-wide settings ------------------------------------------------

    // Appended in call order; a capability added twice is written twice.
    void AddCapability(Specification::Capability capability);
    // Appended in call order, without a duplicate check.
    void AddExtension(std::string_view name);
    void SetMemoryModel(Specification::AddressingModel addressingModel, Specification::MemoryModel memoryModel);

    // ---- Declarations and section appends -----------------------------------

    // The OpExtInstImport of a set, made (with an id of its own) on first request.
    Instruction* AddExtInstImport(std::string_view name);
    // Gives a type instruction its id: the id of an equal earlier type unless
    // forced, otherwise the next id (and it becomes the type that later equal
    // requests get).
    void AddTypeDeclaration(Instruction* type, bool forceIdAllocation);
    // How many forced type declarations were made so far. A forced type
    // takes over the id that later requests for equal types get, so a caller
    // that remembers the types it asked for must forget them when this
    // changes.
    uint32_t ForcedTypeDeclarationCount() const noexcept { return forcedTypeDeclarations_; }
    // Gives a constant instruction the id of an equal earlier constant, or the next id.
    void AddConstant(Instruction* constant);
    void AddEntryPoint(Specification::ExecutionModel executionModel, Instruction* function, std::string_view name,
                       std::span<Instruction* const> interfaces);
    void AddExecutionMode(Instruction* function, Specification::ExecutionMode mode,
                          std::span<IOperand* const> parameters = {});
    void AddExecutionMode(Instruction* function, Specification::ExecutionMode mode,
                          std::span<LiteralInteger* const> parameters);
    // Binds a label made by Label to the next id and starts its block here.
    void AddLabel(Instruction* label);
    // Binds a variable made by Variable to the next id (replacing the one it
    // had) and appends it to the global variables.
    void AddGlobalVariable(Instruction* variable);
    // The same, appending it to the function definitions.
    void AddLocalVariable(Instruction* variable);
    // Appends a function made by Function to the function definitions.
    void AddFunction(Instruction* function);
    // OpExtInst of a set's instruction, appended to the function definitions.
    Instruction* ExtInst(Instruction* resultType, Instruction* set, LiteralInteger* instruction,
                         std::span<Instruction* const> parameters);

    // The module's words, as bytes. Rewinds both pools and clears the
    // thread's literal pool; see the lifecycle above. A failure (an unbound
    // instruction referred to, an instruction over 65535 words) raises
    // InvalidOperationException, returns nothing and leaves the module and
    // its pools as they were, but the literal slot cleared.
    std::vector<uint8_t> Generate();

    // The next id that would be handed out; one more than the largest so far.
    uint32_t Bound() const noexcept { return bound_; }
    uint32_t Version() const noexcept { return version_; }
    GeneratorPool<Instruction>& InstructionPool() noexcept { return *instructionPool_; }
    GeneratorPool<LiteralInteger>& IntegerPool() noexcept { return *integerPool_; }

    // ---- Debug names and annotations ----------------------------------------

    Instruction* Name(Instruction* target, std::string_view name);
    Instruction* MemberName(Instruction* structureType, LiteralInteger* member, std::string_view name);
    Instruction* Decorate(Instruction* target, Specification::Decoration decoration);
    Instruction* Decorate(Instruction* target, Specification::Decoration decoration, IOperand* extraOperand);
    Instruction* MemberDecorate(Instruction* structureType, LiteralInteger* member,
                                Specification::Decoration decoration);
    Instruction* MemberDecorate(Instruction* structureType, LiteralInteger* member,
                                Specification::Decoration decoration, IOperand* extraOperand);

    // ---- Types ---------------------------------------------------------------
    // Literal numbers of types (widths, flags, counts) are taken as plain
    // values and always written as Int32 literals, so that one type asked for
    // from different places can never become two declarations through
    // different literal kinds.

    Instruction* TypeVoid(bool forceIdAllocation = false);
    Instruction* TypeBool(bool forceIdAllocation = false);
    Instruction* TypeSampler(bool forceIdAllocation = false);
    Instruction* TypeInt(uint32_t width, uint32_t signedness, bool forceIdAllocation = false);
    Instruction* TypeFloat(uint32_t width, bool forceIdAllocation = false);
    Instruction* TypeVector(Instruction* componentType, uint32_t componentCount, bool forceIdAllocation = false);
    // No access qualifier.
    Instruction* TypeImage(Instruction* sampledType, Specification::Dim dim, uint32_t depth, uint32_t arrayed,
                           uint32_t multisampled, uint32_t sampled, Specification::ImageFormat imageFormat,
                           bool forceIdAllocation = false);
    Instruction* TypeSampledImage(Instruction* imageType, bool forceIdAllocation = false);
    // The length is a constant instruction.
    Instruction* TypeArray(Instruction* elementType, Instruction* length, bool forceIdAllocation = false);
    Instruction* TypeRuntimeArray(Instruction* elementType, bool forceIdAllocation = false);
    Instruction* TypeStruct(std::span<Instruction* const> memberTypes);
    Instruction* TypeStruct(bool forceIdAllocation, std::span<Instruction* const> memberTypes);
    Instruction* TypePointer(Specification::StorageClass storageClass, Instruction* type,
                             bool forceIdAllocation = false);
    Instruction* TypeFunction(Instruction* returnType, std::span<Instruction* const> parameterTypes);
    Instruction* TypeFunction(Instruction* returnType, bool forceIdAllocation,
                              std::span<Instruction* const> parameterTypes);

    // ---- Constants (deduplicated) --------------------------------------------

    Instruction* Constant(Instruction* resultType, LiteralInteger* value);
    Instruction* ConstantComposite(Instruction* resultType, std::span<Instruction* const> constituents);
    Instruction* ConstantTrue(Instruction* resultType);
    Instruction* ConstantFalse(Instruction* resultType);

    // ---- Functions, variables and labels -------------------------------------

    // Takes its id now; placed later by AddFunction.
    Instruction* Function(Instruction* returnType, Specification::FunctionControlMask functionControl,
                          Instruction* functionType);
    Instruction* FunctionParameter(Instruction* type);
    Instruction* FunctionCall(Instruction* resultType, Instruction* function,
                              std::span<Instruction* const> arguments);
    // Takes an id now; AddGlobalVariable or AddLocalVariable gives it another and places it.
    Instruction* Variable(Instruction* pointerType, Specification::StorageClass storageClass);
    // Unbound until AddLabel places it.
    Instruction* Label();

    // ---- Value instructions --------------------------------------------------

#define SPV_GENERATOR_DECLARE_VALUE_1(name, a) Instruction* name(Instruction* resultType, Instruction* a);
#define SPV_GENERATOR_DECLARE_VALUE_2(name, a, b) \
    Instruction* name(Instruction* resultType, Instruction* a, Instruction* b);
#define SPV_GENERATOR_DECLARE_VALUE_3(name, a, b, c) \
    Instruction* name(Instruction* resultType, Instruction* a, Instruction* b, Instruction* c);
#define SPV_GENERATOR_DECLARE_VALUE_4(name, a, b, c, d) \
    Instruction* name(Instruction* resultType, Instruction* a, Instruction* b, Instruction* c, Instruction* d);
    SPV_GENERATOR_VALUE_OPS_1(SPV_GENERATOR_DECLARE_VALUE_1)
    SPV_GENERATOR_VALUE_OPS_2(SPV_GENERATOR_DECLARE_VALUE_2)
    SPV_GENERATOR_VALUE_OPS_3(SPV_GENERATOR_DECLARE_VALUE_3)
    SPV_GENERATOR_VALUE_OPS_4(SPV_GENERATOR_DECLARE_VALUE_4)

    Instruction* AtomicCompareExchange(Instruction* resultType, Instruction* pointer, Instruction* memory,
                                       Instruction* equal, Instruction* unequal, Instruction* value,
                                       Instruction* comparator);
    Instruction* AccessChain(Instruction* resultType, Instruction* base, std::span<Instruction* const> indexes);
    Instruction* CompositeConstruct(Instruction* resultType, std::span<Instruction* const> constituents);
    Instruction* CompositeExtract(Instruction* resultType, Instruction* composite,
                                  std::span<LiteralInteger* const> indexes);
    Instruction* VectorShuffle(Instruction* resultType, Instruction* vector1, Instruction* vector2,
                               std::span<LiteralInteger* const> components);

#define SPV_GENERATOR_DECLARE_IMAGE_2(name, a, b)                                                 \
    Instruction* name(Instruction* resultType, Instruction* a, Instruction* b,                    \
                      Specification::ImageOperandsMask imageOperandsMask,                         \
                      std::span<Instruction* const> imageOperands);
#define SPV_GENERATOR_DECLARE_IMAGE_3(name, a, b, c)                                              \
    Instruction* name(Instruction* resultType, Instruction* a, Instruction* b, Instruction* c,    \
                      Specification::ImageOperandsMask imageOperandsMask,                         \
                      std::span<Instruction* const> imageOperands);
    SPV_GENERATOR_IMAGE_OPS_2(SPV_GENERATOR_DECLARE_IMAGE_2)
    SPV_GENERATOR_IMAGE_OPS_3(SPV_GENERATOR_DECLARE_IMAGE_3)

    // ---- Instructions without a result ---------------------------------------

#define SPV_GENERATOR_DECLARE_NO_RESULT_0(name) Instruction* name();
#define SPV_GENERATOR_DECLARE_NO_RESULT_1(name, a) Instruction* name(Instruction* a);
#define SPV_GENERATOR_DECLARE_NO_RESULT_2(name, a, b) Instruction* name(Instruction* a, Instruction* b);
#define SPV_GENERATOR_DECLARE_NO_RESULT_3(name, a, b, c) \
    Instruction* name(Instruction* a, Instruction* b, Instruction* c);
    SPV_GENERATOR_NO_RESULT_OPS_0(SPV_GENERATOR_DECLARE_NO_RESULT_0)
    SPV_GENERATOR_NO_RESULT_OPS_1(SPV_GENERATOR_DECLARE_NO_RESULT_1)
    SPV_GENERATOR_NO_RESULT_OPS_2(SPV_GENERATOR_DECLARE_NO_RESULT_2)
    SPV_GENERATOR_NO_RESULT_OPS_3(SPV_GENERATOR_DECLARE_NO_RESULT_3)

    Instruction* LoopMerge(Instruction* mergeBlock, Instruction* continueTarget,
                           Specification::LoopControlMask loopControl);
    Instruction* SelectionMerge(Instruction* mergeBlock, Specification::SelectionControlMask selectionControl);
    Instruction* BranchConditional(Instruction* condition, Instruction* trueLabel, Instruction* falseLabel,
                                   std::span<LiteralInteger* const> branchWeights = {});
    Instruction* ImageWrite(Instruction* image, Instruction* coordinate, Instruction* texel,
                            Specification::ImageOperandsMask imageOperandsMask,
                            std::span<Instruction* const> imageOperands);

    // ---- "GLSL.std.450" extended instructions --------------------------------
    // The first one of a module also makes the set's import, with its own id.

#define SPV_GENERATOR_DECLARE_GLSL_1(name, a) Instruction* Glsl##name(Instruction* resultType, Instruction* a);
#define SPV_GENERATOR_DECLARE_GLSL_2(name, a, b) \
    Instruction* Glsl##name(Instruction* resultType, Instruction* a, Instruction* b);
#define SPV_GENERATOR_DECLARE_GLSL_3(name, a, b, c) \
    Instruction* Glsl##name(Instruction* resultType, Instruction* a, Instruction* b, Instruction* c);
    SPV_GENERATOR_GLSL_OPS_1(SPV_GENERATOR_DECLARE_GLSL_1)
    SPV_GENERATOR_GLSL_OPS_2(SPV_GENERATOR_DECLARE_GLSL_2)
    SPV_GENERATOR_GLSL_OPS_3(SPV_GENERATOR_DECLARE_GLSL_3)

#undef SPV_GENERATOR_DECLARE_VALUE_1
#undef SPV_GENERATOR_DECLARE_VALUE_2
#undef SPV_GENERATOR_DECLARE_VALUE_3
#undef SPV_GENERATOR_DECLARE_VALUE_4
#undef SPV_GENERATOR_DECLARE_IMAGE_2
#undef SPV_GENERATOR_DECLARE_IMAGE_3
#undef SPV_GENERATOR_DECLARE_NO_RESULT_0
#undef SPV_GENERATOR_DECLARE_NO_RESULT_1
#undef SPV_GENERATOR_DECLARE_NO_RESULT_2
#undef SPV_GENERATOR_DECLARE_NO_RESULT_3
#undef SPV_GENERATOR_DECLARE_GLSL_1
#undef SPV_GENERATOR_DECLARE_GLSL_2
#undef SPV_GENERATOR_DECLARE_GLSL_3

private:
    // A pooled instruction, Set to the given opcode, id and result type.
    Instruction* NewInstruction(Specification::Op opcode, uint32_t id, Instruction* resultType) {
        ThrowIfGenerated();
        Instruction* instruction = instructionPool_->Allocate();
        instruction->Set(opcode, id, resultType);
        return instruction;
    }
    // The same for an instruction that must have a result type. Inline with
    // the two below, as nearly every instruction is made through them.
    Instruction* NewTyped(Specification::Op opcode, uint32_t id, Instruction* resultType) {
        if (resultType == nullptr) {
            ThrowNoResultType(opcode);
        }
        return NewInstruction(opcode, id, resultType);
    }
    // A new instruction with the next id, appended to the function definitions.
    Instruction* NewValue(Specification::Op opcode, Instruction* resultType) {
        Instruction* instruction = NewTyped(opcode, TakeId(), resultType);
        functionDefinitions_.push_back(instruction);
        return instruction;
    }
    // A new instruction without result, appended to the function definitions.
    Instruction* NewNoResult(Specification::Op opcode) {
        Instruction* instruction = NewInstruction(opcode, Instruction::InvalidId, nullptr);
        functionDefinitions_.push_back(instruction);
        return instruction;
    }
    [[noreturn]] static void ThrowNoResultType(Specification::Op opcode);
    // A new, unbound type instruction; AddTypeDeclaration binds it.
    Instruction* NewType(Specification::Op opcode);
    Instruction* DeclareType(Instruction* type, bool forceIdAllocation);
    Instruction* DeclareConstant(Instruction* constant);
    Instruction* GlslInstruction(Instruction* resultType, GLSLstd450 instruction,
                                 std::span<Instruction* const> operands);

    uint32_t TakeId() {
        if (bound_ == Instruction::InvalidId) {
            ThrowOutOfIds();
        }
        return bound_++;
    }
    void ThrowIfGenerated() const {
        if (generated_) {
            ThrowGenerated();
        }
    }
    [[noreturn]] static void ThrowOutOfIds();
    [[noreturn]] static void ThrowGenerated();

    // Literals of the module's own instructions, from its own pool. Small
    // values (most enumeration arguments) are made once per module and
    // shared: a literal never changes, and it is equal by value anyway.
    LiteralInteger* Int32Literal(uint32_t value) {
        if (value < SharedLiteralCount) {
            LiteralInteger*& shared = sharedLiterals_[value];
            if (shared == nullptr) {
                shared = NewInt32Literal(value);
            }
            return shared;
        }
        return NewInt32Literal(value);
    }
    LiteralInteger* NewInt32Literal(uint32_t value);
    template <typename E>
    LiteralInteger* EnumLiteral(E value) {
        return Int32Literal(static_cast<uint32_t>(value));
    }
    // A string literal whose text the module keeps.
    LiteralString* StringLiteral(std::string_view text);
    std::string_view CopyText(std::string_view text);

    Tarnvale::Common::Arena arena_;
    std::unique_ptr<GeneratorPool<Instruction>> ownedInstructionPool_;
    std::unique_ptr<GeneratorPool<LiteralInteger>> ownedIntegerPool_;
    GeneratorPool<Instruction>* instructionPool_;
    GeneratorPool<LiteralInteger>* integerPool_;

    std::vector<Specification::Capability> capabilities_;
    std::vector<std::string_view> extensions_;
    OrderedHashMap<DeterministicStringKey, Instruction*> extInstImports_;
    std::vector<Instruction*> entryPoints_;
    std::vector<Instruction*> executionModes_;
    std::vector<Instruction*> debugNames_;
    std::vector<Instruction*> annotations_;
    OrderedHashMap<TypeDeclarationKey, Instruction*> typeDeclarations_;
    std::vector<Instruction*> typeDeclarationsList_;
    std::vector<Instruction*> globalVariables_;
    OrderedHashMap<ConstantKey, Instruction*> constants_;
    // Serialised in its place; nothing adds to it.
    std::vector<Instruction*> functionDeclarations_;
    InstructionSequence functionDefinitions_;

    static constexpr uint32_t SharedLiteralCount = 64;
    LiteralInteger* sharedLiterals_[SharedLiteralCount] = {};

    uint32_t version_;
    uint32_t bound_ = 1;
    uint32_t forcedTypeDeclarations_ = 0;
    Specification::AddressingModel addressingModel_ = Specification::AddressingModel::Logical;
    Specification::MemoryModel memoryModel_ = Specification::MemoryModel::Simple;
    bool generated_ = false;
};

} // namespace Spv::Generator
