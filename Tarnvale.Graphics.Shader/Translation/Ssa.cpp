#include "Tarnvale.Graphics.Shader/Translation/Ssa.h"

#include <array>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Common/FlatHashMap.h"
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

    size_t Slot(const BasicBlock* block) const {
        if (block->Index < 0 || static_cast<size_t>(block->Index) >= blocks_.size()) {
            Common::ThrowIndexOutOfRange();
        }
        return static_cast<size_t>(block->Index);
    }

    static uint64_t PairKey(size_t slot, int32_t key) {
        return static_cast<uint64_t>(slot) * Ssa::RegisterKeyCount + static_cast<uint64_t>(key);
    }

    Operand* EndDefinition(const BasicBlock* block, int32_t key) const {
        Operand* const* found = definitions_.Find(PairKey(Slot(block), key));
        return found == nullptr ? nullptr : *found;
    }

    void SetEndDefinition(const BasicBlock* block, int32_t key, Operand* operand) {
        definitions_.Set(PairKey(Slot(block), key), operand);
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

    static bool IsRegister(const Operand* operand) {
        return operand != nullptr && operand->Type == OperandType::Register;
    }

    // First pass: renames within each block, records the definitions live at
    // its end and marks the blocks that need a phi for each register.
    void RenameLocally() {
        std::vector<BasicBlock*> queue;
        for (BasicBlock* block : blocks_) {
            for (INode* node : block->Operations) {
                Operation* operation = node->AsOperation();
                if (operation == nullptr) {
                    continue;
                }
                for (int32_t i = 0; i < operation->SourcesCount(); ++i) {
                    Operand* source = operation->GetSource(i);
                    if (IsRegister(source)) {
                        Operand* local = localDefs_.Get(Ssa::GetKeyFromRegister(source->GetRegister()));
                        if (local != nullptr) {
                            operation->SetSource(i, local);
                        }
                    }
                }
                for (int32_t i = 0; i < operation->DestsCount(); ++i) {
                    Operand* dest = operation->GetDest(i);
                    if (IsRegister(dest)) {
                        int32_t key = Ssa::GetKeyFromRegister(dest->GetRegister());
                        Operand* local = OperandHelper::LocalVariable(arena_);
                        operation->SetDest(i, local);
                        localDefs_.Add(key, local);
                    }
                }
            }
            for (int32_t key : localDefs_.Keys()) {
                SetEndDefinition(block, key, localDefs_.Get(key));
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
    }

    // Second pass: every read that no earlier write of its block reaches.
    // All such reads of one register in a block share one definition.
    void RenameGlobally() {
        for (BasicBlock* block : blocks_) {
            for (INode* node : block->Operations) {
                Operation* operation = node->AsOperation();
                if (operation == nullptr) {
                    continue;
                }
                for (int32_t i = 0; i < operation->SourcesCount(); ++i) {
                    Operand* source = operation->GetSource(i);
                    if (!IsRegister(source)) {
                        continue;
                    }
                    int32_t key = Ssa::GetKeyFromRegister(source->GetRegister());
                    Operand* definition = localDefs_.Get(key);
                    if (definition == nullptr) {
                        definition = FindDefinitionForCurr(block, key);
                        localDefs_.Add(key, definition);
                    }
                    operation->SetSource(i, definition);
                }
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

    // Walks start and its dominators up to the entry: the first block that
    // defines the register at its end, or that is marked for a phi, answers.
    // Blocks passed over have neither and never get either later (only marked
    // blocks gain definitions), so each remembers where its walk stopped and
    // later walks jump there.
    Found Lookup(BasicBlock* start, int32_t key) {
        passed_.clear();
        BasicBlock* block = start;
        Found found{};
        while (true) {
            if (Operand* definition = EndDefinition(block, key)) {
                found = Found{block, definition, false};
                break;
            }
            if (HasPhiMark(block, key)) {
                found = Found{block, nullptr, true};
                break;
            }
            if (BasicBlock* const* jump = jumps_.Find(PairKey(Slot(block), key))) {
                if (*jump == nullptr) {
                    found = Found{nullptr, nullptr, false};
                    break;
                }
                block = *jump;
                continue;
            }
            passed_.push_back(block);
            BasicBlock* dominator = block->ImmediateDominator;
            if (dominator == block || dominator == nullptr) {
                found = Found{nullptr, nullptr, false};
                break;
            }
            block = dominator;
        }
        for (const BasicBlock* passedBlock : passed_) {
            jumps_.Set(PairKey(Slot(passedBlock), key), found.Block);
        }
        if (found.Block == nullptr) {
            return Found{start, OperandHelper::Undefined(arena_), false};
        }
        return found;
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
        if (EndDefinition(block, key) == nullptr) {
            SetEndDefinition(block, key, local);
        }
        return phi;
    }

    // Inserts a phi and gives it one source per predecessor: the definition
    // found from that predecessor, with the block it was found in. A phi that
    // a lookup needs on the way is completed before the source that waits
    // for it is added, as a recursive formulation would, but on a work list.
    Operand* InsertPhi(BasicBlock* block, int32_t key) {
        struct Frame {
            BasicBlock* Block;
            PhiNode* Phi;
            size_t Predecessor;
            bool Pending;
            BasicBlock* PendingBlock;
            Operand* PendingDefinition;
        };
        PhiNode* first = CreatePhi(block, key);
        std::vector<Frame> frames;
        frames.push_back(Frame{block, first, 0, false, nullptr, nullptr});
        while (!frames.empty()) {
            Frame& frame = frames.back();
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
            frames.push_back(Frame{found.Block, nested, 0, false, nullptr, nullptr}); // frame is stale now
        }
        return first->Dest;
    }

    Common::Arena& arena_;
    std::span<BasicBlock* const> blocks_;
    // Per block: the definitions live at its end and the phi marks (320
    // bits, indexed by register key), then the remembered lookup stops.
    Common::FlatHashMap<uint64_t, Operand*> definitions_;
    std::vector<std::array<uint64_t, 5>> phiMarks_;
    Common::FlatHashMap<uint64_t, BasicBlock*> jumps_;
    LocalDefMap localDefs_;
    std::vector<BasicBlock*> passed_;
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
