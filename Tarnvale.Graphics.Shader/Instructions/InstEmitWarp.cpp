// Warp votes (VOTE), shuffles (SHFL) and swizzled quad adds (FSWZADD);
// barriers (BAR, MEMBAR, DEPBAR) and NOP. The shuffles are left to later
// passes to adapt to the host.

#include "Tarnvale.Graphics.Shader/Instructions/InstEmitWarp.h"

#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitOperands.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using namespace Translation::EmitterContextInsts;
using namespace InstEmitOperands;
using Decoders::BarOp;
using Decoders::ShuffleMode;
using Decoders::VoteMode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using Translation::EmitterContext;

namespace {

// The Maxwell warp.
constexpr int32_t WarpSize = 32;

// The size is asked for while the shader is being translated, so the choice between the narrow and
// wide paths below is fixed in the emitted code and costs no test at run time.
int32_t SubgroupSize(EmitterContext& context) {
    return context.GpuAccessor().QueryHostSubgroupSize();
}

} // namespace

// Yields one 32-bit word, with bit n standing for lane n of the current lane's group of 32. The
// words not needed are still computed: the right one is picked by selects, not branches, so every
// lane runs the same ballots.
Operand* EmitBallot(EmitterContext& context, Operand* predicate) {
    const int32_t subgroupSize = SubgroupSize(context);
    // With 32 lanes or fewer, word 0 already holds the whole subgroup, and the lane number is not
    // needed.
    if (subgroupSize <= WarpSize) {
        return Ballot(context, predicate, 0);
    }
    Operand* lane = Load(context, StorageKind::Input, IoVariable::SubgroupLaneId);
    if (subgroupSize == 2 * WarpSize) {
        Operand* word0 = Ballot(context, predicate, 0);
        Operand* word1 = Ballot(context, predicate, 1);
        // Bit 5 of the lane number tells the halves apart: lane 20 gives 0 and takes word 0, lane
        // 40 gives 32 and takes word 1. The condition is therefore 0 or 32, not 0 or -1.
        Operand* upperHalf = BitwiseAnd(context, lane, Const(context, WarpSize));
        return ConditionalSelect(context, upperHalf, word1, word0);
    }
    // Up to 128 lanes: the word is lane / 32.
    Operand* wordIndex = ShiftRightU32(context, lane, Const(context, 5));
    Operand* result = Ballot(context, predicate, 0);
    // Word 0 is the starting value, and each pass replaces it if the lane lies in word j. At most
    // one comparison can hold: lane 70 has word index 70 >> 5 = 2, so only the pass for j = 2
    // changes the result.
    for (int32_t j = 1; j < 4; j++) {
        Operand* isWord = ICompareEqual(context, wordIndex, Const(context, j));
        Operand* word = Ballot(context, predicate, j);
        result = ConditionalSelect(context, isWord, word, result);
    }
    return result;
}

// A host vote covers the whole subgroup, so it is used only when that is no wider than 32 lanes.
// Otherwise it would mix the votes of several groups of 32, and the answer is worked out from the
// ballot word instead.
Operand* EmitVote(EmitterContext& context, VoteMode mode, Operand* predicate) {
    if (SubgroupSize(context) <= WarpSize) {
        switch (mode) {
        case VoteMode::All:
            return VoteAll(context, predicate);
        case VoteMode::Any:
            return VoteAny(context, predicate);
        case VoteMode::Eq:
            return VoteAllEqual(context, predicate);
        default:
            return nullptr;
        }
    }

    Operand* ballot = EmitBallot(context, predicate);
    // Every lane that takes part voted true.
    auto allTrue = [&] {
        // A ballot of constant true has a bit for each participating lane, so lanes that take no
        // part are clear on both sides and cannot spoil the comparison. If lanes 0 to 3 take part
        // and 0 and 2 vote true, 0x5 differs from 0xF. Being in a lambda, this second ballot is
        // appended only for All and Eq.
        Operand* participants = EmitBallot(context, Const(context, -1));
        return ICompareEqual(context, ballot, participants);
    };
    switch (mode) {
    case VoteMode::All:
        return allTrue();
    case VoteMode::Any:
        return ICompareNotEqual(context, ballot, Const(context, 0));
    // The votes agree when all are true or none is, so either an all-participants word or an empty
    // one counts.
    case VoteMode::Eq: {
        Operand* all = allTrue();
        Operand* none = ICompareEqual(context, ballot, Const(context, 0));
        return BitwiseOr(context, all, none);
    }
    default:
        return nullptr;
    }
}

// --- The forms ---------------------------------------------------------------

void Vote(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstVote>();
    Operand* predicate = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    Operand* vote = EmitVote(context, op.VoteMode(), predicate);
    // For an unknown mode the predicate destination is left unwritten and translation goes on; the
    // ballot below does not depend on the mode.
    if (vote != nullptr) {
        Copy(context, Predicate(context, op.VoteDest()), vote);
    } else {
        context.GpuAccessor().Log("Invalid vote operation: " + Decoders::ToString(op.VoteMode()) + ".");
    }
    // A ballot sent to RZ would be discarded, so its instructions are not appended.
    if (op.Dest() != Decoders::RegisterZeroIndex) {
        Operand* ballot = EmitBallot(context, predicate);
        Copy(context, Gpr(context, op.Dest()), ballot);
    }
}

void Shfl(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstShfl>();
    Operand* value = Gpr(context, op.SrcA());
    // Lane and mask are chosen independently, so either may be an immediate while the other is a
    // register.
    Operand* lane = op.BImm() ? Const(context, op.SrcBImm()) : Gpr(context, op.SrcB());
    Operand* mask = op.CImm() ? Const(context, op.SrcCImm()) : Gpr(context, op.SrcC());
    EmitterContext::OperandPair result;
    switch (op.ShuffleMode()) {
    case ShuffleMode::Index:
        result = Shuffle(context, value, lane, mask);
        break;
    case ShuffleMode::Up:
        result = ShuffleUp(context, value, lane, mask);
        break;
    case ShuffleMode::Down:
        result = ShuffleDown(context, value, lane, mask);
        break;
    case ShuffleMode::Butterfly:
        result = ShuffleXor(context, value, lane, mask);
        break;
    }
    Copy(context, Gpr(context, op.Dest()), result.first);
    // Each shuffle returns a pair: the shuffled value, and a validity result that goes to a
    // predicate of its own.
    Copy(context, Predicate(context, op.ShuffleValidDest()), result.second);
}

void Fswzadd(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFswzadd>();
    Operand* result = FPSwizzleAdd(context, Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), op.SwizzleMask());
    // This copy must come before the flag tests, which read the register back rather than the
    // computed value.
    Copy(context, Gpr(context, op.Dest()), result);
    if (!op.WriteCC()) {
        return;
    }
    // The flags test the destination register, which holds the result (or
    // reads 0.0 when it is RZ).
    Operand* isZero = FPCompareEqual(context, Gpr(context, op.Dest()), ConstFloat(context, 0.0f), Instruction::FP32);
    Copy(context, Flag(context, ZeroFlag), isZero);
    Operand* isNegative =
        FPCompareLess(context, Gpr(context, op.Dest()), ConstFloat(context, 0.0f), Instruction::FP32);
    Copy(context, Flag(context, NegativeFlag), isNegative);
}

void Bar(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstBar>();
    // Only these stages have workgroups to wait for.
    InstEmitHelper::RequireStage(context, "BAR", {ShaderStage::Compute, ShaderStage::TessellationControl});
    // The barrier number and thread count are not read.
    if (op.BarOp() == BarOp::Sync) {
        context.Add(Instruction::Barrier, nullptr);
        return;
    }
    // Any other mode appends nothing and is only logged. The stage requirement above has been
    // applied by then, whatever the mode.
    context.GpuAccessor().Log("Invalid barrier mode: " + Decoders::ToString(op.BarOp()) + ".");
}

void Membar(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstMembar>();
    // Only level 0 gets the group barrier; every other level value falls to the full memory
    // barrier.
    context.Add(op.MembarLevel() == 0 ? Instruction::GroupMemoryBarrier : Instruction::MemoryBarrier, nullptr);
}

void Depbar(EmitterContext& context) {
    // The dependency wait of the hardware's scoreboard has no equivalent.
    static_cast<void>(context.GetOp<Decoders::InstDepbar>());
}

// Appends nothing; the decoded form is fetched and discarded.
void Nop(EmitterContext& context) {
    static_cast<void>(context.GetOp<Decoders::InstNop>());
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
