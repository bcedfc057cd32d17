/*
 * Collects operations in the order they are emitted and hands out the operands and labels they
 * refer to. The Add overloads end in the one that appends to Operations, and the control-flow
 * helpers go through them. Register operands are shared through a table and block labels through a
 * map by address, so that repeated requests give the same object. EnterBlock places a block's
 * label and, where a chain is set, the test that guards the block.
 */
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Tarnvale.Graphics.Shader/Translation/TranslatorContext.h"

namespace Tarnvale::Graphics::Shader::Translation {

using IntermediateRepresentation::OperandHelper;

EmitterContext::EmitterContext(Common::Arena& arena) : Labels(arena), arena_(&arena) {}

EmitterContext::EmitterContext(Common::Arena& arena, Translation::TranslatorContext& translatorContext,
                               Translation::ResourceManager& resourceManager, Decoders::DecodedProgram program,
                               bool vertexAsCompute, bool isNonMain)
    : TranslatorContext(&translatorContext),
      ResourceManager(&resourceManager),
      Labels(arena),
      VertexAsCompute(vertexAsCompute),
      IsNonMain(isNonMain),
      Program(program),
      arena_(&arena) {}

// GpuAccessor and Definitions go through this check too, so a context whose pointer is null raises
// an exception there instead of dereferencing it.
Translation::TranslatorContext& EmitterContext::Translator() const {
    if (TranslatorContext == nullptr) {
        throw Common::InvalidOperationException("The emitter context has no translator context.");
    }
    return *TranslatorContext;
}

Translation::ResourceManager& EmitterContext::Resources() const {
    if (ResourceManager == nullptr) {
        throw Common::InvalidOperationException("The emitter context has no resource manager.");
    }
    return *ResourceManager;
}

IGpuAccessor& EmitterContext::GpuAccessor() const {
    return Translator().GpuAccessor;
}

const ShaderDefinitions& EmitterContext::Definitions() const {
    return Translator().Definitions;
}

EmitterContext::Operation* EmitterContext::Add(Operation* operation) {
    Operations.push_back(operation);
    return operation;
}

EmitterContext::Operand* EmitterContext::Add(Instruction inst, Operand* dest, std::initializer_list<Operand*> sources) {
    return Add(inst, dest, std::span<Operand* const>(sources.begin(), sources.size()));
}

EmitterContext::Operand* EmitterContext::Add(Instruction inst, Operand* dest, std::span<Operand* const> sources) {
    Add(Operation::New(*arena_, inst, dest, sources));
    return dest;
}

EmitterContext::OperandPair EmitterContext::Add(Instruction inst, OperandPair dests,
                                                std::initializer_list<Operand*> sources) {
    Add(Operation::New(*arena_, inst, /*index=*/0, {dests.first, dests.second}, sources));
    return dests;
}

namespace {

// Register keys: general-purpose registers (RZ excluded), then predicates (PT
// excluded), then the condition flags.
constexpr int32_t GprKeys = Decoders::RegisterZeroIndex;
constexpr int32_t PredicateKeys = Decoders::PredicateTrueIndex;
constexpr int32_t FlagKeys = 4;
// The three ranges lie end to end: predicate 2 has key GprKeys + 2 and flag 1 has GprKeys +
// PredicateKeys + 1, so one flat table serves all kinds.
constexpr int32_t RegisterKeys = GprKeys + PredicateKeys + FlagKeys;

// The key of a register, or -1 for RZ, PT and any index outside the ranges.
int32_t RegisterKey(Decoders::Register reg) noexcept {
    switch (reg.Type) {
    case Decoders::RegisterType::Gpr:
        return reg.Index >= 0 && reg.Index < GprKeys ? reg.Index : -1;
    case Decoders::RegisterType::Predicate:
        return reg.Index >= 0 && reg.Index < PredicateKeys ? GprKeys + reg.Index : -1;
    case Decoders::RegisterType::Flag:
        return reg.Index >= 0 && reg.Index < FlagKeys ? GprKeys + PredicateKeys + reg.Index : -1;
    }
    return -1;
}

} // namespace

// Asking twice for the same register gives the same operand, so a change made to it through one
// use shows in the others.
EmitterContext::Operand* EmitterContext::RegisterOperand(Decoders::Register reg) {
    const int32_t key = RegisterKey(reg);
    if (key < 0) {
        // RZ and PT become constants; anything else outside the ranges gets
        // an operand of its own, for whoever checks it to report.
        return OperandHelper::Register(*arena_, reg);
    }
    // Made on first use; the null test below relies on the entries starting out null.
    if (registers_ == nullptr) {
        registers_ = arena_->NewArray<Operand*>(RegisterKeys).data();
    }
    Operand*& shared = registers_[key];
    if (shared == nullptr) {
        shared = OperandHelper::Register(*arena_, reg);
    }
    return shared;
}

// An address may be asked for before its block is entered; the record made then is found again by
// EnterBlock, so both use one label.
EmitterContext::BlockLabel& EmitterContext::EnsureBlockLabel(uint64_t address) {
    if (BlockLabel* const* found = Labels.TryGet(address)) {
        return **found;
    }
    auto* record = arena_->New<BlockLabel>(OperandHelper::Label(*arena_));
    Labels.Add(address, record);
    return *record;
}

// For a chained block a comparison follows the label: with ChainTarget 0x40, a value of 0x80 fails
// the test and control goes to the label of ChainNextAddress, while 0x40 falls through into the
// block. The chain fields are read during this call, so setting them later does not change the
// emitted test.
void EmitterContext::EnterBlock(uint64_t address) {
    BlockLabel& blockLabel = EnsureBlockLabel(address);
    MarkLabel(blockLabel.Label);
    if (blockLabel.ChainValue == nullptr) {
        return;
    }
    // The record lives in the arena, so it stays valid while the map grows.
    Operand* next = EnsureBlockLabel(blockLabel.ChainNextAddress).Label;
    Operand* target = OperandHelper::Constant(*arena_, blockLabel.ChainTarget);
    Operand* stays = EmitterContextInsts::ICompareEqual(*this, blockLabel.ChainValue, target);
    EmitterContextInsts::BranchIfFalse(*this, next, stays);
}

EmitterContext::Operand* EmitterContext::NewLabel() {
    return OperandHelper::Label(*arena_);
}

// The label travels as the destination, which is where ControlFlowGraph::Create looks for it; that
// function rejects a label marked twice.
void EmitterContext::MarkLabel(Operand* label) {
    Add(Instruction::MarkLabel, label);
}

void EmitterContext::Branch(Operand* label) {
    Add(Instruction::Branch, label);
}

// As the last operation of a block it leaves no fall-through edge, since
// ControlFlowGraph::EndsWithUnconditionalInst counts it as an end.
void EmitterContext::Discard() {
    Add(Instruction::Discard, nullptr);
}

void EmitterContext::ReturnNoValue() {
    Add(Instruction::Return, nullptr);
}

} // namespace Tarnvale::Graphics::Shader::Translation
