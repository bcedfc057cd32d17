#include "Tarnvale.Graphics.Shader/Translation/Ssa.h"

#include <array>
#include <bit>
#include <span>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/PhiNode.h"

namespace Tarnvale::Graphics::Shader::Translation {

using namespace IntermediateRepresentation;
using Decoders::Register;
using Decoders::RegisterType;

namespace {

constexpr int32_t PredicateBase = 255;
constexpr int32_t FlagBase = 262;
constexpr int32_t NoStop = -1;

// The number of set bits. Without the population-count instruction in the
// target (plain x86-64), std::popcount becomes a call into the compiler's
// support library; the bit-parallel sum here is a dozen inline operations.
constexpr uint32_t CountBits(uint64_t word) noexcept {
#if defined(__x86_64__) && !defined(__POPCNT__)
    word = word - ((word >> 1) & 0x5555555555555555ull);
    word = (word & 0x3333333333333333ull) + ((word >> 2) & 0x3333333333333333ull);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<uint32_t>((word * 0x0101010101010101ull) >> 56);
#else
    return static_cast<uint32_t>(std::popcount(word));
#endif
}
static_assert(CountBits(0) == 0 && CountBits(~0ull) == 64 && CountBits(0x8000000000000001ull) == 2 &&
              CountBits(0x00F0F0F0F0F0F0FFull) == 32);

// The definitions known inside the block being renamed, by register key.
class LocalDefMap {
public:
    Operand* Get(int32_t key) const { return definitions_[static_cast<size_t>(key)]; }

    void Add(int32_t key, Operand* operand) {
        if (definitions_[static_cast<size_t>(key)] == nullptr) {
            keys_.push_back(key);
        }
        definitions_[static_cast<size_t>(key)] = operand;
    }

    void Clear() {
        for (int32_t key : keys_) {
            definitions_[static_cast<size_t>(key)] = nullptr;
        }
        keys_.clear();
    }

    // Keys in order of first entry.
    const std::vector<int32_t>& Keys() const { return keys_; }

private:
    std::array<Operand*, Ssa::RegisterKeyCount> definitions_{};
    std::vector<int32_t> keys_;
};

// A set of register keys, one bit each.
class KeySet {
public:
    bool Has(int32_t key) const noexcept { return (Word(key) & Bit(key)) != 0; }

    // False when the key was in the set already.
    bool Add(int32_t key) noexcept {
        uint64_t& word = words_[static_cast<size_t>(key) / 64];
        const bool added = (word & Bit(key)) == 0;
        word |= Bit(key);
        return added;
    }

    KeySet& operator|=(const KeySet& other) noexcept {
        for (size_t i = 0; i < words_.size(); ++i) {
            words_[i] |= other.words_[i];
        }
        return *this;
    }

    static constexpr size_t WordCount = (Ssa::RegisterKeyCount + 63) / 64;

    // The word that holds a key.
    static size_t WordOf(int32_t key) noexcept { return static_cast<size_t>(key) / 64; }

    // The number of keys in word i.
    uint32_t CountInWord(size_t i) const noexcept {
        // Zero words are common: few programs use many registers beyond the
        // first 64.
        return words_[i] != 0 ? CountBits(words_[i]) : 0;
    }

    // The number of keys in the set below the key within the key's word;
    // with the counts of the words before it, the key's position when the
    // set is listed in ascending order.
    uint32_t RankInWord(int32_t key) const noexcept { return CountBits(Word(key) & (Bit(key) - 1)); }

    // Visits the keys in ascending order.
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (size_t i = 0; i < words_.size(); ++i) {
            for (uint64_t bits = words_[i]; bits != 0; bits &= bits - 1) {
                visit(static_cast<int32_t>(i * 64 + static_cast<size_t>(std::countr_zero(bits))));
            }
        }
    }

private:
    uint64_t Word(int32_t key) const noexcept { return words_[static_cast<size_t>(key) / 64]; }
    static uint64_t Bit(int32_t key) noexcept { return uint64_t{1} << (static_cast<uint32_t>(key) % 64); }

    std::array<uint64_t, (Ssa::RegisterKeyCount + 63) / 64> words_{};
};

class Renamer {
public:
    Renamer(Common::Arena& arena, std::span<BasicBlock* const> blocks)
        : arena_(arena),
          blocks_(blocks),
          keys_(blocks.size()),
          blockOfSlot_(blocks.size(), nullptr),
          lastPhis_(blocks.size()) {
        slotAt_.reserve(blocks.size());
        for (BasicBlock* block : blocks) {
            slotAt_.push_back(static_cast<uint32_t>(Slot(block)));
            blockOfSlot_[slotAt_.back()] = block;
        }
    }

    void Run() {
        RenameLocally();
        FindStops();
        RenameGlobally();
    }

private:
    // Where a lookup of a register's value at the end of a block stopped: at
    // a definition, at a block marked for a phi that does not exist yet, or
    // at nothing (Block null).
    struct Found {
        BasicBlock* Block;
        Operand* Definition;
        bool NeedsPhi;
    };

    // The register keys of one block: those marked for a phi, those where
    // lookups stop (the block defines the register at its end or is marked
    // for it), and those that the second pass may look up from the block.
    struct BlockKeys {
        KeySet Marks;
        KeySet Stops;
        KeySet Asked;
    };

    // A block's stop for one register; Definition stays null for a mark
    // until the phi exists. Stops lie by block slot, then key.
    struct Stop {
        BasicBlock* Block;
        Operand* Definition;
        // While the dominator tree is walked: the stop of the same register
        // that this one hides.
        int32_t Outer;
    };

    // A read that no earlier write of its block reaches.
    struct ExposedRead {
        Operation* Reader;
        int32_t Source;
        int32_t Key;
    };

    // A definition live at the end of a block, until its stop exists.
    struct EndDefinition {
        uint32_t Slot;
        int32_t Key;
        Operand* Definition;
    };

    // The last phi at the start of a block, once looked for: CreatePhi
    // places each new phi after it, and a block can gain many.
    struct LastPhi {
        const BasicBlock* Block = nullptr;
        INode* Node = nullptr;
    };

    // A phi being completed by InsertPhi, waiting on a nested one when
    // Pending.
    struct PhiFrame {
        BasicBlock* Block;
        PhiNode* Phi;
        size_t Predecessor;
        bool Pending;
        BasicBlock* PendingBlock;
        Operand* PendingDefinition;
    };

    size_t Slot(const BasicBlock* block) const {
        if (block->Index < 0 || static_cast<size_t>(block->Index) >= blocks_.size()) {
            Common::ThrowIndexOutOfRange();
        }
        return static_cast<size_t>(block->Index);
    }

    bool HasPhiMark(const BasicBlock* block, int32_t key) const { return keys_[Slot(block)].Marks.Has(key); }

    // The index of the block's stop for the register, or NoStop.
    int32_t StopOf(size_t slot, int32_t key) const {
        const KeySet& stops = keys_[slot].Stops;
        return stops.Has(key) ? static_cast<int32_t>(stopWordStart_[slot * KeySet::WordCount + KeySet::WordOf(key)] +
                                                     stops.RankInWord(key))
                              : NoStop;
    }

    // Lays out the entries of every block slot's keys, one per key in key
    // order, after each other: start[s] is where slot s's begin, and
    // wordStart[s * WordCount + w] where those of its word w begin, so that
    // finding a key's entry takes one bit count. Returns the total.
    template <typename Keys>
    uint32_t LayOut(Keys keysOf, std::vector<uint32_t>& start, std::vector<uint32_t>& wordStart) const {
        const size_t slots = blocks_.size();
        start.resize(slots + 1);
        wordStart.resize(slots * KeySet::WordCount);
        uint32_t next = 0;
        for (size_t slot = 0; slot < slots; ++slot) {
            start[slot] = next;
            const KeySet& keys = keysOf(keys_[slot]);
            for (size_t word = 0; word < KeySet::WordCount; ++word) {
                wordStart[slot * KeySet::WordCount + word] = next;
                next += keys.CountInWord(word);
            }
        }
        start[slots] = next;
        return next;
    }

    static bool IsRegister(const Operand* operand) {
        return operand != nullptr && operand->Type == OperandType::Register;
    }

    // The block's immediate dominator, or null for the entry, a block the
    // entry does not reach and one outside the function.
    BasicBlock* DominatorOf(const BasicBlock* block) const {
        BasicBlock* dominator = block->ImmediateDominator;
        if (dominator == block || dominator == nullptr || dominator->Index < 0 ||
            static_cast<size_t>(dominator->Index) >= blocks_.size()) {
            return nullptr;
        }
        return dominator;
    }

    // First pass: renames within each block, records the definitions live at
    // its end and the reads left for the second pass, and marks the blocks
    // that need a phi for each register.
    void RenameLocally() {
        std::vector<BasicBlock*> queue;
        exposedStart_.reserve(blocks_.size() + 1);
        for (size_t position = 0; position < blocks_.size(); ++position) {
            BasicBlock* block = blocks_[position];
            exposedStart_.push_back(static_cast<uint32_t>(exposed_.size()));
            const size_t slot = slotAt_[position];
            for (INode* node : block->Operations) {
                Operation* operation = node->AsOperation();
                if (operation == nullptr) {
                    continue;
                }
                // Index loops over the arrays: SetSource and SetDest replace
                // elements in place and never resize them.
                Operation::Operands sources = operation->Sources();
                for (size_t i = 0; i < sources.size(); ++i) {
                    Operand* source = sources[i];
                    if (IsRegister(source)) {
                        int32_t key = Ssa::GetKeyFromRegister(source->GetRegister());
                        Operand* local = localDefs_.Get(key);
                        if (local != nullptr) {
                            operation->SetSource(static_cast<int32_t>(i), local);
                        } else {
                            exposed_.push_back(ExposedRead{operation, static_cast<int32_t>(i), key});
                        }
                    }
                }
                Operation::Operands dests = operation->Dests();
                for (size_t i = 0; i < dests.size(); ++i) {
                    Operand* dest = dests[i];
                    if (IsRegister(dest)) {
                        int32_t key = Ssa::GetKeyFromRegister(dest->GetRegister());
                        Operand* local = OperandHelper::LocalVariable(arena_);
                        operation->SetDest(static_cast<int32_t>(i), local);
                        localDefs_.Add(key, local);
                    }
                }
            }
            for (int32_t key : localDefs_.Keys()) {
                keys_[slot].Stops.Add(key);
                endDefinitions_.push_back(EndDefinition{static_cast<uint32_t>(slot), key, localDefs_.Get(key)});
                queue.clear();
                queue.push_back(block);
                for (size_t head = 0; head < queue.size(); ++head) {
                    for (BasicBlock* frontier : queue[head]->DominanceFrontiers) {
                        if (keys_[Slot(frontier)].Marks.Add(key)) {
                            queue.push_back(frontier);
                        }
                    }
                }
            }
            localDefs_.Clear();
        }
        exposedStart_.push_back(static_cast<uint32_t>(exposed_.size()));
    }

    // Between the passes: the stops of every block, and for every lookup
    // the second pass may make (from the immediate dominator of a block
    // with a read left, and from each predecessor of a marked block) the
    // stop it reaches, the nearest one among the block and its dominators.
    // One walk of the dominator tree that keeps the innermost stop of each
    // register answers them all, so no lookup walks up the tree.
    void FindStops() {
        const size_t slots = blocks_.size();
        for (size_t slot = 0; slot < slots; ++slot) {
            keys_[slot].Stops |= keys_[slot].Marks;
        }
        stops_.resize(LayOut([](const BlockKeys& keys) -> const KeySet& { return keys.Stops; }, stopStart_,
                             stopWordStart_));
        for (size_t slot = 0; slot < slots; ++slot) {
            for (uint32_t i = stopStart_[slot]; i < stopStart_[slot + 1]; ++i) {
                stops_[i] = Stop{blockOfSlot_[slot], nullptr, NoStop};
            }
        }
        for (const EndDefinition& definition : endDefinitions_) {
            stops_[static_cast<size_t>(StopOf(definition.Slot, definition.Key))].Definition = definition.Definition;
        }
        std::vector<EndDefinition>().swap(endDefinitions_);

        // The immediate dominator of each block position, by slot, or NoStop
        // for the roots of the tree.
        std::vector<int32_t> dominatorSlot(blocks_.size());
        for (size_t position = 0; position < blocks_.size(); ++position) {
            const BasicBlock* dominator = DominatorOf(blocks_[position]);
            dominatorSlot[position] = dominator != nullptr ? dominator->Index : NoStop;
        }

        for (size_t position = 0; position < blocks_.size(); ++position) {
            BasicBlock* block = blocks_[position];
            const BlockKeys& own = keys_[slotAt_[position]];
            if (dominatorSlot[position] != NoStop) {
                KeySet& asked = keys_[static_cast<size_t>(dominatorSlot[position])].Asked;
                for (uint32_t i = exposedStart_[position]; i < exposedStart_[position + 1]; ++i) {
                    if (!own.Marks.Has(exposed_[i].Key)) {
                        asked.Add(exposed_[i].Key);
                    }
                }
            }
            for (const BasicBlock* predecessor : block->Predecessors) {
                if (predecessor->Index >= 0 && static_cast<size_t>(predecessor->Index) < slots) {
                    keys_[static_cast<size_t>(predecessor->Index)].Asked |= own.Marks;
                }
            }
        }
        answers_.assign(LayOut([](const BlockKeys& keys) -> const KeySet& { return keys.Asked; }, answerStart_,
                               answerWordStart_),
                        NoStop);

        // The dominator tree: children by slot, in block order.
        std::vector<uint32_t> childStart(slots + 1, 0);
        for (int32_t dominator : dominatorSlot) {
            if (dominator != NoStop) {
                ++childStart[static_cast<size_t>(dominator) + 1];
            }
        }
        for (size_t slot = 0; slot < slots; ++slot) {
            childStart[slot + 1] += childStart[slot];
        }
        std::vector<uint32_t> children(childStart[slots]);
        std::vector<uint32_t> fill(childStart.begin(), childStart.end() - 1);
        for (size_t position = 0; position < blocks_.size(); ++position) {
            if (dominatorSlot[position] != NoStop) {
                children[fill[static_cast<size_t>(dominatorSlot[position])]++] = slotAt_[position];
            }
        }

        // Depth first from every root, on a work list. A block is entered
        // once at most, even when the dominators given form a cycle or blocks
        // share a slot.
        std::array<int32_t, Ssa::RegisterKeyCount> innermost;
        innermost.fill(NoStop);
        std::vector<bool> entered(slots, false);
        struct Frame {
            uint32_t Slot;
            uint32_t NextChild;
        };
        std::vector<Frame> path;
        auto enter = [&](uint32_t slot) {
            entered[slot] = true;
            uint32_t stop = stopStart_[slot];
            keys_[slot].Stops.ForEach([&](int32_t key) {
                stops_[stop].Outer = innermost[static_cast<size_t>(key)];
                innermost[static_cast<size_t>(key)] = static_cast<int32_t>(stop);
                ++stop;
            });
            uint32_t answer = answerStart_[slot];
            keys_[slot].Asked.ForEach(
                [&](int32_t key) { answers_[answer++] = innermost[static_cast<size_t>(key)]; });
            path.push_back(Frame{slot, childStart[slot]});
        };
        auto leave = [&](uint32_t slot) {
            uint32_t stop = stopStart_[slot];
            keys_[slot].Stops.ForEach(
                [&](int32_t key) { innermost[static_cast<size_t>(key)] = stops_[stop++].Outer; });
        };
        for (size_t position = 0; position < blocks_.size(); ++position) {
            const uint32_t rootSlot = slotAt_[position];
            if (dominatorSlot[position] != NoStop || entered[rootSlot]) {
                continue;
            }
            enter(rootSlot);
            while (!path.empty()) {
                Frame& frame = path.back();
                if (frame.NextChild < childStart[frame.Slot + 1]) {
                    const uint32_t child = children[frame.NextChild++];
                    if (!entered[child]) {
                        enter(child); // frame is stale now
                    }
                    continue;
                }
                leave(frame.Slot);
                path.pop_back();
            }
        }
    }

    // Second pass: every read that no earlier write of its block reaches.
    // All such reads of one register in a block share one definition.
    void RenameGlobally() {
        for (size_t position = 0; position < blocks_.size(); ++position) {
            BasicBlock* block = blocks_[position];
            for (uint32_t i = exposedStart_[position]; i < exposedStart_[position + 1]; ++i) {
                const ExposedRead& read = exposed_[i];
                Operand* definition = localDefs_.Get(read.Key);
                if (definition == nullptr) {
                    definition = FindDefinitionForCurr(block, read.Key);
                    localDefs_.Add(read.Key, definition);
                }
                read.Reader->SetSource(read.Source, definition);
            }
            localDefs_.Clear();
        }
    }

    // The value of a register at the start of a block.
    Operand* FindDefinitionForCurr(BasicBlock* block, int32_t key) {
        if (HasPhiMark(block, key)) {
            return InsertPhi(block, key);
        }
        BasicBlock* dominator = block->ImmediateDominator;
        if (dominator == block || dominator == nullptr) {
            return OperandHelper::Undefined(arena_);
        }
        Found found = Lookup(dominator, key);
        if (found.NeedsPhi) {
            return InsertPhi(found.Block, key);
        }
        return found.Definition;
    }

    // The nearest of start and its dominators that defines the register at
    // its end or is marked for a phi. FindStops answered the lookups the
    // second pass makes; any other walks up the tree.
    Found Lookup(BasicBlock* start, int32_t key) {
        const size_t slot = Slot(start);
        const KeySet& asked = keys_[slot].Asked;
        const int32_t index =
            asked.Has(key) ? answers_[answerWordStart_[slot * KeySet::WordCount + KeySet::WordOf(key)] +
                                      asked.RankInWord(key)]
                           : WalkUp(start, key);
        if (index == NoStop) {
            return Found{start, OperandHelper::Undefined(arena_), false};
        }
        const Stop& stop = stops_[static_cast<size_t>(index)];
        if (stop.Definition != nullptr) {
            return Found{stop.Block, stop.Definition, false};
        }
        return Found{stop.Block, nullptr, true};
    }

    int32_t WalkUp(const BasicBlock* start, int32_t key) const {
        const BasicBlock* block = start;
        for (size_t steps = 0; block != nullptr && steps <= blocks_.size(); ++steps) {
            const int32_t stop = StopOf(Slot(block), key);
            if (stop != NoStop) {
                return stop;
            }
            block = DominatorOf(block);
        }
        return NoStop;
    }

    // A new phi for the register at the start of the block, after the phis
    // that already lead it; its local becomes the block's end definition
    // unless the block defines the register itself.
    PhiNode* CreatePhi(BasicBlock* block, int32_t key) {
        Operand* local = OperandHelper::LocalVariable(arena_);
        PhiNode* phi = PhiNode::New(arena_, local);
        // Every predecessor gives the phi a source.
        phi->ReserveSources(block->Predecessors.size());
        LastPhi& last = lastPhis_[Slot(block)];
        if (last.Block != block) {
            // Phis that lead the block from before the renaming; from now on
            // only this function adds phis, so the record stays exact (a
            // block sharing its slot with another looks again).
            last.Block = block;
            last.Node = nullptr;
            for (INode* node : block->Operations) {
                if (node->AsPhi() == nullptr) {
                    break;
                }
                last.Node = node;
            }
        }
        if (last.Node != nullptr) {
            block->Operations.AddAfter(last.Node, phi);
        } else {
            block->Operations.AddFirst(phi);
        }
        last.Node = phi;
        // The block is marked for the register, so it has a stop.
        const int32_t stop = StopOf(Slot(block), key);
        if (stop != NoStop && stops_[static_cast<size_t>(stop)].Definition == nullptr) {
            stops_[static_cast<size_t>(stop)].Definition = local;
        }
        return phi;
    }

    // Inserts a phi and gives it one source per predecessor: the definition
    // found from that predecessor, with the block it was found in. A phi that
    // a lookup needs on the way is completed before the source that waits
    // for it is added, as a recursive formulation would, but on a work list.
    Operand* InsertPhi(BasicBlock* block, int32_t key) {
        PhiNode* first = CreatePhi(block, key);
        std::vector<PhiFrame>& frames = phiFrames_;
        frames.clear();
        frames.push_back(PhiFrame{block, first, 0, false, nullptr, nullptr});
        while (!frames.empty()) {
            PhiFrame& frame = frames.back();
            if (frame.Pending) {
                frame.Phi->AddSource(frame.PendingBlock, frame.PendingDefinition);
                frame.Pending = false;
                ++frame.Predecessor;
                continue;
            }
            if (frame.Predecessor == frame.Block->Predecessors.size()) {
                frames.pop_back();
                continue;
            }
            Found found = Lookup(frame.Block->Predecessors[frame.Predecessor], key);
            if (!found.NeedsPhi) {
                frame.Phi->AddSource(found.Block, found.Definition);
                ++frame.Predecessor;
                continue;
            }
            PhiNode* nested = CreatePhi(found.Block, key);
            frame.Pending = true;
            frame.PendingBlock = found.Block;
            frame.PendingDefinition = nested->Dest;
            frames.push_back(PhiFrame{found.Block, nested, 0, false, nullptr, nullptr}); // frame is stale now
        }
        return first->Dest;
    }

    Common::Arena& arena_;
    std::span<BasicBlock* const> blocks_;
    // By block slot.
    std::vector<BlockKeys> keys_;
    std::vector<uint32_t> slotAt_; // by block position
    std::vector<BasicBlock*> blockOfSlot_;
    std::vector<LastPhi> lastPhis_; // by block slot
    // The reads the second pass resolves, by block position.
    std::vector<ExposedRead> exposed_;
    std::vector<uint32_t> exposedStart_;
    std::vector<EndDefinition> endDefinitions_;
    // The stops of block slot s are stops_[stopStart_[s], stopStart_[s + 1])
    // in key order; likewise the stops that the lookups asked from it reach,
    // NoStop where none does.
    std::vector<Stop> stops_;
    std::vector<uint32_t> stopStart_;
    std::vector<uint32_t> stopWordStart_;
    std::vector<int32_t> answers_;
    std::vector<uint32_t> answerStart_;
    std::vector<uint32_t> answerWordStart_;
    LocalDefMap localDefs_;
    std::vector<PhiFrame> phiFrames_;
};

} // namespace

int32_t Ssa::GetKeyFromRegister(Register reg) {
    switch (reg.Type) {
    case RegisterType::Gpr:
        if (reg.Index >= 0 && reg.Index < PredicateBase) {
            return reg.Index;
        }
        break;
    case RegisterType::Predicate:
        if (reg.Index >= 0 && reg.Index < FlagBase - PredicateBase) {
            return PredicateBase + reg.Index;
        }
        break;
    case RegisterType::Flag:
        if (reg.Index >= 0 && reg.Index < RegisterKeyCount - FlagBase) {
            return FlagBase + reg.Index;
        }
        break;
    }
    Common::ThrowIndexOutOfRange();
}

Register Ssa::GetRegisterFromKey(int32_t key) {
    if (key < 0 || key >= RegisterKeyCount) {
        Common::ThrowIndexOutOfRange();
    }
    if (key < PredicateBase) {
        return Register(key, RegisterType::Gpr);
    }
    if (key < FlagBase) {
        return Register(key - PredicateBase, RegisterType::Predicate);
    }
    return Register(key - FlagBase, RegisterType::Flag);
}

void Ssa::Rename(Common::Arena& arena, std::span<BasicBlock* const> blocks) {
    Renamer(arena, blocks).Run();
}

} // namespace Tarnvale::Graphics::Shader::Translation
