// Emission: every decoded function becomes a list of IR operations through
// its own emitter context. Per instruction the driver writes the debug
// comment, wraps the instruction in a branch over it when its guard
// predicate is false (unless the emitter handles the guard itself), and runs
// the emitter that the opcode table names.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/Decoder.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Tarnvale.Graphics.Shader/Translation/FunctionMatch.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"
#include "Tarnvale.Graphics.Shader/Translation/Translator.h"

namespace Tarnvale::Graphics::Shader::Translation::Translator {

using namespace EmitterContextInsts;
using Decoders::DecodedFunction;
using Decoders::DecodedFunctionType;
using Decoders::InstName;
using Decoders::InstOp;
using Decoders::InstProps;
using Decoders::Register;
using Decoders::RegisterType;
using IntermediateRepresentation::CommentNode;
using IntermediateRepresentation::OperandHelper;

namespace {

// Bits 0 to 31 of UsedOutputAttributes are tested, one for each user output location.
constexpr int32_t UserAttributeCount = 32;
constexpr int32_t ClipDistanceCount = 8;

// "0x000010" and "0x0123456789ABCDEF": the address with at least six
// upper-case hexadecimal digits, the word with sixteen.
std::string HexAddress(uint64_t address) {
    // The longest text is "0x", sixteen digits and the terminating null, 19 bytes in total, so 24
    // leave room and snprintf cannot cut it short.
    char text[24];
    std::snprintf(text, sizeof text, "0x%06" PRIX64, address);
    return text;
}

std::string HexWord(uint64_t word) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIX64, word);
    return text;
}

// Turns an id back into its function. A null list is tested first because size() would dereference
// it, and a negative id is refused before the cast to an unsigned type. An id equal to the list
// size is already out of range.
DecodedFunction* FunctionById(const Decoders::DecodedProgram& program, int32_t id) {
    if (program.FunctionsById == nullptr || id < 0 || static_cast<size_t>(id) >= program.FunctionsById->size()) {
        Common::ThrowArgumentOutOfRange("id");
    }
    return (*program.FunctionsById)[static_cast<size_t>(id)];
}

// Gives the regular functions their ids in address order.
void NumberFunctions(const Decoders::DecodedProgram& program) {
    // Needs a list that is present and empty: the ids are taken from its size, so leftover entries
    // would shift them. Functions of other types get no id here and are therefore not emitted by
    // EmitShader.
    std::vector<DecodedFunction*> regular;
    for (DecodedFunction* function : program) {
        if (function->Type == DecodedFunctionType::Regular) {
            regular.push_back(function);
        }
    }
    // The stable sort keeps functions with equal addresses in the order the program yields them,
    // so the numbering is repeatable.
    std::stable_sort(regular.begin(), regular.end(),
                     [](const DecodedFunction* a, const DecodedFunction* b) { return a->Address < b->Address; });
    for (DecodedFunction* function : regular) {
        // The id is read before the push, which makes it the index of the entry: the first
        // function gets 0, the second 1. FunctionById depends on this match.
        function->Id = static_cast<int32_t>(program.FunctionsById->size());
        program.FunctionsById->push_back(function);
    }
}

// Whether the emitter of the instruction deals with its guard predicate
// itself, so the driver must not wrap it.
bool HandlesOwnPredicate(const InstOp& op, const Decoders::Block& block) {
    const Decoders::InstWord word(op.Word);
    // A guard that is the constant true predicate needs no branch around the instruction. EmitOps
    // has already dropped the inverted form for instructions that obey their guard.
    if (word.Pred() == Decoders::PredicateTrueIndex) {
        return true;
    }
    // With zero or one merge target the emitter takes care of the guard; with two or more the
    // driver wraps the instruction like an ordinary one.
    if (Decoders::Decoder::IsPopBranch(op.Name)) {
        return block.MergeTargets.Count() <= 1;
    }
    if (op.Name == InstName::Bra) {
        return true;
    }
    return HasFlag(op.Props, InstProps::NoPred);
}

} // namespace

std::vector<FunctionOperations> EmitShader(TranslatorContext& context, ResourceManager& resourceManager,
                                           const Decoders::DecodedProgram& program, bool vertexAsCompute,
                                           bool initializeOutputs, int32_t& initializationOperations) {
    // Set before anything can throw or return, so the caller reads zero when no initialization is
    // asked for or the program has no functions.
    initializationOperations = 0;
    FunctionMatch::RunPass(program);
    if (program.FunctionsById == nullptr) {
        throw Common::ArgumentException("The decoded program has no function list.");
    }
    // Ids are given afresh, also when the program was emitted before.
    program.FunctionsById->clear();
    NumberFunctions(program);

    Common::Arena& arena = context.Arena();
    std::vector<FunctionOperations> functions;
    const size_t count = program.FunctionsById->size();
    functions.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Each function gets a fresh context and so an operation list of its own. Function 0, the
        // regular one with the lowest address, is the main function; the others are marked as
        // non-main.
        EmitterContext emitter(arena, context, resourceManager, program, vertexAsCompute, /*isNonMain=*/i != 0);
        emitter.EmitStart();
        // The default output values go into the main function only, before the code of its first
        // block, so that any store the shader makes itself comes later and wins.
        if (initializeOutputs && i == 0) {
            EmitOutputsInitialization(emitter, *program.AttributeUsage, context.GpuAccessor,
                                      context.Definitions.Stage);
            // This is the length of the whole list so far, so operations that were in it before
            // the output stores are counted too.
            initializationOperations = static_cast<int32_t>(emitter.Operations.size());
        }
        DecodedFunction* function = FunctionById(program, static_cast<int32_t>(i));
        for (Decoders::Block* block : function->Blocks()) {
            emitter.CurrentBlock = block;
            emitter.EnterBlock(block->StartAddress);
            EmitOps(emitter, *block);
        }
        // The context's list dies with it; the copy lives in the arena.
        std::span<IntermediateRepresentation::Operation*> operations =
            arena.NewArrayCopy<IntermediateRepresentation::Operation*>(emitter.Operations);
        // The position in the result equals the function id, because the loop walks the ids
        // upwards and adds one entry for each.
        functions.emplace_back(operations.data(), operations.size());
    }
    return functions;
}

// Fragment shaders leave after their own special case. Vertex shaders set the built-in outputs and
// then share the loop over user attributes with the tessellation and geometry stages. Other stages
// get no stores.
void EmitOutputsInitialization(EmitterContext& context, const AttributeUsage& attributeUsage,
                               IGpuAccessor& gpuAccessor, ShaderStage stage) {
    Common::Arena& arena = context.Arena();
    switch (stage) {
    case ShaderStage::Fragment:
        // The second colour of dual-source blending must not stay undefined.
        if (gpuAccessor.QueryGraphicsState().DualSourceBlendEnable) {
            for (int32_t component = 0; component < 4; ++component) {
                Operand* location = OperandHelper::Constant(arena, 1);
                Operand* componentOperand = OperandHelper::Constant(arena, component);
                Operand* zero = OperandHelper::Constant(arena, 0);
                // The integer 0 has the same bits as 0.0f, so it serves as a float zero. The four
                // stores clear the components of location 1.
                Store(context, StorageKind::Output, IoVariable::FragmentOutputColor, nullptr, location,
                      componentOperand, zero);
            }
        }
        return;
    case ShaderStage::Vertex:
        InitializeVertexOutputs(context);
        break;
    case ShaderStage::TessellationControl:
    case ShaderStage::TessellationEvaluation:
    case ShaderStage::Geometry:
        break;
    default:
        return;
    }
    for (int32_t location = 0; location < UserAttributeCount; ++location) {
        // The shift binds tighter than the mask, so this tests the bit of the location. A mask of
        // 0b101 selects locations 0 and 2, which gives eight component stores.
        if ((attributeUsage.UsedOutputAttributes >> location & 1u) == 0) {
            continue;
        }
        for (int32_t component = 0; component < 4; ++component) {
            InitializeOutputComponent(context, location, component, /*perPatch=*/false);
        }
    }
}

void InitializeVertexOutputs(EmitterContext& context) {
    Common::Arena& arena = context.Arena();
    for (int32_t component = 0; component < 4; ++component) {
        Operand* index = OperandHelper::Constant(arena, component);
        // The default position is (0, 0, 0, 1).
        Operand* value = OperandHelper::ConstantFloat(arena, component == 3 ? 1.0f : 0.0f);
        Store(context, StorageKind::Output, IoVariable::Position, nullptr, index, value);
    }
    if (context.Program.ClipDistanceMask == 0) {
        return;
    }
    // A mask with any bit set initializes all eight distances, not just those named in it: a mask
    // of 0x04 still gives eight stores.
    for (int32_t distance = 0; distance < ClipDistanceCount; ++distance) {
        Operand* index = OperandHelper::Constant(arena, distance);
        Operand* zero = OperandHelper::Constant(arena, 0);
        Store(context, StorageKind::Output, IoVariable::ClipDistance, nullptr, index, zero);
    }
}

// Stores the default of one component, 0 for x, y and z and 1.0 for w, so four calls give (0, 0,
// 0, 1). The access must have the same operand order as the shader's own stores, which depends on
// OutputsIndexed.
void InitializeOutputComponent(EmitterContext& context, int32_t location, int32_t component, bool perPatch) {
    Common::Arena& arena = context.Arena();
    const ShaderDefinitions& definitions = context.Definitions();
    const StorageKind kind = perPatch ? StorageKind::OutputPerPatch : StorageKind::Output;
    Operand* value = component == 3 ? OperandHelper::ConstantFloat(arena, 1.0f) : OperandHelper::Constant(arena, 0);
    Operand* vertexIndex = nullptr;
    // A tessellation control shader writes per-vertex outputs to the vertex of its own invocation,
    // so the invocation id becomes an extra index. Per-patch outputs have no vertex. The load is
    // emitted anew for each component.
    if (definitions.Stage == ShaderStage::TessellationControl && !perPatch) {
        vertexIndex = Load(context, StorageKind::Input, IoVariable::InvocationId);
    }
    Operand* locationOperand = OperandHelper::Constant(arena, location);
    Operand* componentOperand = OperandHelper::Constant(arena, component);
    if (definitions.OutputsIndexed) {
        // One array of all locations, indexed as the indexed stores index it:
        // the vertex (when there is one), the location, the component.
        Store(context, kind, IoVariable::UserDefined, vertexIndex, locationOperand, componentOperand, value);
        return;
    }
    // One variable per location, named right after the variable.
    if (vertexIndex != nullptr) {
        Store(context, kind, IoVariable::UserDefined, locationOperand, vertexIndex, componentOperand, value);
    } else {
        Store(context, kind, IoVariable::UserDefined, locationOperand, componentOperand, value);
    }
}

void EmitOps(EmitterContext& context, Decoders::Block& block) {
    Common::Arena& arena = context.Arena();
    const bool debugMode = HasFlag(context.Translator().Flags, TranslationFlags::DebugMode);
    for (size_t index = 0; index < block.Ops.size(); ++index) {
        const InstOp op = block.Ops[index];
        const Decoders::InstWord word(op.Word);

        // The comment is written before the guard is looked at, so an instruction that is dropped
        // below still shows up in the output.
        if (debugMode) {
            std::string name;
            if (op.Emitter != nullptr) {
                name = Decoders::ToString(op.Name);
            } else {
                name = "???";
                context.GpuAccessor().Log("Invalid instruction at " + HexAddress(op.Address) + " (" +
                                          HexWord(op.Word) + ").");
            }
            context.Add(CommentNode::New(arena, HexAddress(op.Address) + ": " + HexWord(op.Word) + " " + name));
        }

        // With NoPred set the guard is not the driver's concern, so such an instruction must not
        // be dropped on account of its predicate bits.
        const bool guarded = !HasFlag(op.Props, InstProps::NoPred);
        if (guarded && word.Pred() == Decoders::PredicateTrueIndex && word.PredInv()) {
            continue; // never runs
        }

        Operand* skipLabel = nullptr;
        bool markSkip = false;
        if (!HandlesOwnPredicate(op, block)) {
            const bool last = index + 1 == block.Ops.size();
            // Skipping the last instruction of a block means going on to the first successor, so
            // the label of that block is used and no new one is needed. Elsewhere, and when there
            // is no such successor, a private label is placed right after the instruction.
            if (last && block.HasNext() && !block.Successors.empty()) {
                skipLabel = context.EnsureBlockLabel(block.Successors.front()->StartAddress).Label;
            } else {
                skipLabel = OperandHelper::Label(arena);
                markSkip = true;
            }
            Operand* predicate = context.RegisterOperand(Register(word.Pred(), RegisterType::Predicate));
            // The branch tests the opposite of the guard, since it jumps when the instruction must
            // not run: a guard P0 gives BranchIfFalse on P0, and !P0 gives BranchIfTrue.
            if (word.PredInv()) {
                BranchIfTrue(context, skipLabel, predicate);
            } else {
                BranchIfFalse(context, skipLabel, predicate);
            }
        }

        // The emitter receives only the context, so the instruction has to be put there before the
        // call.
        context.CurrentOp = op;
        if (op.Emitter != nullptr) {
            op.Emitter(context);
        }

        // The label must follow everything the emitter added, or the branch would skip only part
        // of the instruction. A successor's label is not marked here.
        if (markSkip) {
            context.Add(IntermediateRepresentation::Instruction::MarkLabel, skipLabel);
        }
    }
}

} // namespace Tarnvale::Graphics::Shader::Translation::Translator
