/*
 * Lets a pass test build IR, run a pass on it and look at the result without a real shader or GPU.
 * Blocks, operations and operands are allocated in one arena; the builder links operations into
 * blocks and keeps the blocks in a vector that serves as the function. The resource manager is
 * constructed with the accessor, whose answers a test can set before the pass and whose counters
 * and lists it can read afterwards. The fixture joins these into one context, and the builder's
 * dump and link check show what the pass left.
 */
#pragma once
// Helpers for tests of the optimiser and the transform passes: an accessor
// whose host answers are fields, a small builder of hand-made IR with a dump
// and a check that every use and assignment link is exact, and a fixture
// holding everything a pass context names.

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IrPrinter.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Tarnvale.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Tarnvale.Graphics.Shader/Translation/TransformContext.h"

namespace Tarnvale::Graphics::Shader::Testing {

class PassTestAccessor final : public IGpuAccessor {
public:
    // The IR is built by hand, so there is no program to read: the code is empty here and
    // constant-buffer reads below give 0.
    std::span<const uint64_t> GetCode(uint64_t, int32_t) override { return {}; }
    int32_t ConstantBuffer1Read(int32_t) override { return 0; }
    SamplerType QuerySamplerType(int32_t handle, int32_t cbufSlot) override {
        // Sampler-type and format queries go into the same list, which keeps their common order
        // but does not tell which kind an entry was.
        TextureQueries.emplace_back(handle, cbufSlot);
        return SamplerTypeAnswer;
    }
    TextureFormat QueryTextureFormat(int32_t handle, int32_t cbufSlot) override {
        TextureQueries.emplace_back(handle, cbufSlot);
        return TextureFormatAnswer;
    }
    int32_t QueryComputeLocalSizeX() override { return 1; }
    int32_t QueryComputeLocalSizeY() override { return 1; }
    int32_t QueryComputeLocalSizeZ() override { return 1; }
    int32_t QueryComputeSharedMemorySize() override { return 0; }
    GpuGraphicsState QueryGraphicsState() override { return {}; }
    bool QueryHostSupportsShaderFloat64() override {
        // The count lets a test see whether, and how often, the host was asked, which the answer
        // alone would not show.
        ++Float64Queries;
        return SupportsFloat64;
    }
    bool QueryHostReducedPrecision() override {
        ++ReducedPrecisionQueries;
        return ReducedPrecision;
    }
    int32_t QueryHostGatherBiasPrecision() override { return GatherBiasPrecision; }
    bool QueryHasUnalignedStorageBuffer() override { return UnalignedStorageBuffer; }
    int32_t QueryHostStorageBufferOffsetAlignment() override { return StorageBufferAlignment; }
    int32_t QueryHostSubgroupSize() override {
        ++SubgroupSizeQueries;
        return SubgroupSize;
    }
    bool QueryHostNeedsVectorComponentSelect() override { return NeedsVectorComponentSelect; }
    SetBindingPair CreateConstantBufferBinding() override { return Take(1); }
    SetBindingPair CreateStorageBufferBinding() override { return Take(1); }
    // An array takes arrayLength consecutive numbers. From NextBinding 1, a length of 4 yields the
    // pair (0, 1) and the next request yields (0, 5).
    SetBindingPair CreateTextureBinding(int32_t arrayLength) override { return Take(arrayLength); }
    SetBindingPair CreateImageBinding(int32_t arrayLength) override { return Take(arrayLength); }
    // The view is copied into a string because the text it points at need not outlive the call.
    void Log(std::string_view message) override { Messages.emplace_back(message); }

    bool SupportsFloat64 = true;
    bool ReducedPrecision = false;
    int32_t SubgroupSize = 32;
    bool NeedsVectorComponentSelect = false;
    bool UnalignedStorageBuffer = false;
    int32_t StorageBufferAlignment = 16;
    int32_t GatherBiasPrecision = 0;
    int32_t Float64Queries = 0;
    int32_t ReducedPrecisionQueries = 0;
    int32_t SubgroupSizeQueries = 0;
    std::vector<std::string> Messages;
    SamplerType SamplerTypeAnswer = SamplerType::Texture2D;
    TextureFormat TextureFormatAnswer = TextureFormat::Unknown;
    // (handle, constant-buffer slot) of every sampler-type and format query.
    std::vector<std::pair<int32_t, int32_t>> TextureQueries;
    // Constant buffers, storage buffers, textures and images draw on this one counter, so a buffer
    // created after a texture continues from it instead of starting at 1 again.
    int32_t NextBinding = 1;

private:
    SetBindingPair Take(int32_t count) {
        SetBindingPair pair(0, NextBinding);
        NextBinding += count;
        return pair;
    }
};

// Hand-made IR: blocks in index order, operations appended to them.
class IrBuilder {
public:
    using BasicBlock = IntermediateRepresentation::BasicBlock;
    using Instruction = IntermediateRepresentation::Instruction;
    using IoVariable = IntermediateRepresentation::IoVariable;
    using Operand = IntermediateRepresentation::Operand;
    using OperandHelper = IntermediateRepresentation::OperandHelper;
    using Operation = IntermediateRepresentation::Operation;
    using PhiNode = IntermediateRepresentation::PhiNode;
    using StorageKind = IntermediateRepresentation::StorageKind;

    // Only a reference is kept, so the arena must outlive the builder and the IR made with it.
    explicit IrBuilder(Common::Arena& arena) : arena_(arena) {}

    Common::Arena& Arena() const { return arena_; }
    std::vector<BasicBlock*> Blocks;

    BasicBlock* AddBlock() {
        BasicBlock* block = BasicBlock::New(arena_);
        // The size is read before the push, so the first block gets 0 and Index equals the
        // position in Blocks. No links are set here; a test that needs control flow calls SetNext
        // and SetBranch itself.
        block->Index = static_cast<int32_t>(Blocks.size());
        Blocks.push_back(block);
        return block;
    }

    // The local has no writer until an operation is made with it as destination, so a phi can name
    // it ahead of that.
    Operand* Local() { return OperandHelper::LocalVariable(arena_); }
    Operand* Const(int32_t value) { return OperandHelper::Constant(arena_, value); }
    // The bits are kept and only the type changes: 0xffffffff becomes -1.
    Operand* ConstU(uint32_t value) { return Const(static_cast<int32_t>(value)); }
    Operand* ConstF(float value) { return OperandHelper::ConstantFloat(arena_, value); }
    Operand* Cbuf(int32_t slot, int32_t word) { return OperandHelper::ConstantBuffer(arena_, slot, word); }
    Operand* Label() { return OperandHelper::Label(arena_); }
    Operand* Undef() { return OperandHelper::Undefined(arena_); }
    Operand* Arg(int32_t index) { return OperandHelper::Argument(arena_, index); }

    // Appends inst writing a new local; returns the local.
    Operand* Emit(BasicBlock* block, Instruction inst, std::initializer_list<Operand*> sources) {
        return EmitOp(block, inst, sources)->Dest();
    }
    // Appends inst writing a new local; returns the operation.
    Operation* EmitOp(BasicBlock* block, Instruction inst, std::initializer_list<Operand*> sources) {
        return Append(block, Operation::New(arena_, inst, Local(), sources));
    }
    // Appends inst without a destination.
    Operation* EmitVoid(BasicBlock* block, Instruction inst, std::initializer_list<Operand*> sources) {
        return Append(block, Operation::New(arena_, inst, nullptr, sources));
    }
    // The destination is the caller's, not a new local as in EmitOp, and kind tells apart loads
    // whose sources are otherwise the same.
    Operation* EmitMemory(BasicBlock* block, Instruction inst, StorageKind kind, Operand* dest,
                          std::initializer_list<Operand*> sources) {
        return Append(block, Operation::New(arena_, inst, kind, dest, sources));
    }
    Operand* LoadInput(BasicBlock* block, IoVariable variable, int32_t component) {
        Operand* dest = Local();
        EmitMemory(block, Instruction::Load, StorageKind::Input, dest,
                   {Const(static_cast<int32_t>(variable)), Const(component)});
        return dest;
    }
    Operation* Branch(BasicBlock* block, Instruction inst, Operand* label, std::initializer_list<Operand*> sources = {}) {
        // The label takes the destination slot. This adds the operation only; the block's edge
        // needs a separate SetBranch, and nothing may be appended afterwards if the branch is to
        // stay the last operation.
        return Append(block, Operation::New(arena_, inst, label, sources));
    }
    PhiNode* Phi(BasicBlock* block, std::initializer_list<std::pair<BasicBlock*, Operand*>> sources) {
        PhiNode* phi = PhiNode::New(arena_, Local());
        for (const auto& [from, operand] : sources) {
            phi->AddSource(from, operand);
        }
        // Phis go to the front so that they precede the block's other operations even when added
        // late. Two phis added to one block therefore end up in reverse order.
        block->Operations.AddFirst(phi);
        return phi;
    }
    // Public so that a test can append an operation it built itself, for instance one writing a
    // local that a phi already names.
    static Operation* Append(BasicBlock* block, Operation* operation) {
        block->Operations.AddLast(operation);
        return operation;
    }

    std::string Dump() const { return IntermediateRepresentation::IrPrinter::PrintBlocks(Blocks); }

    // Empty when every link is exact: each local source of a listed node
    // lists the node among its uses, each use of such a source reads it, and
    // each local destination names its node as assigning node.
    std::string LinkErrors() const {
        std::string errors;
        for (const BasicBlock* block : Blocks) {
            for (const IntermediateRepresentation::INode* node : block->Operations) {
                for (int32_t i = 0; i < node->SourcesCount(); ++i) {
                    const Operand* source = node->GetSource(i);
                    if (source == nullptr) {
                        errors += "null source in b" + std::to_string(block->Index) + "\n";
                        continue;
                    }
                    if (!source->IsLocal()) {
                        continue;
                    }
                    // The lookup takes a non-const pointer, hence the const_cast; the node itself
                    // is not changed.
                    if (!source->UseNodes.Contains(const_cast<IntermediateRepresentation::INode*>(node))) {
                        errors += "missing use in b" + std::to_string(block->Index) + "\n";
                    }
                    // This is the other direction: each recorded use must read the operand and
                    // still be in a list. The check runs for each slot that reads the operand, so
                    // one bad use can give several lines.
                    for (const IntermediateRepresentation::INode* use : source->UseNodes) {
                        if (!Reads(use, source)) {
                            errors += "stale use in b" + std::to_string(block->Index) + "\n";
                        }
                        if (use->List() == nullptr) {
                            errors += "use by an unlinked node in b" + std::to_string(block->Index) + "\n";
                        }
                    }
                }
                for (int32_t i = 0; i < node->DestsCount(); ++i) {
                    const Operand* dest = node->GetDest(i);
                    // A missing destination is allowed, and the label in a branch's destination
                    // slot is not a local, so both are passed over.
                    if (dest != nullptr && dest->IsLocal() && dest->AssigningNode != node) {
                        errors += "wrong assigning node in b" + std::to_string(block->Index) + "\n";
                    }
                }
            }
        }
        return errors;
    }

private:
    // Compares pointers, not values, so a separate operand of equal value does not count.
    // LinkErrors passes only locals, where identity is what matters.
    static bool Reads(const IntermediateRepresentation::INode* node, const Operand* operand) {
        for (int32_t i = 0; i < node->SourcesCount(); ++i) {
            if (node->GetSource(i) == operand) {
                return true;
            }
        }
        return false;
    }

    Common::Arena& arena_;
};

// The translation records a pass context names, with the blocks of ir_ (or
// of another builder) as the function.
class PassContextTest : public ::testing::Test {
protected:
    Translation::TransformContext Context(ShaderStage stage, TargetLanguage language = TargetLanguage::Spirv,
                                          const std::vector<IntermediateRepresentation::BasicBlock*>* blocks = nullptr,
                                          TargetApi api = TargetApi::Vulkan) {
        // A null blocks stands for the fixture's own builder. The stage argument reaches the
        // context alone; resources_ and helpers_ are constructed for Compute whatever is passed.
        return Translation::TransformContext{helpers_, blocks != nullptr ? *blocks : ir_.Blocks,
                                             definitions_, resources_, accessor_, features_, api, language, stage,
                                             arena_};
    }

    Common::Arena arena_;
    PassTestAccessor accessor_;
    Translation::ResourceManager resources_{arena_, ShaderStage::Compute, accessor_,
                                            Translation::ResourceReservations(false, false)};
    Translation::ShaderDefinitions definitions_{1, 1, 1};
    FeatureFlags features_ = FeatureFlags::None;
    // Only the helpers the passes generate; the function under test is ir_.
    std::vector<IntermediateRepresentation::Function*> functions_;
    // Built from arena_ and functions_, so both must be declared above it, just as resources_
    // needs arena_ and accessor_ before it.
    Translation::HelperFunctionManager helpers_{arena_, functions_, ShaderStage::Compute};
    IrBuilder ir_{arena_};
};

} // namespace Tarnvale::Graphics::Shader::Testing
