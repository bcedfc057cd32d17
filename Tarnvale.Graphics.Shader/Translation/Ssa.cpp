#include "Tarnvale.Graphics.Shader/Translation/Ssa.h"

#include <algorithm>
#include <array>
#include <bit>
#include <span>
#include <utility>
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

// Per-block lists in one array: the items of block slot s are
// Items[Start[s], Start[s + 1]), sorted by key.
template <typename T>
struct BlockLists {
    std::vector<uint32_t> Start;
    std::vector<T> Items;

    std::span<T> Of(size_t slot) { return {Items.data() + Start[slot], Items.data() + Start[slot + 1]}; }

    // The item of the block with the key, or null.
    T* Find(size_t slot, int32_t key) {
        std::span<T> items = Of(slot);
        auto found = std::lower_bound(items.begin(), items.end(), key,
                                      [](const T& item, int32_t wanted) { return item.Key < wanted; });
        return found != items.end() && found->Key == key ? &*found : nullptr;
    }

    // Groups (slot, item) pairs by slot and sorts each group by key, with
    // two counting sorts (by key, then by slot, which keeps the key order),
    // then keeps one item per key, merging the others into it.
    template <typename Merge>
    void Build(size_t slots, const std::vector<std::pair<uint32_t, T>>& pairs, Merge merge) {
        std::vector<uint32_t> keyStart(Ssa::RegisterKeyCount + 1, 0);
        for (const auto& pair : pairs) {
            ++keyStart[static_cast<size_t>(pair.second.Key) + 1];
        }
        for (size_t k = 0; k < Ssa::RegisterKeyCount; ++k) {
            keyStart[k + 1] += keyStart[k];
        }
        std::vector<uint32_t> byKey(pairs.size());
        for (uint32_t i = 0; i < pairs.size(); ++i) {
            byKey[keyStart[static_cast<size_t>(pairs[i].second.Key)]++] = i;
        }

        Start.assign(slots + 1, 0);
        for (const auto& pair : pairs) {
            ++Start[pair.first + 1];
        }
        for (size_t s = 0; s < slots; ++s) {
            Start[s + 1] += Start[s];
        }
        Items.resize(pairs.size());
        std::vector<uint32_t> fill(Start.begin(), Start.end() - 1);
        for (uint32_t i : byKey) {
            Items[fill[pairs[i].first]++] = pairs[i].second;
        }

        uint32_t kept = 0;
        for (size_t s = 0; s < slots; ++s) {
            const uint32_t begin = Start[s];
            const uint32_t end = Start[s + 1];
            Start[s] = kept;
            for (uint32_t i = begin; i < end; ++i) {
                if (kept > Start[s] && Items[kept - 1].Key == Items[i].Key) {
                    merge(Items[kept - 1], Items[i]);
                } else {
                    Items[kept++] = Items[i];
                }
            }
        }
        Start[slots] = kept;
        Items.resize(kept);
    }
};

class Renamer {
public:
    Renamer(Common::Arena& arena, std::span<BasicBlock* const> blocks)
        : arena_(arena), blocks_(blocks), phiMarks_(blocks.size()) {
        for (const BasicBlock* block : blocks) {
            Slot(block);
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

    // A block that defines a register at its end or is marked for its phi:
    // where lookups of that register stop. Definition stays null for a mark
    // until the phi exists.
    struct Stop {
        int32_t Key;
        BasicBlock* Block;
        Operand* Definition;
        // While the dominator tree is walked: the stop of the same key that
        // this one hides.
        int32_t Outer;
    };

    // A lookup that may be asked from the block: the stop it reaches.
    struct Query {
        int32_t Key;
        int32_t Stop;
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

    // A read that no earlier write of its block reaches.
    struct ExposedRead {
        Operation* Reader;
        int32_t Source;
        int32_t Key;
    };

    size_t Slot(const BasicBlock* block) const {
        if (block->Index < 0 || static_cast<size_t>(block->Index) >= blocks_.size()) {
            Common::ThrowIndexOutOfRange();
        }
        return static_cast<size_t>(block->Index);
    }

    bool AddPhiMark(const BasicBlock* block, int32_t key) {
        uint64_t& word = phiMarks_[Slot(block)][static_cast<size_t>(key) / 64];
        uint64_t bit = uint64_t{1} << (static_cast<uint32_t>(key) % 64);
        bool added = (word & bit) == 0;
        word |= bit;
        return added;
    }

    bool HasPhiMark(const BasicBlock* block, int32_t key) const {
        uint64_t word = phiMarks_[Slot(block)][static_cast<size_t>(key) / 64];
        return (word & (uint64_t{1} << (static_cast<uint32_t>(key) % 64))) != 0;
    }

    // The keys marked for phis in a block, ascending.
    template <typename Visit>
    void ForEachPhiMark(size_t slot, Visit visit) const {
        for (size_t word = 0; word < phiMarks_[slot].size(); ++word) {
            for (uint64_t bits = phiMarks_[slot][word]; bits != 0; bits &= bits - 1) {
                visit(static_cast<int32_t>(word * 64 + static_cast<size_t>(std::countr_zero(bits))));
            }
        }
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
        for (BasicBlock* block : blocks_) {
            exposedStart_.push_back(static_cast<uint32_t>(exposed_.size()));
            const auto slot = static_cast<uint32_t>(Slot(block));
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
                stopSeeds_.emplace_back(slot, Stop{key, block, localDefs_.Get(key), NoStop});
                queue.clear();
                queue.push_back(block);
                for (size_t head = 0; head < queue.size(); ++head) {
                    for (BasicBlock* frontier : queue[head]->DominanceFrontiers) {
                        if (AddPhiMark(frontier, key)) {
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
            ForEachPhiMark(slot, [&](int32_t key) {
                stopSeeds_.emplace_back(static_cast<uint32_t>(slot), Stop{key, nullptr, nullptr, NoStop});
            });
        }
        stops_.Build(slots, stopSeeds_, [](Stop& kept, const Stop& other) {
            if (kept.Definition == nullptr) {
                kept.Definition = other.Definition;
            }
        });
        std::vector<std::pair<uint32_t, Stop>>().swap(stopSeeds_);
        for (BasicBlock* block : blocks_) {
            for (Stop& stop : stops_.Of(Slot(block))) {
                stop.Block = block;
            }
        }

        std::vector<std::pair<uint32_t, Query>> asked;
        for (size_t position = 0; position < blocks_.size(); ++position) {
            BasicBlock* block = blocks_[position];
            BasicBlock* dominator = DominatorOf(block);
            if (dominator != nullptr) {
                const auto from = static_cast<uint32_t>(dominator->Index);
                for (uint32_t i = exposedStart_[position]; i < exposedStart_[position + 1]; ++i) {
                    if (!HasPhiMark(block, exposed_[i].Key)) {
                        asked.emplace_back(from, Query{exposed_[i].Key, NoStop});
                    }
                }
            }
            ForEachPhiMark(Slot(block), [&](int32_t key) {
                for (const BasicBlock* predecessor : block->Predecessors) {
                    if (predecessor->Index >= 0 && static_cast<size_t>(predecessor->Index) < slots) {
                        asked.emplace_back(static_cast<uint32_t>(predecessor->Index), Query{key, NoStop});
                    }
                }
            });
        }
        queries_.Build(slots, asked, [](Query&, const Query&) {});
        std::vector<std::pair<uint32_t, Query>>().swap(asked);

        // The dominator tree: children by slot, in block order.
        std::vector<std::pair<uint32_t, uint32_t>> edges;
        std::vector<uint32_t> roots;
        for (BasicBlock* block : blocks_) {
            BasicBlock* dominator = DominatorOf(block);
            if (dominator == nullptr) {
                roots.push_back(static_cast<uint32_t>(Slot(block)));
            } else {
                edges.emplace_back(static_cast<uint32_t>(dominator->Index), static_cast<uint32_t>(Slot(block)));
            }
        }
        std::vector<uint32_t> childStart(slots + 1, 0);
        for (const auto& [parent, child] : edges) {
            ++childStart[parent + 1];
        }
        for (size_t s = 0; s < slots; ++s) {
            childStart[s + 1] += childStart[s];
        }
        std::vector<uint32_t> children(edges.size());
        std::vector<uint32_t> fill(childStart.begin(), childStart.end() - 1);
        for (const auto& [parent, child] : edges) {
            children[fill[parent]++] = child;
        }

        // Depth first, on a work list. A block is entered once at most, even
        // when the dominators given form a cycle or blocks share a slot.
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
            const uint32_t first = stops_.Start[slot];
            for (uint32_t i = first; i < stops_.Start[slot + 1]; ++i) {
                Stop& stop = stops_.Items[i];
                stop.Outer = innermost[static_cast<size_t>(stop.Key)];
                innermost[static_cast<size_t>(stop.Key)] = static_cast<int32_t>(i);
            }
            for (Query& query : queries_.Of(slot)) {
                query.Stop = innermost[static_cast<size_t>(query.Key)];
            }
            path.push_back(Frame{slot, childStart[slot]});
        };
        for (uint32_t root : roots) {
            if (entered[root]) {
                continue;
            }
            enter(root);
            while (!path.empty()) {
                Frame& frame = path.back();
                if (frame.NextChild < childStart[frame.Slot + 1]) {
                    const uint32_t child = children[frame.NextChild++];
                    if (!entered[child]) {
                        enter(child); // frame is stale now
                    }
                    continue;
                }
                std::span<Stop> stops = stops_.Of(frame.Slot);
                for (auto stop = stops.rbegin(); stop != stops.rend(); ++stop) {
                    innermost[static_cast<size_t>(stop->Key)] = stop->Outer;
                }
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
        int32_t index;
        if (const Query* query = queries_.Find(slot, key)) {
            index = query->Stop;
        } else {
            index = WalkUp(start, key);
        }
        if (index == NoStop) {
            return Found{start, OperandHelper::Undefined(arena_), false};
        }
        const Stop& stop = stops_.Items[static_cast<size_t>(index)];
        if (stop.Definition != nullptr) {
            return Found{stop.Block, stop.Definition, false};
        }
        return Found{stop.Block, nullptr, true};
    }

    int32_t WalkUp(const BasicBlock* start, int32_t key) {
        const BasicBlock* block = start;
        for (size_t steps = 0; steps <= blocks_.size(); ++steps) {
            const size_t slot = Slot(block);
            if (const Stop* stop = stops_.Find(slot, key)) {
                return static_cast<int32_t>(stop - stops_.Items.data());
            }
            block = DominatorOf(block);
            if (block == nullptr) {
                break;
            }
        }
        return NoStop;
    }

    // A new phi for the register at the start of the block, after the phis
    // that already lead it; its local becomes the block's end definition
    // unless the block defines the register itself.
    PhiNode* CreatePhi(BasicBlock* block, int32_t key) {
        Operand* local = OperandHelper::LocalVariable(arena_);
        PhiNode* phi = PhiNode::New(arena_, local);
        INode* lastPhi = nullptr;
        for (INode* node : block->Operations) {
            if (node->AsPhi() == nullptr) {
                break;
            }
            lastPhi = node;
        }
        if (lastPhi != nullptr) {
            block->Operations.AddAfter(lastPhi, phi);
        } else {
            block->Operations.AddFirst(phi);
        }
        // The block is marked for the register, so it has a stop.
        Stop* stop = stops_.Find(Slot(block), key);
        if (stop != nullptr && stop->Definition == nullptr) {
            stop->Definition = local;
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
    // Per block slot: the phi marks (320 bits, indexed by register key).
    std::vector<std::array<uint64_t, 5>> phiMarks_;
    // The reads the second pass resolves, by block position.
    std::vector<ExposedRead> exposed_;
    std::vector<uint32_t> exposedStart_;
    // The first pass's definitions, until FindStops sorts them in.
    std::vector<std::pair<uint32_t, Stop>> stopSeeds_;
    BlockLists<Stop> stops_;
    BlockLists<Query> queries_;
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
