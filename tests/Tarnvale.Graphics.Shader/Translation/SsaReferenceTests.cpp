// Compares Ssa::Rename with a plain recursive formulation of the same
// algorithm on random programs: the work lists and remembered lookups of the
// real one must not change a single phi, source or use order.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IrPrinter.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Tarnvale.Graphics.Shader/IrTestBuilder.h"
#include "Tarnvale.Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Tarnvale.Graphics.Shader/Translation/Dominance.h"
#include "Tarnvale.Graphics.Shader/Translation/Ssa.h"

namespace Tarnvale::Graphics::Shader::Translation {
namespace {

using namespace IntermediateRepresentation;

// Renames in two passes. The first gives every register write a fresh local, resolves reads that
// follow a write in the same block, and marks the blocks that need a phi. The second resolves the
// reads that are left by walking up the dominator tree, creating a marked phi only when a read
// asks for it. Dominators and frontiers must be computed beforehand, and each block's Index must
// be below the number of blocks.
class ReferenceSsa {
public:
    ReferenceSsa(Common::Arena& arena, std::span<BasicBlock* const> blocks)
        : arena_(arena), blocks_(blocks), defs_(blocks.size()), phis_(blocks.size()) {}

    void Run() {
        std::map<int, Operand*> local;
        std::vector<int> order;
        for (BasicBlock* block : blocks_) {
            for (INode* node : block->Operations) {
                // No null check is needed in this pass: phis are only inserted by the second one,
                // which does have to test for them.
                Operation* op = node->AsOperation();
                // Sources go before destinations, so in an Add that reads and writes the same
                // register the read still gets the older value.
                for (int i = 0; i < op->SourcesCount(); ++i) {
                    Operand* s = op->GetSource(i);
                    if (s->Type == OperandType::Register) {
                        auto it = local.find(Ssa::GetKeyFromRegister(s->GetRegister()));
                        if (it != local.end()) {
                            op->SetSource(i, it->second);
                        }
                    }
                }
                for (int i = 0; i < op->DestsCount(); ++i) {
                    Operand* d = op->GetDest(i);
                    if (d != nullptr && d->Type == OperandType::Register) {
                        int key = Ssa::GetKeyFromRegister(d->GetRegister());
                        Operand* l = OperandHelper::LocalVariable(arena_);
                        op->SetDest(i, l);
                        // A key is listed once, at its first write, while local[key] moves on to
                        // the latest write. After the loop it holds the value that leaves the
                        // block.
                        if (!local.count(key)) {
                            order.push_back(key);
                        }
                        local[key] = l;
                    }
                }
            }
            for (int key : order) {
                defs_[block->Index][key] = local[key];
                // A phi is a definition too, so each newly marked block is queued and its own
                // frontier is marked in turn. The flag keeps a block from being queued again for a
                // key, which ends the walk in loops.
                std::vector<BasicBlock*> queue{block};
                for (size_t h = 0; h < queue.size(); ++h) {
                    for (BasicBlock* f : queue[h]->DominanceFrontiers) {
                        if (!phis_[f->Index][key]) {
                            phis_[f->Index][key] = true;
                            queue.push_back(f);
                        }
                    }
                }
            }
            local.clear();
            order.clear();
        }
        for (BasicBlock* block : blocks_) {
            for (INode* node : block->Operations) {
                Operation* op = node->AsOperation();
                if (op == nullptr) {
                    continue;
                }
                for (int i = 0; i < op->SourcesCount(); ++i) {
                    Operand* s = op->GetSource(i);
                    // Any register still found here is read before the block writes it, since the
                    // first pass replaced the others.
                    if (s->Type != OperandType::Register) {
                        continue;
                    }
                    int key = Ssa::GetKeyFromRegister(s->GetRegister());
                    // Later reads of the register in this block reuse the first answer. Another
                    // lookup could insert a second phi or make a separate undefined operand.
                    auto it = local.find(key);
                    if (it == local.end()) {
                        it = local.emplace(key, FindForCurr(block, key)).first;
                    }
                    op->SetSource(i, it->second);
                }
            }
            local.clear();
        }
    }

private:
    // Finds the value a register has on entry to b. It must not look at defs_ for b itself,
    // because that is the value at the end of the block, written after the read in question.
    Operand* FindForCurr(BasicBlock* b, int key) {
        if (phis_[b->Index][key]) {
            return InsertPhi(b, key);
        }
        if (b->ImmediateDominator == b || b->ImmediateDominator == nullptr) {
            return OperandHelper::Undefined(arena_);
        }
        return Find(b->ImmediateDominator, key).second;
    }

    // Finds the value a register has at the end of start, nearest dominator first. The block
    // returned is the one where the value was found, which may be a dominator of start; if nothing
    // is found, it is start with an undefined value.
    std::pair<BasicBlock*, Operand*> Find(BasicBlock* start, int key) {
        for (BasicBlock* x = start; x != nullptr;) {
            // The block's own definition wins over its phi, as it is the later of the two.
            auto it = defs_[x->Index].find(key);
            if (it != defs_[x->Index].end()) {
                return {x, it->second};
            }
            if (phis_[x->Index][key]) {
                return {x, InsertPhi(x, key)};
            }
            if (x->ImmediateDominator == x) {
                break;
            }
            x = x->ImmediateDominator;
        }
        return {start, OperandHelper::Undefined(arena_)};
    }

    Operand* InsertPhi(BasicBlock* x, int key) {
        Operand* l = OperandHelper::LocalVariable(arena_);
        PhiNode* phi = PhiNode::New(arena_, l);
        INode* last = nullptr;
        // Phis stay together at the front of the block, in the order they were created. That order
        // shows in the printed text, so it is part of what gets compared.
        for (INode* node : x->Operations) {
            if (!node->AsPhi()) {
                break;
            }
            last = node;
        }
        if (last) {
            x->Operations.AddAfter(last, phi);
        } else {
            x->Operations.AddFirst(phi);
        }
        // Has to happen before the sources are looked up: in a loop the search comes back to x and
        // must find this phi instead of recursing forever. A write already recorded for x is kept,
        // since that is the value leaving the block.
        defs_[x->Index].try_emplace(key, l);
        for (BasicBlock* p : x->Predecessors) {
            auto [block, def] = Find(p, key);
            phi->AddSource(block, def);
        }
        return l;
    }

    Common::Arena& arena_;
    std::span<BasicBlock* const> blocks_;
    // For each block, the value every known register key has at the block's end.
    std::vector<std::map<int, Operand*>> defs_;
    // Blocks marked as needing a phi, by register key; all flags start out false.
    std::vector<std::array<bool, Ssa::RegisterKeyCount>> phis_;
};

// A random function over a few registers with forward and backward branches.
void BuildRandomProgram(Testing::IrTestBuilder& b, uint32_t seed) {
    std::mt19937 random(seed);
    // Takes the raw engine output, so a seed repeats the same choices in both runs that are
    // compared.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    constexpr int LabelCount = 12;
    std::vector<Operand*> labels;
    for (int i = 0; i < LabelCount; ++i) {
        labels.push_back(b.Label());
    }
    auto reg = [&]() -> Operand* {
        switch (pick(3)) {
        case 0:
            return b.R(pick(4));
        case 1:
            return b.P(pick(2));
        default:
            return b.Flag(pick(2));
        }
    };
    int nextLabel = 0;
    int length = 20 + pick(40);
    for (int i = 0; i < length; ++i) {
        // Out of ten values, five give an Add, two a plain read, two a branch and one places the
        // next label. Once all labels are placed, that last case adds nothing.
        int what = pick(10);
        if (what < 5) {
            b.Op(Instruction::Add, reg(), {reg(), reg()});
        } else if (what < 7) {
            b.Copy(b.Local(), reg());
        } else if (what < 9) {
            // A label already placed makes this a backward branch, one still to come a forward
            // branch.
            b.BranchIfTrue(labels[static_cast<size_t>(pick(LabelCount))], reg());
        } else if (nextLabel < LabelCount) {
            b.Mark(labels[static_cast<size_t>(nextLabel++)]);
        }
    }
    // Every label must be placed, as an earlier branch may target it. The read after each one
    // gives the lookup something to resolve there.
    while (nextLabel < LabelCount) {
        b.Mark(labels[static_cast<size_t>(nextLabel++)]);
        b.Copy(b.Local(), reg());
    }
    b.Return();
}

// Renaming changes the IR in place, so each call builds its own copy of the program from the seed.
std::string RenameWith(bool reference, uint32_t seed) {
    Testing::IrTestBuilder b;
    BuildRandomProgram(b, seed);
    ControlFlowGraph graph = ControlFlowGraph::Create(b.arena, b.ops);
    Dominance::FindDominators(graph);
    Dominance::FindDominanceFrontiers(graph.Blocks);
    if (reference) {
        ReferenceSsa(b.arena, graph.Blocks).Run();
    } else {
        Ssa::Rename(b.arena, graph.Blocks);
    }
    // The use order of every local is part of the result as well; nodes are
    // named by block and position.
    std::string text = IrPrinter::PrintBlocks(graph.Blocks);
    // Pointers differ between the two runs, so they can't be compared directly. All names are
    // collected first because a use may be in a later block than its definition.
    std::unordered_map<const INode*, std::string> names;
    for (BasicBlock* block : graph.Blocks) {
        int position = 0;
        for (INode* node : block->Operations) {
            names[node] = "b" + std::to_string(block->Index) + "." + std::to_string(position++);
        }
    }
    for (BasicBlock* block : graph.Blocks) {
        for (INode* node : block->Operations) {
            for (int i = 0; i < node->DestsCount(); ++i) {
                const Operand* dest = node->GetDest(i);
                text += names[node] + " uses:";
                for (const INode* use : dest->UseNodes) {
                    text += " " + names[use];
                }
                text += "\n";
            }
        }
    }
    return text;
}

TEST(SsaReference, RandomProgramsMatchTheRecursiveFormulation) {
    int withPhis = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        std::string expected = RenameWith(/*reference=*/true, seed);
        std::string actual = RenameWith(/*reference=*/false, seed);
        // Stops at the first seed that differs and names it, so the program can be rebuilt alone.
        ASSERT_EQ(actual, expected) << "seed " << seed;
        withPhis += expected.find("Phi") != std::string::npos ? 1 : 0;
    }
    EXPECT_GT(withPhis, 100); // the programs do exercise phi insertion
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation
