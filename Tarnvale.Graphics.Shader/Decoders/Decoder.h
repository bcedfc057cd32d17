#pragma once
// The Maxwell decoder: turns the code of one shader into functions and basic
// blocks.
//
// Functions are found from CAL targets and decoded one after the other in the
// order first met; each has blocks of its own, found by following branches,
// fall-through and the targets of the synchronisation pushes. Scheduling words
// (every word at a byte offset that is a multiple of 32) are skipped. Once a
// function has no block left to fill, the pushes (SSY, PBK, PCNT) are tied to
// the pops (SYNC, BRK, CONT) that return to them, and indirect branches (BRX)
// get their jump-table targets; new targets send the decoder back to filling.
//
// Decoding any sequence of words terminates: every block is created once per
// function and filled once, and every BRX gets its targets at most once.
// Reading past the end of the code fails (the accessor's
// ArgumentOutOfRangeException, or IndexOutOfRangeException when the rest of
// the code holds no whole word), and so does a target whose address wraps
// around the 64-bit address space (ArgumentOutOfRangeException).
//
// Everything the decoder builds lives in the arena given to Decode.

#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/Decoders/Block.h"
#include "Tarnvale.Graphics.Shader/Decoders/DecodedProgram.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstOp.h"
#include "Tarnvale.Graphics.Shader/FeatureFlags.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
} // namespace Tarnvale::Graphics::Shader

namespace Tarnvale::Graphics::Shader::Translation {
class AttributeUsage;
class ShaderDefinitions;
} // namespace Tarnvale::Graphics::Shader::Translation

namespace Tarnvale::Graphics::Shader::Decoders {

class Decoder {
public:
    Decoder() = delete;

    // The state of one Decode call.
    struct Context {
        Common::Arena& Arena;
        Translation::AttributeUsage& AttributeUsage;
        IGpuAccessor& GpuAccessor;
        FeatureFlags UsedFeatures = FeatureFlags::None;
        // Bytes of constant buffer 1 read by jump tables: highest offset + 4.
        int32_t ConstantBuffer1Size = 0;
        // Bit i: clip distance i is written.
        uint8_t ClipDistanceMask = 0;
        // The block being filled collects its instructions here first, so
        // that its list in the arena is made once at its final size instead
        // of leaving every outgrown copy behind in the arena.
        std::vector<InstOp> BlockOps{};
    };

    // Block start address -> block, for every block of the function being
    // decoded, filled or not. Looked up only, never iterated.
    using BlockMap = std::unordered_map<uint64_t, Block*>;
    // The function's block for an address, created (and queued for filling)
    // when there is none yet.
    using GetBlockFunction = std::function<Block*(uint64_t address)>;

    // Decodes the code that starts at startAddress in the accessor's code.
    // Addresses in the result count from startAddress. The definitions give
    // the stage and receive the two attribute-indexing flags.
    static DecodedProgram Decode(Common::Arena& arena, Translation::ShaderDefinitions& definitions,
                                 IGpuAccessor& gpuAccessor, uint64_t startAddress);

    // Runs whatever the guard and the condition code: BRA and EXIT with a
    // condition code other than 15 (always) are conditional; everything else
    // is unconditional when its guard is PT, not negated.
    static bool IsUnconditional(const InstOp& op) noexcept;

    // An unconditional instruction that ends its block: control never falls
    // through to the next word. A call is not one: it returns to the word
    // after it, so that code is decoded and reached by fall-through.
    static bool IsUnconditionalBranch(const InstOp& op) noexcept;

    // The pops of the synchronisation stack: BRK, CONT and SYNC.
    static bool IsPopBranch(InstName name) noexcept;

    // The target of a branch, call or push (InstOp::GetAbsoluteAddress) as a
    // code offset. A target that wraps below the start of the code or past
    // the end of the address space lies outside the code and raises
    // ArgumentOutOfRangeException.
    static uint64_t GetTargetAddress(const InstOp& op);

    // --- Blocks of one function ---------------------------------------------

    // Searches the address-sorted filled blocks for one whose range holds the
    // address. Either way index is the position probed last (0 for none).
    static bool BinarySearch(std::span<Block* const> blocks, uint64_t address, std::size_t& index) noexcept;

    // Fills the block with the instructions from its start up to the limit
    // or up to and including the first instruction that ends a block, and
    // records the features and user attributes they use.
    static void FillBlock(Translation::ShaderDefinitions& definitions, Context& context, Block& block,
                          uint64_t limit, uint64_t startAddress);

    // Records the user attributes, features and clip distances of an ALD,
    // AST or IPA.
    static void SetUserAttributeUses(Translation::ShaderDefinitions& definitions, Context& context, InstName name,
                                     uint64_t word);

    // --- Indirect branches --------------------------------------------------

    // A position in a block's op list.
    struct BlockLocation {
        Decoders::Block* Block = nullptr;
        int32_t Index = 0;

        // The op at the index has that name and an immediate B operand.
        bool IsImmInst(InstName name) const noexcept;
    };

    // Gives every BRX of the sorted blocks that has no jump-table targets yet
    // the targets of its table, when the code that computes its register is
    // the switch pattern. True when at least one BRX got targets.
    static bool FindBrxTargets(Context& context, std::span<Block* const> blocks, const GetBlockFunction& getBlock);

    // The byte offset of the jump table in constant buffer 1 and its entry
    // count, or (0, 0) when the BRX register does not come from the pattern
    // IMNMX.U32 (bounds) -> SHL by 2 -> LDC c[0x1][reg + offset].
    static std::pair<int32_t, int32_t> FindBrxTargetRange(Block& block, int32_t brxRegister);

    // Visited blocks of the backward walks; looked up only, never iterated.
    using VisitedBlocks = std::unordered_set<Block*>;

    // The nearest op before start, walking the predecessors breadth-first,
    // that writes the register; a location without a block when there is
    // none. Blocks in visited are not entered again.
    static BlockLocation FindFirstRegWrite(VisitedBlocks& visited, BlockLocation start, int32_t reg);

    static bool WritesToRegister(const InstOp& op, int32_t reg) noexcept;

    // --- Synchronisation stack ----------------------------------------------

    enum class MergeType : uint8_t {
        Brk = 0,
        Cont = 1,
        Sync = 2,
    };

    static MergeType GetMergeTypeFromPush(InstName name) noexcept;
    static MergeType GetMergeTypeFromPop(InstName name) noexcept;

    // One item of the walk's work stack: a block to visit, or a change of the
    // modelled branch stack to apply when the walk comes back.
    struct PathBlockState {
        enum class StateKind : int32_t {
            Visit = 0,
            // Pop entries until the stack is back at SavedValue entries.
            RestoreStackSize = 1,
            // Push the entry (SavedValue, SavedMergeType) back.
            PushEntry = 2,
        };

        Decoders::Block* Block = nullptr;
        StateKind Kind = StateKind::Visit;
        uint64_t SavedValue = 0;
        MergeType SavedMergeType = MergeType::Brk;

        void RestoreStackState(std::vector<std::pair<uint64_t, MergeType>>& branchStack) const;
    };

    // Finds the blocks whose final pop consumes push number pushOpIndex of
    // the block, and gives each a merge target, a consumer entry with a new
    // local variable and an edge to the push's target. Only what is new is
    // added, so running it again changes nothing.
    static void PropagatePushOp(Context& context, const BlockMap& blocks, Block& block, std::size_t pushOpIndex);

private:
    // A branch, call, push or jump-table target that wraps around the
    // address space.
    [[noreturn]] static void ThrowTargetOutsideCode(uint64_t instructionAddress);
};

} // namespace Tarnvale::Graphics::Shader::Decoders
