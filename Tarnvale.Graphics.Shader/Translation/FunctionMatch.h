#pragma once
// Recognises the fragment-shader-interlock routines that compilers emit as
// small CAL'd functions (the address of the lock word, whether the calling
// thread is the warp's last active one, the begin and the end of the critical
// section) and retypes them, so that a call to the begin or end routine
// becomes one IR operation and the helper routines are not emitted at all.
//
// Recognition works on expression trees: every function becomes a list of
// root nodes in which each instruction points to the nodes that produced its
// register and predicate inputs, and a pattern is a list of trees of the same
// shape whose nodes carry tests on the instruction word.
//
// Trees live in an arena of one pass; the patterns are built once per process
// and never change. The only lasting effect of a pass is on the functions'
// types and caller sets.

#include <cstdint>
#include <functional>
#include <span>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/Decoders/Block.h"
#include "Tarnvale.Graphics.Shader/Decoders/DecodedFunction.h"
#include "Tarnvale.Graphics.Shader/Decoders/DecodedProgram.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstName.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstOp.h"

namespace Tarnvale::Graphics::Shader::Translation {

enum class TreeNodeType : uint8_t {
    // An instruction.
    Op = 0,
    // The start of a block that has more than one predecessor.
    Label = 1,
};

class TreeNode;

// One input of a tree node.
struct TreeNodeUse {
    // The producing node, or null.
    TreeNode* Node = nullptr;
    // With a node: the output read (0 = its predicate destination when it has
    // one, else its register destination; 1 = its register destination when
    // it also has a predicate destination). Without a node: -1 for PT and RZ,
    // -(r + 2) for a register or predicate r that no earlier instruction of
    // the function writes.
    int32_t Index = -1;
    bool Inverted = false;
};

class TreeNode {
public:
    TreeNode(Common::Arena& arena, TreeNodeType type, uint8_t order, const Decoders::InstOp& op)
        : Uses(Common::ArenaAllocator<TreeNodeUse>(arena)), Type(type), Order(order), Op(op) {}
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;

    Common::ArenaVector<TreeNodeUse> Uses;
    const TreeNodeType Type;
    // For memory accesses whose place matters, the number of labels before
    // them; 0 for everything else.
    const uint8_t Order;
    // All zero for a label.
    const Decoders::InstOp Op;

    // The predicate destination at word bits 3-5.
    int32_t GetPd() const noexcept { return static_cast<int32_t>((Op.Word >> 3) & 7); }
};

class IPatternTreeNode;

// One input of a pattern node. Without a node, -1 means PT or RZ and -(k + 2)
// "the function input held in argument k".
struct PatternTreeNodeUse {
    const IPatternTreeNode* Node = nullptr;
    int32_t Index = -1;
    bool Inverted = false;
};

class IPatternTreeNode {
public:
    virtual ~IPatternTreeNode() = default;

    virtual std::span<const PatternTreeNodeUse> Uses() const noexcept = 0;
    virtual TreeNodeType Type() const noexcept = 0;
    virtual uint8_t Order() const noexcept = 0;
    virtual bool IsImm() const noexcept = 0;
    // Same instruction name, and the word passes the node's field test.
    virtual bool Matches(const Decoders::InstOp& op) const = 0;

protected:
    IPatternTreeNode() = default;
    IPatternTreeNode(const IPatternTreeNode&) = default;
    IPatternTreeNode& operator=(const IPatternTreeNode&) = default;
};

// A pattern node that tests words of instruction form T.
template <typename T>
class PatternTreeNode final : public IPatternTreeNode {
public:
    using MatchFunction = std::function<bool(const T&)>;

    PatternTreeNode(Common::Arena& arena, Decoders::InstName name, MatchFunction match,
                    TreeNodeType type = TreeNodeType::Op, uint8_t order = 0, bool isImm = false)
        : uses_(Common::ArenaAllocator<PatternTreeNodeUse>(arena)), match_(std::move(match)), name_(name),
          type_(type), order_(order), isImm_(isImm) {}

    // Appends the node's inputs, in the order the tree builder records them
    // (guard first); returns the node for chaining.
    PatternTreeNode* With(std::initializer_list<PatternTreeNodeUse> uses) {
        uses_.insert(uses_.end(), uses.begin(), uses.end());
        return this;
    }

    std::span<const PatternTreeNodeUse> Uses() const noexcept override { return uses_; }
    TreeNodeType Type() const noexcept override { return type_; }
    uint8_t Order() const noexcept override { return order_; }
    bool IsImm() const noexcept override { return isImm_; }
    Decoders::InstName Name() const noexcept { return name_; }

    bool Matches(const Decoders::InstOp& op) const override { return op.Name == name_ && match_(T(op.Word)); }

private:
    Common::ArenaVector<PatternTreeNodeUse> uses_;
    MatchFunction match_;
    Decoders::InstName name_;
    TreeNodeType type_;
    uint8_t order_;
    bool isImm_;
};

class FunctionMatch {
public:
    FunctionMatch() = delete;

    // Register numbers found in the matched routines: 0 the predicate with the
    // last-thread result, 1 the low word of the lock address, 2 the value the
    // end routine multiplies and adds, 3 the value the begin routine compares
    // with the high 16 bits of the lock word.
    using Arguments = uint8_t[4];

    // Retypes the interlock routines of the program: the get-address and
    // last-thread routines become Unused, the begin and end routines FSIBegin
    // and FSIEnd. Nothing changes unless a get-address routine and at least
    // one begin or end routine are found.
    static void RunPass(const Decoders::DecodedProgram& program);

    // The expression trees of a function's blocks (in address order).
    static std::span<TreeNode* const> BuildTree(Common::Arena& arena, std::span<Decoders::Block* const> blocks);

    // Whether the tree has the pattern's shape. Argument uses compare against
    // the given arguments; a pattern without argument uses may pass none.
    static bool Matches(std::span<const IPatternTreeNode* const> pattern, std::span<TreeNode* const> tree,
                        const uint8_t* arguments = nullptr);

    // Whether function is a begin or end routine of the pattern: its first
    // block calls a last-thread routine, which sets argument 0, and its tree
    // matches. On success the function stops being a caller of that routine.
    static bool MatchesFsi(std::span<const IPatternTreeNode* const> pattern, const Decoders::DecodedProgram& program,
                           Decoders::DecodedFunction& function, std::span<TreeNode* const> tree,
                           uint8_t* arguments);

    // Memory accesses whose position relative to the labels matters.
    static bool IsOrderDependant(Decoders::InstName name) noexcept;

    // The five patterns, built once.
    struct PatternTrees {
        std::span<const IPatternTreeNode* const> FsiGetAddress;
        std::span<const IPatternTreeNode* const> FsiGetAddressV2;
        std::span<const IPatternTreeNode* const> FsiIsLastWarpThread;
        std::span<const IPatternTreeNode* const> FsiBegin;
        std::span<const IPatternTreeNode* const> FsiEnd;
    };
    static const PatternTrees& Patterns();
};

} // namespace Tarnvale::Graphics::Shader::Translation
