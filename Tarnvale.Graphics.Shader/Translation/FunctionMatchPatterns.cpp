// The instruction patterns of the fragment-shader-interlock routines.
//
// Each pattern lists its root trees in order; under a node its inputs come in
// the order the tree builder records them: the guard (unless the form has
// none), the source predicate, then the A, B (or Rb2) and C registers, and for
// a branch the label it goes back to.

#include <array>
#include <initializer_list>

#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/Translation/FunctionMatch.h"

namespace Tarnvale::Graphics::Shader::Translation {

using namespace Decoders;

namespace {

// The constant inputs PT and RZ.
constexpr PatternTreeNodeUse Pt{nullptr, -1, false};
// Pt and Rz hold the same value, so a pattern cannot tell a constant predicate from a constant
// register; the two names only show the reader which kind of input stands at that place.
constexpr PatternTreeNodeUse Rz{nullptr, -1, false};

// The function input held in argument k.
constexpr PatternTreeNodeUse Arg(int32_t k, bool inverted = false) { return {nullptr, -(k + 2), inverted}; }

// Output index of a node (0: the predicate when it has one, else the register).
PatternTreeNodeUse Out(const IPatternTreeNode* node, int32_t index = 0, bool inverted = false) {
    return {node, index, inverted};
}
// For nodes that write both a predicate and a register, as Lop and Vote do, index 0 is the
// predicate and index 1 the register. Using Out where the register is meant would ask for the
// wrong output.
PatternTreeNodeUse Out1(const IPatternTreeNode* node) { return {node, 1, false}; }

// Makes pattern nodes in the given arena. The nodes and root lists it returns stay there after the
// builder is gone, so they can be used for as long as the arena lives.
class PatternBuilder {
public:
    explicit PatternBuilder(Common::Arena& arena) : arena_(arena) {}

    // The roots are copied into the arena because the array behind an initializer list ends with
    // the calling expression, while the returned span has to last as long as the nodes.
    std::span<const IPatternTreeNode* const> Pattern(std::initializer_list<const IPatternTreeNode*> roots) {
        std::span<const IPatternTreeNode*> copy = arena_.NewArray<const IPatternTreeNode*>(roots.size());
        std::size_t i = 0;
        for (const IPatternTreeNode* root : roots) {
            copy[i++] = root;
        }
        return copy;
    }

    // --- Node factories ----------------------------------------------------

    PatternTreeNode<InstBfiI>* Bfi(int32_t imm) {
        // The immediate is captured by value, as are the parameters of the factories below: the
        // test is stored in the node and runs long after this call has returned, when a reference
        // to the parameter would dangle.
        return Node<InstBfiI>(InstName::Bfi, [imm](const InstBfiI& op) { return !op.Bit<47>() && op.Imm20() == imm; },
                              /*isImm=*/true);
    }

    PatternTreeNode<InstBra>* Bra() {
        return Node<InstBra>(InstName::Bra,
                             [](const InstBra& op) { return op.ConditionCode() == 15 && !op.Bit<5>(); });
    }

    PatternTreeNode<InstCal>* Cal() {
        return Node<InstCal>(InstName::Cal, [](const InstCal& op) { return !op.Bit<5>() && op.Bit<6>(); });
    }

    PatternTreeNode<InstFloR>* FloU32() {
        return Node<InstFloR>(InstName::Flo, [](const InstFloR& op) {
            return !op.Bit<48>() && !op.Bit<41>() && !op.Bit<40>() && !op.Bit<47>();
        });
    }

    PatternTreeNode<InstIaddC>* Iadd(bool x, int32_t slot, int32_t offset) {
        // The test covers the constant-buffer slot and offset as well as the flags, because a
        // constant-buffer operand is not among the node's inputs: the patterns list only the guard
        // and the A register for this form.
        return Node<InstIaddC>(InstName::Iadd, [x, slot, offset](const InstIaddC& op) {
            return !op.Bit<50>() && !op.Bit<47>() && op.Bit<43>() == x && (op.Bits<48, 2>()) == 0 &&
                   op.CbufSlot() == slot && op.CbufOffset() == offset;
        });
    }

    PatternTreeNode<InstIadd32i>* Iadd32i(int32_t imm) {
        return Node<InstIadd32i>(InstName::Iadd32i, [imm](const InstIadd32i& op) {
            return !op.Bit<54>() && !op.Bit<52>() && !op.Bit<53>() && (op.Bits<55, 2>()) == 0 && op.Imm32() == imm;
        });
    }

    PatternTreeNode<InstIscaddR>* Iscadd(bool cc, uint32_t shift) {
        return Node<InstIscaddR>(InstName::Iscadd, [cc, shift](const InstIscaddR& op) {
            return op.Bit<47>() == cc && (op.Bits<48, 2>()) == 0 && (op.Bits<39, 5>()) == shift;
        });
    }

    PatternTreeNode<InstIscaddC>* Iscadd(bool cc, uint32_t shift, int32_t slot, int32_t offset) {
        return Node<InstIscaddC>(InstName::Iscadd, [cc, shift, slot, offset](const InstIscaddC& op) {
            return op.Bit<47>() == cc && (op.Bits<48, 2>()) == 0 && (op.Bits<39, 5>()) == shift &&
                   op.CbufSlot() == slot && op.CbufOffset() == offset;
        });
    }

    PatternTreeNode<InstIsetpR>* IsetpU32(uint32_t comparison) {
        return Node<InstIsetpR>(InstName::Isetp, [comparison](const InstIsetpR& op) {
            return !op.Bit<48>() && (op.Bits<49, 3>()) == comparison && (op.Bits<45, 2>()) == 0;
        });
    }

    PatternTreeNode<InstWord>* Label() {
        // Built without Node(), which always sets the type Op. The name Invalid and the test that
        // accepts every word are placeholders, since a label has no instruction to examine.
        return arena_.New<PatternTreeNode<InstWord>>(
            arena_, InstName::Invalid, [](const InstWord&) { return true; }, TreeNodeType::Label);
    }

    PatternTreeNode<InstLopR>* Lop(bool negB, uint32_t operation) {
        return Node<InstLopR>(InstName::Lop, [negB, operation](const InstLopR& op) {
            return !op.Bit<39>() && op.Bit<40>() == negB && !op.Bit<47>() && !op.Bit<43>() &&
                   (op.Bits<41, 2>()) == operation && (op.Bits<44, 2>()) == 0;
        });
    }

    PatternTreeNode<InstLop32i>* Lop32i(uint32_t operation, int32_t imm) {
        return Node<InstLop32i>(InstName::Lop32i, [operation, imm](const InstLop32i& op) {
            return !op.Bit<55>() && !op.Bit<56>() && !op.Bit<57>() && !op.Bit<52>() &&
                   (op.Bits<53, 2>()) == operation && op.Imm32() == imm;
        });
    }

    PatternTreeNode<InstMembar>* Membar(uint32_t level) {
        return Node<InstMembar>(InstName::Membar, [level](const InstMembar& op) { return (op.Bits<8, 2>()) == level; });
    }

    PatternTreeNode<InstPopcR>* Popc() {
        return Node<InstPopcR>(InstName::Popc, [](const InstPopcR& op) { return !op.Bit<40>(); });
    }

    PatternTreeNode<InstRet>* Ret() {
        return Node<InstRet>(InstName::Ret, [](const InstRet& op) { return op.ConditionCode() == 15; });
    }

    PatternTreeNode<InstS2r>* S2r(uint32_t specialRegister) {
        return Node<InstS2r>(InstName::S2r,
                             [specialRegister](const InstS2r& op) { return (op.Bits<20, 8>()) == specialRegister; });
    }

    PatternTreeNode<InstShrI>* ShrU32W(int32_t imm) {
        return Node<InstShrI>(
            InstName::Shr,
            [imm](const InstShrI& op) {
                return !op.Bit<48>() && !op.Bit<40>() && op.Bit<39>() && (op.Bits<43, 2>()) == 0 && op.Imm20() == imm;
            },
            /*isImm=*/true);
    }

    // The order is the number of labels that must come before the load. It tells a load ahead of a
    // loop from the same load inside it, which the instruction word alone cannot do.
    PatternTreeNode<InstLdg>* LdgE(uint32_t cache, uint32_t size, uint8_t order) {
        return Node<InstLdg>(
            InstName::Ldg,
            [cache, size](const InstLdg& op) {
                return op.Bit<45>() && (op.Bits<46, 2>()) == cache && (op.Bits<48, 3>()) == size;
            },
            /*isImm=*/false, order);
    }

    PatternTreeNode<InstRed>* RedE(uint32_t operation, uint32_t size, uint8_t order) {
        return Node<InstRed>(
            InstName::Red,
            [operation, size](const InstRed& op) {
                return op.Bit<48>() && (op.Bits<23, 3>()) == operation && (op.Bits<20, 3>()) == size;
            },
            /*isImm=*/false, order);
    }

    PatternTreeNode<InstVote>* Vote(uint32_t mode) {
        return Node<InstVote>(InstName::Vote, [mode](const InstVote& op) { return (op.Bits<48, 2>()) == mode; });
    }

    // The flags select which 16-bit halves are multiplied and how the partial result is combined.
    // All of them are tested, because the three Xmad nodes of one multiplication differ in little
    // else.
    PatternTreeNode<InstXmadR>* Xmad(uint32_t cop, bool psl, bool mrg, bool hiloA, bool hiloB) {
        return Node<InstXmadR>(InstName::Xmad, [cop, psl, mrg, hiloA, hiloB](const InstXmadR& op) {
            return (op.Bits<50, 3>()) == cop && op.Bit<36>() == psl && op.Bit<37>() == mrg && op.Bit<53>() == hiloA &&
                   op.Bit<35>() == hiloB;
        });
    }

private:
    // Takes isImm before order, whereas the constructor of PatternTreeNode takes order before
    // isImm. Both convert silently to each other, so swapped arguments would still compile and
    // give a node that tests the wrong things.
    template <typename T, typename F>
    PatternTreeNode<T>* Node(InstName name, F match, bool isImm = false, uint8_t order = 0) {
        return arena_.New<PatternTreeNode<T>>(arena_, name, typename PatternTreeNode<T>::MatchFunction(match),
                                              TreeNodeType::Op, order, isImm);
    }

    Common::Arena& arena_;
};

// Keeps the arena together with the trees, because the spans in Trees point to memory that Arena
// owns.
struct PatternStore {
    PatternStore();

    Common::Arena Arena;
    FunctionMatch::PatternTrees Trees;
};

// Builds inner nodes before the nodes that use them, since a use holds a pointer to its producer.
// A value that no other node consumes, or an instruction with an effect, becomes a root.
PatternStore::PatternStore() {
    PatternBuilder b(Arena);

    // Special registers are compared by number only.
    auto s2r = [&b](uint32_t reg) { return b.S2r(reg)->With({Pt}); };

    // FsiGetAddress.
    {
        auto* lowByteOf28 = b.Lop32i(0, 0xFF)->With({Pt, Out(s2r(28))});
        auto* lowByteOf15 = b.Lop32i(0, 0xFF)->With({Pt, Out(s2r(15))});
        // Joins the two low bytes into one index. If register 28 reads 0x105 and register 15 reads
        // 0x20007, the bytes are 5 and 7, and the result is (5 << 8) + 7 = 0x507. The first root
        // then shifts this left by 2 and adds a constant-buffer word.
        auto* scaled = b.Iscadd(false, 8)->With({Pt, Out(lowByteOf28), Out(lowByteOf15)});
        // No input links the Iadd on offset 405 to the Iscadd on offset 404. Only the cc flag on
        // one, the x flag on the other and their places in the list express that the two belong
        // together.
        Trees.FsiGetAddress = b.Pattern({
            b.Iscadd(true, 2, 0, 404)->With({Pt, Out(scaled)}),
            b.ShrU32W(16)->With({Pt, Out(s2r(15))}),
            b.Iadd32i(512)->With({Pt, Out(b.Lop32i(0, 0xFE00)->With({Pt, Out(s2r(15))}))}),
            b.Iadd(true, 0, 405)->With({Pt, Rz}),
            b.Ret()->With({Pt}),
        });
    }

    // FsiGetAddressV2.
    {
        // Here a single Bfi does the joining that takes an Lop32i and an Iscadd in the first
        // pattern. It has only two register inputs after the guard, because its B operand is the
        // immediate.
        auto* inserted =
            b.Bfi(2056)->With({Pt, Out(s2r(28)), Out(b.Lop32i(0, 0xFF)->With({Pt, Out(s2r(15))}))});
        // The same five roots as in FsiGetAddress, but with the Iscadd third instead of first.
        // Roots are listed in order, so this arrangement needs a pattern of its own.
        Trees.FsiGetAddressV2 = b.Pattern({
            b.ShrU32W(16)->With({Pt, Out(s2r(15))}),
            b.Iadd32i(512)->With({Pt, Out(b.Lop32i(0, 0xFE00)->With({Pt, Out(s2r(15))}))}),
            b.Iscadd(true, 2, 0, 404)->With({Pt, Out(inserted)}),
            b.Iadd(true, 0, 405)->With({Pt, Rz}),
            b.Ret()->With({Pt}),
        });
    }

    // FsiIsLastWarpThread.
    {
        // The value used below is the register result of this Lop, hence Out1; its predicate
        // output is not used.
        auto* lop = b.Lop(true, 3)->With({Pt, Rz, Out(s2r(19))});
        auto* compare = b.IsetpU32(5)->With({Pt, Pt, Out1(lop), Rz});
        auto* vote = b.Vote(1)->With({Pt, Out(compare)});
        // Finds the highest set bit of the vote's mask. For a mask of 0x16, with bits 1, 2 and 4
        // set, it gives 4, and the comparison with special register 0 then holds only for the
        // thread numbered 4.
        auto* first = b.FloU32()->With({Pt, Out1(vote)});
        Trees.FsiIsLastWarpThread = b.Pattern({
            b.IsetpU32(2)->With({Pt, Pt, Out(first), Out(s2r(0))}),
            b.Ret()->With({Pt}),
        });
    }

    // The test of the begin routine: the high 16 bits of the lock word equal
    // argument 3.
    auto highU16Equals = [&](uint8_t loadOrder) {
        // Each call creates its own load, shift and compare, so the test before the loop and the
        // one inside it are separate trees that differ only in the order of their load.
        auto* load = b.LdgE(1, 4, loadOrder)->With({Pt, Arg(1)});
        auto* high = b.ShrU32W(16)->With({Pt, Out(load)});
        return b.IsetpU32(2)->With({Pt, Pt, Out(high), Arg(3)});
    };

    // FsiBegin.
    {
        // The same node is both a root and the last input of the branch, which is how the pattern
        // says that the branch goes back to this very label. The load inside the loop has order 1
        // because one label precedes it.
        auto* label = b.Label();
        // The routine returns at once unless argument 0 is set. With a lock word of 0x00050003 and
        // argument 3 equal to 5, the first comparison succeeds and the routine returns; with
        // argument 3 equal to 6, it loops and reloads the word until the high half becomes 6.
        Trees.FsiBegin = b.Pattern({
            b.Cal(),
            b.Ret()->With({Arg(0, /*inverted=*/true)}),
            b.Ret()->With({Out(highU16Equals(0))}),
            label,
            b.Bra()->With({Out(highU16Equals(1), 0, /*inverted=*/true), Out(label)}),
            b.Ret()->With({Pt}),
        });
    }

    // FsiEnd.
    {
        // One vote feeds both the bit count and the search for the highest bit. A mask of 0x16
        // gives a count of 3 and a highest bit of 4, so thread 4 acts on behalf of three threads.
        auto* vote = b.Vote(0)->With({Pt, Pt});
        auto* count = b.Popc()->With({Pt, Out1(vote)});
        auto* first = b.FloU32()->With({Pt, Out1(vote)});
        auto* isFirst = b.IsetpU32(2)->With({Pt, Pt, Out(first), Out(s2r(0))});
        // The three Xmad nodes multiply argument 2 by the count in 16-bit steps. The low and
        // middle partial results both feed the last node, so changing the input order of any one
        // breaks the match.
        auto* low = b.Xmad(0, false, false, false, false)->With({Pt, Arg(2), Out(count), Rz});
        auto* middle = b.Xmad(0, false, true, false, true)->With({Pt, Arg(2), Out(count), Rz});
        auto* product = b.Xmad(4, true, false, true, true)->With({Pt, Arg(2), Out(middle), Out(low)});
        // The guard of the Red is the isFirst comparison instead of PT, so a single thread adds
        // the product for the whole group. The Membar stands ahead of it, which keeps the barrier
        // before the update of the lock word.
        Trees.FsiEnd = b.Pattern({
            b.Cal(),
            b.Ret()->With({Arg(0, /*inverted=*/true)}),
            b.Membar(3)->With({Pt}),
            b.Ret()->With({Out(b.IsetpU32(5)->With({Pt, Pt, Out(s2r(19)), Rz}))}),
            b.RedE(0, 0, 0)->With({Out(isFirst), Arg(1), Out(product)}),
            b.Ret()->With({Pt}),
        });
    }
}

} // namespace

// Concurrent first calls wait for a single construction, as the language guarantees for local
// statics. The store is const afterwards, so passes on several threads can read it without a lock.
const FunctionMatch::PatternTrees& FunctionMatch::Patterns() {
    // Built on first use and kept for the life of the process.
    static const PatternStore store;
    return store.Trees;
}

} // namespace Tarnvale::Graphics::Shader::Translation
