#pragma once
// SweepSchedule: which blocks the optimiser's fixed-point loop must look at
// again, so that a sweep skips the blocks where nothing can change.
//
// Skipping must not change the result. A sweep still walks blocks in index
// order and walks every block it enters in full, so the nodes it handles are
// handled in the same order as by a sweep over every block; it only leaves
// out blocks where handling each node again would change nothing. Handling a
// node reads its own instruction and operands and whether its destinations
// have uses; the half-pack and derivative idioms also read what those uses
// are, the xor-swap idiom and the compare-not-equal test read the operations
// that write their sources, and the xor-swap idiom asks for a source with
// exactly two uses. So whoever changes a node flags its block, the blocks of
// writers whose destination lost its last use, and of those readers and
// writers among the idioms that look at what changed. Removing a node also
// flags the redundant-branch test of its block (when it was the last node)
// and of the blocks that fall through into it past empty blocks (when it was
// the first).
//
// A flag for a block the sweep has not reached yet is served in the same
// sweep; a flag for the block being walked or one behind it waits for the
// next sweep, exactly when a sweep over every block would see the change.
//
// The schedule also keeps, from the first sweep over everything, the nodes
// that the passes between the two runs of the loop look for, so that those
// passes need not walk every block either.

#include <cstdint>
#include <span>
#include <vector>

#include "Tarnvale.Common/FlatHashMap.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/NodeList.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

class SweepSchedule {
public:
    using BasicBlock = IntermediateRepresentation::BasicBlock;
    using INode = IntermediateRepresentation::INode;
    using Operand = IntermediateRepresentation::Operand;
    using Operation = IntermediateRepresentation::Operation;

    // What a block needs: its nodes handled, or only its redundant-branch
    // test (entering a block for its nodes always runs the test as well).
    static constexpr uint8_t Nodes = 1;
    static constexpr uint8_t Branch = 2;

    // One node found by the first full sweep, with its block's index.
    struct Found {
        int32_t Block;
        INode* Node;
    };

    // Nodes of the first full sweep that the passes between the runs of the
    // loop act on, in program order, and what the second run must look at
    // again.
    struct Census {
        // Accesses to global, shared or local memory.
        std::vector<Found> MemoryAccesses;
        // Per block: holds a bindless texture operation.
        std::vector<uint8_t> HasBindless;
        // Per block: holds a single-precision multiply.
        std::vector<uint8_t> HasFloatMultiply;
        // Constant-buffer loads at constant positions that did not fold (in
        // any sweep); they fold once the resource manager knows their buffer.
        std::vector<INode*> UnfoldedConstantBufferLoads;
    };

    explicit SweepSchedule(std::span<BasicBlock* const> blocks);

    std::span<BasicBlock* const> Blocks() const noexcept { return blocks_; }

    // Flags every block for its nodes and its branch test.
    void MarkAll();

    // Starts a sweep: the flags gathered since the last one become its work.
    void BeginSweep();
    // Enters block index (in increasing order within a sweep) and returns its
    // flags, clearing them; 0 when the sweep skips it.
    uint8_t Enter(std::size_t index);

    // The walk of the entered block reached this node.
    void Handling(const INode* node);
    // The branch test of the entered block is about to run: its nodes are
    // all handled, and flags for it from now on wait for the next sweep.
    void BranchTested() noexcept {
        branchPending_ = false;
        nodesPending_ = false;
        lastRemoval_ = nullptr;
    }
    void EndSweep() noexcept {
        sweeping_ = false;
        lastRemoval_ = nullptr;
    }

    // The node's block must have its nodes handled again (unless the walk
    // of that block is still to reach the node).
    void MarkNode(const INode* node);
    // The node was rewritten or made, in any way: its block, and the blocks
    // of the nodes whose handling looks at it (readers of its destinations
    // that look at their writers, writers of its sources that look at their
    // uses, xor readers of sources that now have two uses).
    void MarkAround(const INode* node);
    // One source of the node was replaced.
    void MarkSourceChanged(const INode* use);
    // Constant folding or simplification turned the operation, which was
    // oldInst reading `before`, into another.
    void MarkRewritten(const Operation* operation, IntermediateRepresentation::Instruction oldInst,
                       std::span<Operand* const> before);
    // Each operand stopped being read by a node: its writer may be dead, and
    // its use count moved.
    void MarkLost(std::span<Operand* const> sources);
    // The writer of a local that has no uses left.
    void MarkDeadWriter(const Operand* operand);
    // The xors reading a local whose use count changed, when it is two.
    void MarkSwapReaders(const Operand* operand);
    // A node left the block, which changes its branch test when the node was
    // the last, and its fall-through predecessors' when it was the first.
    void MarkRemoval(const BasicBlock* block, bool first = true, bool last = true);

    // The index of the block holding the node, or -1 when it is in none of
    // the schedule's blocks.
    int32_t BlockOf(const INode* node) const;

    Census& Notes() noexcept { return census_; }
    // Whether the census is being taken (during the first sweep over every
    // block).
    bool TakingCensus() const noexcept { return takingCensus_; }
    void StartCensus();
    void EndCensus() noexcept { takingCensus_ = false; }

private:
    // Beyond this many handled nodes of one block, a node not found among
    // them counts as handled.
    static constexpr std::size_t MaxHandled = 64;

    void Mark(int32_t index, uint8_t flags);
    void MarkNodeInBlock(const INode* node, int32_t index);
    void MarkUseWriter(const Operand* operand);
    // The readers of the node's destinations that look at their writers.
    void MarkWriterReaders(const INode* node);

    std::span<BasicBlock* const> blocks_;
    Common::FlatHashMap<const IntermediateRepresentation::NodeList*, int32_t> indexOf_;
    // Flags for the running sweep (blocks ahead of the cursor) and for the
    // next one.
    std::vector<uint8_t> now_;
    std::vector<uint8_t> next_;
    int64_t current_ = -1;
    bool sweeping_ = false;
    bool branchPending_ = false;
    bool nodesPending_ = false;
    // The walk of the entered block: the node being handled, and those
    // handled before it.
    const INode* walking_ = nullptr;
    std::vector<const INode*> handled_;
    // The block whose removal flags were set last, while still valid.
    const BasicBlock* lastRemoval_ = nullptr;
    bool takingCensus_ = false;
    Census census_;
};

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
