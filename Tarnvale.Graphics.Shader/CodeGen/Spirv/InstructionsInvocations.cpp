// Generators of the operations that talk to other invocations: the subgroup
// ballot, shuffles and votes, the barriers, the fragment-interlock brackets
// and the geometry-stage vertex and primitive ends.

#include <cstdint>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/InstructionGenerators.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Instructions {

using Spv::Generator::LiteralInteger;
using StructuredIr::AstBlockType;
using StructuredIr::AstOperation;
using SpvInstruction = Spv::Generator::Instruction;
using Capability = Spv::Specification::Capability;

namespace {

// Scopes and memory semantics.
constexpr uint32_t ScopeDevice = 1;
constexpr uint32_t ScopeWorkgroup = 2;
constexpr uint32_t ScopeSubgroup = 3;
constexpr uint32_t ScopeInvocation = 4;
// AcquireRelease | WorkgroupMemory.
constexpr uint32_t SemanticsControlBarrier = 0x8 | 0x100;
// AcquireRelease | UniformMemory | WorkgroupMemory | AtomicCounterMemory | ImageMemory.
constexpr uint32_t SemanticsMemoryBarrier = 0x8 | 0x40 | 0x100 | 0x400 | 0x800;

using ShuffleOperation = SpvInstruction* (Spv::Generator::Module::*)(SpvInstruction*, SpvInstruction*,
                                                                     SpvInstruction*, SpvInstruction*);
using VoteOperation = SpvInstruction* (Spv::Generator::Module::*)(SpvInstruction*, SpvInstruction*,
                                                                  SpvInstruction*);

// The shuffled value travels as a 32-bit float whatever it held before.
OperationResult GenerateShuffleOperation(CodeGenContext& context, AstOperation& operation,
                                         ShuffleOperation shuffle) {
    SpvInstruction* value = context.Get(AggregateType::FP32, operation.GetSource(0));
    SpvInstruction* lane = context.Get(AggregateType::U32, operation.GetSource(1));
    SpvInstruction* floatType = context.TypeFloat(32);
    SpvInstruction* scope = context.ConstantU32(ScopeSubgroup);
    SpvInstruction* result = (context.*shuffle)(floatType, scope, value, lane);
    return OperationResult(AggregateType::FP32, result);
}

// Shuffles by a delta need a capability of their own, declared with the
// first of them in the module.
void DeclareRelativeShuffle(CodeGenContext& context) {
    if (!context.ShuffleRelativeDeclared) {
        context.AddCapability(Capability::GroupNonUniformShuffleRelative);
        context.ShuffleRelativeDeclared = true;
    }
}

OperationResult GenerateVote(CodeGenContext& context, AstOperation& operation, VoteOperation vote) {
    SpvInstruction* scope = context.ConstantU32(ScopeSubgroup);
    SpvInstruction* boolType = context.TypeBool();
    SpvInstruction* predicate = context.Get(AggregateType::Bool, operation.GetSource(0));
    SpvInstruction* result = (context.*vote)(boolType, scope, predicate);
    return OperationResult(AggregateType::Bool, result);
}

void AppendMemoryBarrier(CodeGenContext& context, uint32_t memoryScope) {
    SpvInstruction* scope = context.ConstantU32(memoryScope);
    SpvInstruction* semantics = context.ConstantU32(SemanticsMemoryBarrier);
    context.MemoryBarrier(scope, semantics);
}

} // namespace

// ---- Subgroup operations -------------------------------------------------------------

// Word Index of the 128-bit ballot.
OperationResult GenerateBallot(CodeGenContext& context, AstOperation& operation) {
    if (operation.Index < 0 || operation.Index > 3) {
        throw Common::InvalidOperationException("Word " + std::to_string(operation.Index) +
                                                " of a ballot is outside its 4 words.");
    }
    SpvInstruction* uintType = context.TypeU32();
    SpvInstruction* ballotType = context.TypeVector(uintType, 4);
    SpvInstruction* scope = context.ConstantU32(ScopeSubgroup);
    SpvInstruction* predicate = context.Get(AggregateType::Bool, operation.GetSource(0));
    SpvInstruction* ballot = context.GroupNonUniformBallot(ballotType, scope, predicate);
    LiteralInteger* word = LiteralInteger::FromInt32(operation.Index);
    LiteralInteger* indexes[] = {word};
    SpvInstruction* result = context.CompositeExtract(uintType, ballot, indexes);
    return OperationResult(AggregateType::U32, result);
}

OperationResult GenerateShuffle(CodeGenContext& context, AstOperation& operation) {
    return GenerateShuffleOperation(context, operation, &Spv::Generator::Module::GroupNonUniformShuffle);
}

OperationResult GenerateShuffleDown(CodeGenContext& context, AstOperation& operation) {
    DeclareRelativeShuffle(context);
    return GenerateShuffleOperation(context, operation, &Spv::Generator::Module::GroupNonUniformShuffleDown);
}

OperationResult GenerateShuffleUp(CodeGenContext& context, AstOperation& operation) {
    DeclareRelativeShuffle(context);
    return GenerateShuffleOperation(context, operation, &Spv::Generator::Module::GroupNonUniformShuffleUp);
}

OperationResult GenerateShuffleXor(CodeGenContext& context, AstOperation& operation) {
    return GenerateShuffleOperation(context, operation, &Spv::Generator::Module::GroupNonUniformShuffleXor);
}

OperationResult GenerateVoteAll(CodeGenContext& context, AstOperation& operation) {
    return GenerateVote(context, operation, &Spv::Generator::Module::GroupNonUniformAll);
}

OperationResult GenerateVoteAllEqual(CodeGenContext& context, AstOperation& operation) {
    return GenerateVote(context, operation, &Spv::Generator::Module::GroupNonUniformAllEqual);
}

OperationResult GenerateVoteAny(CodeGenContext& context, AstOperation& operation) {
    return GenerateVote(context, operation, &Spv::Generator::Module::GroupNonUniformAny);
}

// ---- Barriers ------------------------------------------------------------------------

// A host that cannot run barriers in divergent control flow gets only the
// barriers that every invocation of the workgroup is sure to reach: those in
// the entry function's top block before any return. The others are left out.
OperationResult GenerateBarrier(CodeGenContext& context, AstOperation&) {
    const bool uniform = context.CurrentBlock != nullptr && context.CurrentBlock->Type == AstBlockType::Main &&
                         !context.MayHaveReturned && context.IsMainFunction;
    if (context.HostCapabilities.SupportsShaderBarrierDivergence || uniform) {
        // A tessellation control shader has no workgroup memory: its barrier
        // waits for the patch's invocations and orders no memory of its own
        // (their outputs are ordered by the wait itself).
        const bool hasWorkgroupMemory = context.Definitions.Stage == ShaderStage::Compute;
        SpvInstruction* execution = context.ConstantU32(ScopeWorkgroup);
        SpvInstruction* memory = context.ConstantU32(hasWorkgroupMemory ? ScopeWorkgroup : ScopeInvocation);
        SpvInstruction* semantics = context.ConstantU32(hasWorkgroupMemory ? SemanticsControlBarrier : 0);
        context.ControlBarrier(execution, memory, semantics);
    }
    return OperationResult::Invalid();
}

OperationResult GenerateMemoryBarrier(CodeGenContext& context, AstOperation&) {
    AppendMemoryBarrier(context, ScopeDevice);
    return OperationResult::Invalid();
}

// Only compute shaders may order memory at the workgroup scope; elsewhere
// the device scope, which is wider, orders the same accesses.
OperationResult GenerateGroupMemoryBarrier(CodeGenContext& context, AstOperation&) {
    const bool hasWorkgroup = context.Definitions.Stage == ShaderStage::Compute;
    AppendMemoryBarrier(context, hasWorkgroup ? ScopeWorkgroup : ScopeDevice);
    return OperationResult::Invalid();
}

// ---- Fragment interlock and geometry output ---------------------------------------------

OperationResult GenerateFSIBegin(CodeGenContext& context, AstOperation&) {
    if (context.HostCapabilities.SupportsFragmentShaderInterlock) {
        context.BeginInvocationInterlockEXT();
    }
    return OperationResult::Invalid();
}

OperationResult GenerateFSIEnd(CodeGenContext& context, AstOperation&) {
    if (context.HostCapabilities.SupportsFragmentShaderInterlock) {
        context.EndInvocationInterlockEXT();
    }
    return OperationResult::Invalid();
}

OperationResult GenerateEmitVertex(CodeGenContext& context, AstOperation&) {
    context.EmitVertex();
    return OperationResult::Invalid();
}

OperationResult GenerateEndPrimitive(CodeGenContext& context, AstOperation&) {
    context.EndPrimitive();
    return OperationResult::Invalid();
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Instructions
