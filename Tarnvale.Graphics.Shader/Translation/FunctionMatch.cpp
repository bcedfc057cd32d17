/*
 * Recognises certain library-like routines in a decoded program by the shape of their data flow
 * and changes their function type. BuildTree links each instruction to the ones that produce its
 * operands, so a comparison with a pattern does not depend on which registers hold intermediate
 * results. RunPass first looks for the get-address routine and takes register numbers from it.
 * MatchesFsi then adds a predicate number from a called routine and tests the begin and end
 * patterns against those numbers, which travel in one shared array of four arguments. The
 * get-address search must therefore succeed before the other functions are examined.
 */
#include "Tarnvale.Graphics.Shader/Translation/FunctionMatch.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstProps.h"

namespace Tarnvale::Graphics::Shader::Translation {

using Decoders::Block;
using Decoders::DecodedFunction;
using Decoders::DecodedFunctionType;
using Decoders::DecodedProgram;
using Decoders::InstName;
using Decoders::InstOp;
using Decoders::InstProps;

namespace {

constexpr int32_t PredicateCount = 7;  // P0-P6; 7 is PT
constexpr int32_t RegisterCount = 255; // R0-R254; 255 is RZ
constexpr int32_t PT = 7;
constexpr int32_t RZ = 255;

// The predicate destination of the kind in the properties, or -1 for none.
int32_t PredicateDestination(const InstOp& op) {
    // The masked bits form one value that names a single kind, not a set of flags, so they are
    // compared as a whole.
    const InstProps kind = op.Props & InstProps::PdMask;
    int lowBit;
    switch (kind) {
    case InstProps::None:
        return -1;
    case InstProps::Pd:
        lowBit = 3;
        break;
    case InstProps::LPd:
        lowBit = 48;
        break;
    case InstProps::SPd:
        lowBit = 30;
        break;
    case InstProps::TPd:
        lowBit = 51;
        break;
    case InstProps::VPd:
        lowBit = 45;
        break;
    default: {
        // A kind without a known bit position means the instruction table is wrong. Throwing stops
        // the pass from building a tree with a missing definition.
        const std::string kindText =
            kind == InstProps::PdMask ? std::string("PdMask") : std::to_string(static_cast<uint16_t>(kind));
        throw Common::InvalidOperationException("Table has unknown predicate destination " + kindText + ".");
    }
    }
    // The field is three bits wide, so the result is 0 to 7, and 7 means that the result is thrown
    // away into PT.
    return static_cast<int32_t>((op.Word >> lowBit) & 7);
}

// A definition of a predicate or register while the tree is built: the use
// that reads it, and where its node sits in the root list.
struct Definition {
    TreeNodeUse Use;
    // Stays valid while the tree is built because entries in the root list are set to null, not
    // erased.
    std::size_t RootIndex = 0;
    bool Present = false;
};

// Holds the latest definition of each predicate and register for one function. The state carries
// over from block to block in list order, without regard to the branches between them.
struct TreeBuilder {
    explicit TreeBuilder(Common::Arena& arena) : Arena(arena), Roots(Common::ArenaAllocator<TreeNode*>(arena)) {}

    Common::Arena& Arena;
    // Null where a node has been taken in by a later one.
    Common::ArenaVector<TreeNode*> Roots;
    std::array<Definition, PredicateCount> Predicates{};
    std::array<Definition, RegisterCount> Registers{};

    TreeNodeUse ReadPredicate(int32_t predicate, bool inverted) {
        if (predicate == PT) {
            // The inversion is kept: !PT is never true, and must not match a
            // pattern that expects the unguarded constant.
            return TreeNodeUse{nullptr, -1, inverted};
        }
        return Read(Predicates[static_cast<std::size_t>(predicate)], predicate, inverted);
    }

    TreeNodeUse ReadRegister(int32_t reg) {
        // RZ always reads as zero, so it becomes the constant use, index -1 with no node, and not
        // a function input.
        if (reg == RZ) {
            return TreeNodeUse{nullptr, -1, false};
        }
        return Read(Registers[static_cast<std::size_t>(reg)], reg, false);
    }

    TreeNodeUse Read(const Definition& definition, int32_t number, bool inverted) {
        if (!definition.Present) {
            // A value read before anything defines it is an input of the function. Inputs are
            // numbered from -2 downwards, so R0 is -2 and R5 is -7, which leaves -1 for constants
            // and 0 upwards for instruction results.
            return TreeNodeUse{nullptr, -(number + 2), inverted};
        }
        // A node that has a reader is reached through that reader, so it stops being a root.
        // Further readers share the same node, and clearing the slot again changes nothing.
        Roots[definition.RootIndex] = nullptr;
        return TreeNodeUse{definition.Use.Node, definition.Use.Index, inverted};
    }
};

} // namespace

bool FunctionMatch::IsOrderDependant(InstName name) noexcept {
    switch (name) {
    case InstName::Atom:
    case InstName::AtomCas:
    case InstName::Atoms:
    case InstName::AtomsCas:
    case InstName::Ld:
    case InstName::Ldg:
    case InstName::Ldl:
    case InstName::Lds:
        return true;
    default:
        // The range test depends on the order of the InstName enumeration: a name inserted between
        // SuatomB and Suld counts as order dependent too.
        return name >= InstName::SuatomB && name <= InstName::Suld;
    }
}

// Returns the nodes whose results nobody reads, in program order. The nodes and the array live in
// the arena, so it has to outlive the returned span.
std::span<TreeNode* const> FunctionMatch::BuildTree(Common::Arena& arena, std::span<Block* const> blocks) {
    TreeBuilder builder(arena);
    std::unordered_map<uint64_t, TreeNode*> labels; // looked up only, never iterated
    uint8_t labelCount = 0;

    for (Block* block : blocks) {
        // Only a block that can be entered from several places gets a label. Straight-line splits
        // between blocks leave no trace in the tree.
        if (block->Predecessors.size() > 1) {
            TreeNode* label = arena.New<TreeNode>(arena, TreeNodeType::Label, labelCount, InstOp{});
            builder.Roots.push_back(label);
            labels.emplace(block->StartAddress, label);
            labelCount = static_cast<uint8_t>(labelCount + 1);
        }

        for (const InstOp& op : block->Ops) {
            // Memory reads carry the number of labels seen so far, so a load before the first
            // label (0) cannot match one after it (1). Other instructions use 0 and may sit on
            // either side.
            const uint8_t order = IsOrderDependant(op.Name) ? labelCount : uint8_t{0};
            TreeNode* node = arena.New<TreeNode>(arena, TreeNodeType::Op, order, op);
            const Decoders::InstWord word(op.Word);

            // The uses are pushed in a fixed order: guard predicate, source predicate, A, B, C,
            // then branch label. NodeMatches compares them by position, so patterns must list them
            // in the same order.
            if (!HasFlag(op.Props, InstProps::NoPred)) {
                node->Uses.push_back(builder.ReadPredicate(word.Pred(), word.PredInv()));
            }
            if (HasFlag(op.Props, InstProps::Ps)) {
                node->Uses.push_back(builder.ReadPredicate(static_cast<int32_t>(word.Bits<39, 3>()), word.Bit<42>()));
            }
            if (HasFlag(op.Props, InstProps::Ra)) {
                node->Uses.push_back(builder.ReadRegister(word.SrcA()));
            }
            // With Rb2 the second operand is read from the field that otherwise names the
            // destination register.
            if (HasFlag(op.Props, InstProps::Rb2)) {
                node->Uses.push_back(builder.ReadRegister(word.Dest()));
            } else if (HasFlag(op.Props, InstProps::Rb)) {
                node->Uses.push_back(builder.ReadRegister(word.SrcB()));
            }
            if (HasFlag(op.Props, InstProps::Rc)) {
                node->Uses.push_back(builder.ReadRegister(word.SrcC()));
            }
            if (op.Name == InstName::Bra) {
                // Labels are added as their blocks are visited, so a branch to a block later in
                // the list finds none and gets no label use.
                auto label = labels.find(op.GetAbsoluteAddress());
                if (label != labels.end()) {
                    node->Uses.push_back(TreeNodeUse{label->second, 0, false});
                }
            }

            // Definitions are recorded after the operands have been read. An instruction that adds
            // to R1 and writes R1 therefore refers to the earlier definition and not to itself.
            const std::size_t rootIndex = builder.Roots.size();
            const int32_t predicate = PredicateDestination(op);
            if (predicate >= 0 && predicate != PT) {
                builder.Predicates[static_cast<std::size_t>(predicate)] = {{node, 0, false}, rootIndex, true};
            }
            if (HasFlag(op.Props, InstProps::Rd) && word.Dest() != RZ) {
                // The predicate result comes first when an instruction has one, which makes the
                // register result number 1. This holds even if the predicate goes to PT.
                const int32_t index = (op.Props & InstProps::PdMask) != InstProps::None ? 1 : 0;
                builder.Registers[static_cast<std::size_t>(word.Dest())] = {{node, index, false}, rootIndex, true};
            }
            builder.Roots.push_back(node);
        }
    }

    // Closes the gaps left by nodes that were read. The stored root indices are invalid from here
    // on, so this must wait until the last block is done.
    std::erase(builder.Roots, nullptr);
    return arena.NewArrayCopy<TreeNode*>(std::span<TreeNode* const>(builder.Roots));
}

namespace {

// Compares a pattern node with a tree node and then their operands, recursively. The recursion
// ends because a use refers to nodes created earlier, never to its own or a later one.
bool NodeMatches(const IPatternTreeNode& pattern, const TreeNode& node, const uint8_t* arguments) {
    if (!pattern.Matches(node.Op) || pattern.Type() != node.Type || pattern.Order() != node.Order ||
        pattern.IsImm() != HasFlag(node.Op.Props, InstProps::Ib)) {
        return false;
    }
    if (pattern.Type() == TreeNodeType::Label) {
        return true;
    }
    const std::span<const PatternTreeNodeUse> patternUses = pattern.Uses();
    if (patternUses.size() != node.Uses.size()) {
        return false;
    }
    for (std::size_t i = 0; i < patternUses.size(); i++) {
        const PatternTreeNodeUse& expected = patternUses[i];
        const TreeNodeUse& actual = node.Uses[i];
        if (expected.Index <= -2) {
            // An argument: the tree must read exactly that function input.
            const int32_t argument = -(expected.Index + 2);
            // For a pattern index of -3 the argument number is 1; if arguments[1] is 4, the tree
            // must read input R4, which is index -6. Without an argument array, a pattern that
            // uses arguments cannot match.
            if (arguments == nullptr || argument >= 4 || actual.Index != -(arguments[argument] + 2)) {
                return false;
            }
        } else if (expected.Index != actual.Index) {
            return false;
        }
        // Checking that both nodes are present or both absent also protects the recursive call
        // below from a null tree node.
        if (expected.Inverted != actual.Inverted || (expected.Node == nullptr) != (actual.Node == nullptr)) {
            return false;
        }
        if (expected.Node != nullptr && !NodeMatches(*expected.Node, *actual.Node, arguments)) {
            return false;
        }
    }
    return true;
}

// The destination register number is the low eight bits of the instruction word.
int32_t DestOf(const TreeNode* node) { return static_cast<int32_t>(node->Op.Word & 0xFF); }

} // namespace

bool FunctionMatch::Matches(std::span<const IPatternTreeNode* const> pattern, std::span<TreeNode* const> tree,
                            const uint8_t* arguments) {
    // Roots are compared pairwise in order, so one extra or missing root rules the function out.
    if (pattern.size() != tree.size()) {
        return false;
    }
    for (std::size_t i = 0; i < pattern.size(); i++) {
        if (!NodeMatches(*pattern[i], *tree[i], arguments)) {
            return false;
        }
    }
    return true;
}

// Requires two matches: the routine called at the end of the first block, and then the function
// itself. The first supplies arguments[0], which the second needs. That entry is overwritten even
// if the second match fails, while entries 1 to 3 are left as RunPass set them.
bool FunctionMatch::MatchesFsi(std::span<const IPatternTreeNode* const> pattern, const DecodedProgram& program,
                               DecodedFunction& function, std::span<TreeNode* const> tree, uint8_t* arguments) {
    const std::span<Block* const> blocks = function.Blocks();
    if (blocks.empty()) {
        return false;
    }
    const InstOp call = blocks[0]->GetLastOp();
    if (call.Name != InstName::Cal) {
        return false;
    }
    DecodedFunction* callee = program.GetFunctionByAddress(call.GetAbsoluteAddress());
    if (callee == nullptr) {
        return false;
    }

    // The callee's tree is needed just long enough to read one predicate number, so it gets an
    // arena that is freed on return.
    Common::Arena arena;
    const std::span<TreeNode* const> calleeTree = BuildTree(arena, callee->Blocks());
    if (!Matches(Patterns().FsiIsLastWarpThread, calleeTree)) {
        return false;
    }
    // The number of the predicate in which the callee leaves its result; the pattern expects the
    // function to read that same predicate.
    arguments[0] = static_cast<uint8_t>(calleeTree[0]->GetPd());

    if (!Matches(pattern, tree, arguments)) {
        return false;
    }
    // Done only after both matches, so a function that stays as it is remains listed as a caller.
    callee->RemoveCaller(&function);
    return true;
}

// Works in two passes over the program, since the get-address routine may come after the routines
// that depend on it. If none is found, no function is changed.
void FunctionMatch::RunPass(const DecodedProgram& program) {
    const PatternTrees& patterns = Patterns();
    Common::Arena arena;
    uint8_t arguments[4] = {0, 0, 0, 0};

    DecodedFunction* getAddress = nullptr;
    for (DecodedFunction* function : program) {
        if (function == program.EntryFunction) {
            continue;
        }
        const std::span<TreeNode* const> tree = BuildTree(arena, function->Blocks());
        int32_t high;
        if (Matches(patterns.FsiGetAddress, tree)) {
            // The two variants produce their results in a different order, so the same three
            // arguments come from different roots. In both, the fourth root gives the high half of
            // the address.
            arguments[1] = static_cast<uint8_t>(DestOf(tree[0]));
            arguments[2] = static_cast<uint8_t>(DestOf(tree[2]));
            arguments[3] = static_cast<uint8_t>(DestOf(tree[1]));
            high = DestOf(tree[3]);
        } else if (Matches(patterns.FsiGetAddressV2, tree)) {
            arguments[1] = static_cast<uint8_t>(DestOf(tree[2]));
            arguments[2] = static_cast<uint8_t>(DestOf(tree[1]));
            arguments[3] = static_cast<uint8_t>(DestOf(tree[0]));
            high = DestOf(tree[3]);
        } else {
            continue;
        }
        // With low 4, high must be 5, and value and expected must be two different registers other
        // than R4 and R5. Low needs no RZ test of its own, because high could then not be low + 1.
        const int32_t low = arguments[1];
        const int32_t value = arguments[2];
        const int32_t expected = arguments[3];
        // The address is a register pair; the two values must be other
        // registers, and everything must be a real register.
        if (low != value && low != expected && value != expected && value != low + 1 && expected != low + 1 &&
            high == low + 1 && value != RZ && expected != RZ && high != RZ) {
            // Leaving the loop at once keeps the arguments of the accepted routine; a later
            // candidate would overwrite them.
            getAddress = function;
            break;
        }
    }
    if (getAddress == nullptr) {
        return;
    }

    bool replacedBegin = false;
    bool replacedEnd = false;
    for (DecodedFunction* function : program) {
        // Functions that already have a special type are left alone, as are the entry point and
        // the get-address routine itself.
        if (function == program.EntryFunction || function == getAddress ||
            function->Type != DecodedFunctionType::Regular) {
            continue;
        }
        const std::span<TreeNode* const> tree = BuildTree(arena, function->Blocks());
        // Begin is tried before end, and a function takes at most one of the two types.
        if (MatchesFsi(patterns.FsiBegin, program, *function, tree, arguments)) {
            function->Type = DecodedFunctionType::FSIBegin;
            replacedBegin = true;
        } else if (MatchesFsi(patterns.FsiEnd, program, *function, tree, arguments)) {
            function->Type = DecodedFunctionType::FSIEnd;
            replacedEnd = true;
        }
    }
    // The begin and end routines read the registers that the get-address
    // routine sets. Keeping it costs a few harmless instructions; dropping it
    // while a routine that reads its results is still emitted breaks that
    // routine. So it goes only when both have been replaced.
    if (replacedBegin && replacedEnd) {
        getAddress->Type = DecodedFunctionType::Unused;
    }
}

} // namespace Tarnvale::Graphics::Shader::Translation
