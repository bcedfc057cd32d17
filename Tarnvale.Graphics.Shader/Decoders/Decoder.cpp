/*
 * Turns shader code into functions made of linked basic blocks, starting at address 0 and
 * following calls, branches and push targets. Decode takes functions from one queue and, for each,
 * blocks from another; a queued block either splits the filled block that covers it or is filled
 * by FillBlock up to the next filled block. Once the block queue is empty, push records are
 * propagated and jump tables searched, and the cycle repeats while that search asks for it. The
 * sorted list must stay ordered and free of overlaps, since block lookups are binary searches.
 * Feature flags and attribute uses gather in one Context for all functions.
 */
#include "Tarnvale.Graphics.Shader/Decoders/Decoder.h"

#include <cstdio>
#include <limits>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/DecodedFunction.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstTable.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/Translation/AttributeUsage.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Tarnvale::Graphics::Shader::Decoders {

namespace {

constexpr uint64_t NoLimit = std::numeric_limits<uint64_t>::max();
constexpr uint64_t WordSize = 8;
// Words at byte offsets that are multiples of this are scheduling words.
constexpr uint64_t SchedulingGroupSize = 32;

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// The blocks and queues of the function being decoded.
class FunctionDecoder {
public:
    FunctionDecoder(Common::Arena& arena, DecodedFunction& function) : arena_(arena), function_(function) {}

    // One block per address: a new one is queued once, still unfilled, so callers can link to it
    // before its ops are known. Arena storage keeps the pointer valid while the map and queue
    // grow.
    Block* GetBlock(uint64_t address) {
        auto found = blocks_.find(address);
        if (found != blocks_.end()) {
            return found->second;
        }
        Block* block = arena_.New<Block>(arena_, address);
        blocks_.emplace(address, block);
        queue_.push_back(block);
        return block;
    }

    Block* NextQueued() {
        if (queueHead_ == queue_.size()) {
            return nullptr;
        }
        return queue_[queueHead_++];
    }

    DecodedFunction& Function() const noexcept { return function_; }
    const Decoder::BlockMap& Blocks() const noexcept { return blocks_; }
    std::vector<Block*>& Sorted() noexcept { return sorted_; }

private:
    Common::Arena& arena_;
    DecodedFunction& function_;
    Decoder::BlockMap blocks_;
    std::vector<Block*> queue_;
    std::size_t queueHead_ = 0;
    // Filled blocks, by start address.
    std::vector<Block*> sorted_;
};

void AddEdge(Block& from, Block& to) {
    from.Successors.push_back(&to);
    to.Predecessors.push_back(&from);
}

} // namespace

void Decoder::ThrowTargetOutsideCode(uint64_t instructionAddress) {
    throw Common::ArgumentOutOfRangeException("A target of the instruction at " + Hex(instructionAddress) +
                                              " lies outside the code.");
}

// The predicate must be 7 and not inverted. Bra and Exit must also have condition code 15, as
// either field alone can make them conditional.
bool Decoder::IsUnconditional(const InstOp& op) noexcept {
    const InstWord word(op.Word);
    if ((op.Name == InstName::Bra || op.Name == InstName::Exit) && word.ConditionCode() != 15) {
        return false;
    }
    return word.Pred() == 7 && !word.PredInv();
}

bool Decoder::IsUnconditionalBranch(const InstOp& op) noexcept {
    return op.Name != InstName::Cal && IsUnconditional(op) && HasFlag(op.Props, InstProps::Bra);
}

bool Decoder::IsPopBranch(InstName name) noexcept {
    return name == InstName::Brk || name == InstName::Cont || name == InstName::Sync;
}

uint64_t Decoder::GetTargetAddress(const InstOp& op) {
    // The offset is a signed 24-bit byte count from the word after the op. For an op at 0x40, next
    // is 0x48: field 0x10 gives 0x58, and field 0xFFFFF0 is a distance of 0x10 backwards, giving
    // 0x38.
    const uint64_t field = (op.Word >> 20) & 0xFFFFFF;
    if (op.Address > NoLimit - WordSize) {
        ThrowTargetOutsideCode(op.Address);
    }
    const uint64_t next = op.Address + WordSize;
    if ((field & 0x800000) != 0) {
        const uint64_t distance = 0x1000000 - field; // the magnitude of the negative offset
        if (distance > next) {
            ThrowTargetOutsideCode(op.Address);
        }
        return next - distance;
    }
    if (field > NoLimit - next) {
        ThrowTargetOutsideCode(op.Address);
    }
    return next + field;
}

// Blocks must be sorted and not overlap; each covers its start but not its end. On a miss, index
// is the block probed last, a neighbour of the gap: with blocks 8 to 32 and 64 to 96, address 48
// gives index 1. For no blocks index is 0, so a caller must check for an empty list before using
// it.
bool Decoder::BinarySearch(std::span<Block* const> blocks, uint64_t address, std::size_t& index) noexcept {
    // Signed bounds: hi drops to -1 below the first block.
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(blocks.size()) - 1;
    index = 0;
    while (lo <= hi) {
        const std::ptrdiff_t mid = lo + (hi - lo) / 2;
        index = static_cast<std::size_t>(mid);
        const Block& block = *blocks[index];
        if (address < block.StartAddress) {
            hi = mid - 1;
        } else if (address < block.EndAddress) {
            return true;
        } else {
            lo = mid + 1;
        }
    }
    return false;
}

// Addresses here count from the start of the code; startAddress is added just when FillBlock
// fetches words.
DecodedProgram Decoder::Decode(Common::Arena& arena, Translation::ShaderDefinitions& definitions,
                               IGpuAccessor& gpuAccessor, uint64_t startAddress) {
    auto* attributeUsage = arena.New<Translation::AttributeUsage>(arena, gpuAccessor);
    Context context{arena, *attributeUsage, gpuAccessor};

    auto* functions = arena.New<FunctionMap>(arena);
    std::vector<DecodedFunction*> functionQueue;
    std::size_t functionQueueHead = 0;
    // Known functions are returned without being queued again, so recursion ends and each function
    // is decoded once.
    auto enqueueFunction = [&](uint64_t address) {
        if (DecodedFunction* const* known = functions->TryGet(address)) {
            return *known;
        }
        auto* function = arena.New<DecodedFunction>(arena, address);
        functions->Add(address, function);
        functionQueue.push_back(function);
        return function;
    };

    DecodedFunction* entryFunction = enqueueFunction(0);

    // Goes by index because callees found in the body grow the vector. The function itself lives
    // in the arena, so the reference survives that growth.
    while (functionQueueHead < functionQueue.size()) {
        DecodedFunction& function = *functionQueue[functionQueueHead++];
        FunctionDecoder state(arena, function);
        const GetBlockFunction getBlock = [&state](uint64_t address) { return state.GetBlock(address); };
        std::vector<Block*>& sorted = state.Sorted();

        state.GetBlock(function.Address);

        while (true) {
            while (Block* block = state.NextQueued()) {
                std::size_t index;
                // A start inside a filled block is a target met after that block was filled. Split
                // hands over the ops and edges already found, so the new block skips the filling
                // below.
                if (BinarySearch(sorted, block->StartAddress, index)) {
                    Block& containing = *sorted[index];
                    if (containing.StartAddress == block->StartAddress) {
                        throw Common::InvalidOperationException("Found duplicate block address on the list.");
                    }
                    containing.Split(*block);
                    sorted.insert(sorted.begin() + static_cast<std::ptrdiff_t>(index) + 1, block);
                    continue;
                }

                // The nearest filled block above caps the fill, so that no op lands in two blocks.
                // The last probe is a neighbour of the gap: if it lies below, the next entry is
                // the cap; if above, it is the cap itself.
                uint64_t limit = NoLimit;
                if (!sorted.empty()) {
                    const Block& probed = *sorted[index];
                    if (probed.StartAddress < block->StartAddress) {
                        if (index + 1 < sorted.size()) {
                            limit = sorted[index + 1]->StartAddress;
                        }
                    } else if (probed.StartAddress > block->StartAddress) {
                        limit = probed.StartAddress;
                    }
                }

                FillBlock(definitions, context, *block, limit, startAddress);

                if (!block->Ops.empty()) {
                    // A push moves no control, so its target gets a block but no edge here.
                    for (PushOpInfo* push : block->PushOps) {
                        state.GetBlock(GetTargetAddress(push->Op));
                    }
                    const InstOp& last = block->Ops.back();
                    if (last.Name == InstName::Cal) {
                        DecodedFunction* callee = enqueueFunction(GetTargetAddress(last));
                        callee->Callers.Add(&function);
                    } else if (last.Name == InstName::Bra) {
                        Block* target = state.GetBlock(GetTargetAddress(last));
                        AddEdge(*block, *target);
                    }
                    // Conditional branches, calls and fills stopped by the cap all run on. A block
                    // filled from 40 up to a known block at 64 ends at 64, so GetBlock returns
                    // that block instead of queueing a new one.
                    if (!IsUnconditionalBranch(last)) {
                        Block* next = state.GetBlock(block->EndAddress);
                        // The branch edge was added above, so the fall-through goes in at the
                        // front to keep its place as first successor.
                        block->Successors.insert(block->Successors.begin(), next);
                        next->Predecessors.push_back(block);
                    }
                }

                std::size_t position = 0;
                if (!sorted.empty()) {
                    position = sorted[index]->StartAddress < block->StartAddress ? index + 1 : index;
                }
                sorted.insert(sorted.begin() + static_cast<std::ptrdiff_t>(position), block);
            }

            // Starts once the queue is empty, so the blocks found so far all have their ops. Each
            // pass visits all pushes again, as blocks found through jump tables can add paths.
            for (Block* block : sorted) {
                for (std::size_t k = 0; k < block->PushOps.size(); k++) {
                    PropagatePushOp(context, state.Blocks(), *block, k);
                }
            }
            // False ends this function. True goes back to the queue, where getBlock puts any new
            // jump-table targets.
            if (!FindBrxTargets(context, sorted, getBlock)) {
                break;
            }
        }

        // The sorted vector dies with state and the function keeps just a span, so the list is
        // copied into the arena.
        function.SetBlocks(arena.NewArrayCopy<Block*>(std::span<Block* const>(sorted)));
    }

    DecodedProgram program;
    program.EntryFunction = entryFunction;
    program.FunctionsByAddress = functions;
    program.FunctionsById = arena.New<Common::ArenaVector<DecodedFunction*>>(
        Common::ArenaAllocator<DecodedFunction*>(arena));
    program.AttributeUsage = attributeUsage;
    program.UsedFeatures = context.UsedFeatures;
    program.ClipDistanceMask = context.ClipDistanceMask;
    program.ConstantBuffer1Size = context.ConstantBuffer1Size;
    return program;
}

// Decodes from the block's start through the first op with the Bra property, or until no whole
// word fits under limit. Such an op is therefore the last of its block, which is why Decode looks
// for calls and branches there alone. From 40 with limit 72, and no branch, it takes the ops at
// 40, 48 and 56, skips word 64 and sets EndAddress to 72.
void Decoder::FillBlock(Translation::ShaderDefinitions& definitions, Context& context, Block& block, uint64_t limit,
                        uint64_t startAddress) {
    uint64_t address = block.StartAddress;
    // The words of the last fetch, starting at code offset wordsStart.
    std::span<const uint64_t> words;
    uint64_t wordsStart = 0;
    bool fetched = false;
    std::vector<InstOp>& ops = context.BlockOps;
    ops.clear();

    // address + 7 < limit, without overflow: a whole word fits below the limit.
    while (address < limit && limit - address >= WordSize) {
        if (address % SchedulingGroupSize == 0) {
            address += WordSize;
            continue;
        }

        // A fetch may return more than the one word asked for, and the rest is used before
        // fetching again. Skipped scheduling words count in the index: after a fetch at 24,
        // address 40 is index 2.
        uint64_t wordIndex = fetched ? (address - wordsStart) / WordSize : 0;
        if (!fetched || wordIndex >= words.size()) {
            if (address > NoLimit - startAddress) {
                throw Common::ArgumentOutOfRangeException("Code address " + Hex(address) + " after " +
                                                          Hex(startAddress) + " lies outside the code.");
            }
            words = context.GpuAccessor.GetCode(startAddress + address, static_cast<int32_t>(WordSize));
            wordsStart = address;
            wordIndex = 0;
            fetched = true;
            if (words.empty()) {
                Common::ThrowIndexOutOfRange();
            }
        }

        const InstOp op = InstTable::GetOp(address, words[static_cast<std::size_t>(wordIndex)]);

        if (HasFlag(op.Props, InstProps::TexB)) {
            context.UsedFeatures |= FeatureFlags::Bindless;
        }

        switch (op.Name) {
        case InstName::Ald:
        case InstName::Ast:
        case InstName::Ipa:
            SetUserAttributeUses(definitions, context, op.Name, op.Word);
            break;
        case InstName::Atom:
        case InstName::AtomCas:
        case InstName::Red:
        case InstName::Stg:
        case InstName::SuatomB:
        case InstName::Suatom:
        case InstName::SuatomB2:
        case InstName::SuatomCasB:
        case InstName::SuatomCas:
        case InstName::SuredB:
        case InstName::Sured:
        case InstName::SustDB:
        case InstName::SustD:
        case InstName::SustB:
        case InstName::Sust:
            context.UsedFeatures |= FeatureFlags::Store;
            break;
        case InstName::Atoms:
        case InstName::AtomsCas:
        case InstName::Lds:
        case InstName::Sts:
            context.UsedFeatures |= FeatureFlags::SharedMemory;
            break;
        case InstName::Ldl:
        case InstName::Stl:
            context.UsedFeatures |= FeatureFlags::LocalMemory;
            break;
        case InstName::Pbk:
        case InstName::Pcnt:
        case InstName::Ssy:
            // Appended in address order, which Split relies on to find the first record to move.
            block.PushOps.push_back(context.Arena.New<PushOpInfo>(context.Arena, op));
            break;
        case InstName::Shfl:
            context.UsedFeatures |= FeatureFlags::Shuffle;
            break;
        default:
            break;
        }

        ops.push_back(op);
        address += WordSize;

        if (HasFlag(op.Props, InstProps::Bra)) {
            break;
        }
    }

    block.Ops.reserve(block.Ops.size() + ops.size());
    block.Ops.insert(block.Ops.end(), ops.begin(), ops.end());
    block.EndAddress = address;
}

void Decoder::SetUserAttributeUses(Translation::ShaderDefinitions& definitions, Context& context, InstName name,
                                   uint64_t word) {
    const InstWord fields(word);
    int32_t count;
    int32_t offset;
    bool perPatch;
    bool output;
    bool indexed;
    if (name == InstName::Ipa) {
        count = 1;
        offset = static_cast<int32_t>(fields.Bits<28, 10>());
        perPatch = false;
        output = false;
        indexed = fields.Bit<38>();
    } else {
        count = static_cast<int32_t>(fields.Bits<47, 2>()) + 1;
        offset = static_cast<int32_t>(fields.Bits<20, 11>());
        perPatch = fields.Bit<31>();
        output = name == InstName::Ast || fields.Bit<32>();
        indexed = offset == 0 && !perPatch && fields.SrcA() != 255;
    }

    Translation::AttributeUsage& usage = context.AttributeUsage;
    // An indexed access can reach any user attribute, so all are marked, and the per-element work,
    // features included, is skipped.
    if (indexed) {
        if (output) {
            usage.SetAllOutputUserAttributes();
            definitions.OutputsIndexed = true;
        } else {
            usage.SetAllInputUserAttributes();
            definitions.InputsIndexed = true;
        }
        return;
    }

    const ShaderStage stage = definitions.Stage;
    for (int32_t i = 0; i < count; i++) {
        const int32_t element = offset + 4 * i;
        const bool aligned = element % 4 == 0;

        // User attributes take 16 bytes each, so this range holds 32, one per bit of the output
        // mask. Element 0x94 is 0x14 past the base: attribute 1, component 1. Outputs are recorded
        // by attribute, inputs by component too.
        if (!perPatch && element >= 0x80 && element <= 0x27F) {
            const int32_t userOffset = element - 0x80;
            if (output) {
                usage.UsedOutputAttributes |= 1u << (userOffset / 16);
            } else {
                usage.SetInputUserAttribute(userOffset / 16, (userOffset / 4) & 3);
            }
        } else if (perPatch && element >= 0x18 && element <= 0x1FF) {
            // Per-patch attributes are counted from 0x18, so element 0x2C gives 0x14 / 16 = 1, and
            // the highest index is 30.
            const int32_t index = (element - 0x18) / 16;
            if (output) {
                usage.UsedOutputAttributesPerPatch.Add(index);
            } else {
                usage.UsedInputAttributesPerPatch.Add(index);
            }
        }

        // The single offsets tested below are multiples of 4 already, so alignment changes the
        // result just for the clip-distance range.
        if (!output) {
            if (aligned && (element == 0x70 || element == 0x74) && stage == ShaderStage::Fragment) {
                context.UsedFeatures |= FeatureFlags::FragCoordXY;
            } else if ((element >= 0x280 && element <= 0x2BF) || (aligned && element == 0x2E8) ||
                       (element >= 0x300 && element <= 0x39F)) {
                context.UsedFeatures |= FeatureFlags::FixedFuncAttr;
            } else if (aligned && element == 0x2F8 && stage == ShaderStage::Vertex) {
                context.UsedFeatures |= FeatureFlags::InstanceId;
            }
        } else if (aligned) {
            if (element == 0x64 && stage != ShaderStage::Compute && stage != ShaderStage::Fragment) {
                context.UsedFeatures |= FeatureFlags::RtLayer;
            } else if (element == 0x68 && stage != ShaderStage::Fragment) {
                context.UsedFeatures |= FeatureFlags::ViewportIndex;
            } else if (element == 0x3A0 && stage != ShaderStage::Fragment) {
                context.UsedFeatures |= FeatureFlags::ViewportMask;
            } else if (element >= 0x2C0 && element <= 0x2DC &&
                       (stage == ShaderStage::Vertex || stage == ShaderStage::TessellationControl ||
                        stage == ShaderStage::TessellationEvaluation || stage == ShaderStage::Geometry)) {
                // The range holds eight aligned elements, for bits 0 to 7; element 0x2C8 sets bit
                // 2.
                context.ClipDistanceMask = static_cast<uint8_t>(context.ClipDistanceMask | (1u << ((element - 0x2C0) / 4)));
            }
        }
    }
}

} // namespace Tarnvale::Graphics::Shader::Decoders
