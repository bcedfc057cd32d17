// Branches (BRA, BRX), calls (CAL), returns and exits (RET, EXIT), discards
// (KIL) and the synchronisation-stack pushes (SSY, PBK, PCNT) and pops (SYNC,
// BRK, CONT).
//
// The driver wraps most instructions in a skip on their guard predicate; BRA
// and the pops with at most one possible target read their guard here (see
// EmitBranch).

#include "Tarnvale.Graphics.Shader/Instructions/InstEmitFlowControl.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/Block.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitIntegerCompare.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitOperands.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using namespace Translation::EmitterContextInsts;
using namespace InstEmitOperands;
using Decoders::Block;
using Decoders::Ccc;
using Decoders::DecodedFunction;
using Decoders::DecodedFunctionType;
using Decoders::PushOpInfo;
using Decoders::SyncTarget;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;
using Translation::EmitterContext;

namespace {

constexpr int32_t AlwaysCondition = 15;

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

void Branch(EmitterContext& context, Operand* label) {
    context.Add(Instruction::Branch, label);
}

void MarkLabel(EmitterContext& context, Operand* label) {
    context.Add(Instruction::MarkLabel, label);
}

void ReturnNoValue(EmitterContext& context) {
    context.Add(Instruction::Return, nullptr);
}

// The shader's end: the epilogue, then the return unless the epilogue ended
// in an unconditional discard.
void EmitShaderReturn(EmitterContext& context) {
    if (context.PrepareForReturn()) {
        ReturnNoValue(context);
    }
}

// An instruction that ends its block emitted nothing that leaves the block.
// The next block in the list is not a successor of this one, so letting
// control fall into it would run code the shader never reaches from here;
// end the block with a return instead: the shader's end in the entry
// function, a plain return in any other.
void EndBlockWithoutSuccessor(EmitterContext& context) {
    if (context.CurrentBlock == nullptr || context.CurrentBlock->HasNext()) {
        return;
    }
    if (context.IsNonMain) {
        ReturnNoValue(context);
    } else {
        EmitShaderReturn(context);
    }
}

bool IsConstantZero(const Operand* operand) {
    return operand->Type == OperandType::Constant && operand->Value == 0;
}

uint64_t PushTarget(const SyncTarget& target) {
    return target.PushOp->Op.GetAbsoluteAddress();
}

// The local that tells a pop which push it returns to. The decoder makes one
// per (push, consuming block) pair; a block that more than one push can
// reach uses the local of its first merge target for all of them, so that
// the push executed last decides, as the hardware stack's top entry does. With
// one local per push, a pop after nested pushes would test the outer push's
// id first and find it set, and a path that ran only the second push would
// test a local nothing wrote.
Operand* IdLocal(Block& consumer) {
    const SyncTarget& first = consumer.MergeTargets.EntryAt(0).second;
    Operand* const* local = first.PushOp->Consumers.TryGet(&consumer);
    if (local == nullptr) {
        throw Common::InvalidOperationException("The push at " + Hex(first.PushOp->Op.Address) +
                                                " has no id local for the block at " +
                                                Hex(consumer.StartAddress) + ".");
    }
    return *local;
}

} // namespace

void EmitBranch(EmitterContext& context, uint64_t targetAddress) {
    const Decoders::InstOp& op = context.CurrentOp;
    if (targetAddress == op.Address + 8) {
        return;
    }
    const Decoders::InstWord word(op.Word);
    Operand* label = context.EnsureBlockLabel(targetAddress).Label;
    Operand* pred = Predicate(context, word.Pred());
    const bool always = word.Pred() == Decoders::PredicateTrueIndex;

    if (word.ConditionCode() == AlwaysCondition) {
        if (always) {
            Branch(context, label);
        } else if (word.PredInv()) {
            BranchIfFalse(context, label, pred);
        } else {
            BranchIfTrue(context, label, pred);
        }
        return;
    }

    // A code without a test counts as true.
    Operand* condition = GetCondition(context, static_cast<Ccc>(word.ConditionCode()), -1);
    if (!always) {
        Operand* guard = word.PredInv() ? BitwiseNot(context, pred) : pred;
        condition = BitwiseAnd(context, guard, condition);
    }
    BranchIfTrue(context, label, condition);
}

void EmitBrkContSync(EmitterContext& context) {
    Block* block = context.CurrentBlock;
    // A pop the decoder found no push for appends nothing: control goes on
    // into the next block, which is where an enclosing push's target usually
    // lies.
    if (block == nullptr || block->MergeTargets.Empty()) {
        return;
    }
    if (block->MergeTargets.Count() == 1) {
        EmitBranch(context, PushTarget(block->MergeTargets.EntryAt(0).second));
        return;
    }
    // No final branch: when no id matches, control falls through.
    for (const auto& [pushAddress, target] : block->MergeTargets) {
        static_cast<void>(pushAddress);
        Operand* label = context.EnsureBlockLabel(PushTarget(target)).Label;
        Operand* local = IdLocal(*block);
        Operand* matches = ICompareEqual(context, local, Const(context, target.PushOpId));
        BranchIfTrue(context, label, matches);
    }
}

void EmitPbkPcntSsy(EmitterContext& context) {
    Block* block = context.CurrentBlock;
    if (block == nullptr) {
        return;
    }
    const uint64_t address = context.CurrentOp.Address;
    auto found = std::find_if(block->PushOps.begin(), block->PushOps.end(),
                              [address](const PushOpInfo* push) { return push->Op.Address == address; });
    // A push the decoder made no record of has no pop that returns to it.
    if (found == block->PushOps.end()) {
        return;
    }
    for (const auto& [consumer, local] : (*found)->Consumers) {
        static_cast<void>(local);
        const SyncTarget* target = consumer->MergeTargets.TryGet(address);
        if (target == nullptr) {
            throw Common::InvalidOperationException("The block at " + Hex(consumer->StartAddress) +
                                                    " has no merge target for the push at " + Hex(address) + ".");
        }
        Copy(context, IdLocal(*consumer), Const(context, target->PushOpId));
    }
}

// --- The forms ---------------------------------------------------------------

void Bra(EmitterContext& context) {
    static_cast<void>(context.GetOp<Decoders::InstBra>());
    const Block* block = context.CurrentBlock;
    // The decoder made the target the block's last successor.
    const uint64_t target = block != nullptr && !block->Successors.empty() ? block->Successors.back()->StartAddress
                                                                           : context.CurrentOp.GetAbsoluteAddress();
    EmitBranch(context, target);
}

void Brk(EmitterContext& context) {
    static_cast<void>(context.GetOp<Decoders::InstBrk>());
    EmitBrkContSync(context);
}

void Cont(EmitterContext& context) {
    static_cast<void>(context.GetOp<Decoders::InstCont>());
    EmitBrkContSync(context);
}

void Sync(EmitterContext& context) {
    static_cast<void>(context.GetOp<Decoders::InstSync>());
    EmitBrkContSync(context);
}

void Pbk(EmitterContext& context) {
    static_cast<void>(context.GetOp<Decoders::InstPbk>());
    EmitPbkPcntSsy(context);
}

void Pcnt(EmitterContext& context) {
    static_cast<void>(context.GetOp<Decoders::InstPcnt>());
    EmitPbkPcntSsy(context);
}

void Ssy(EmitterContext& context) {
    static_cast<void>(context.GetOp<Decoders::InstSsy>());
    EmitPbkPcntSsy(context);
}

void Brx(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstBrx>();
    Block* block = context.CurrentBlock;

    // The jump-table targets follow the fall-through block, when there is one.
    std::vector<Block*> targets;
    if (block != nullptr) {
        const std::size_t skip = block->HasNext() ? 1 : 0;
        if (block->Successors.size() > skip) {
            targets.assign(block->Successors.begin() + static_cast<std::ptrdiff_t>(skip), block->Successors.end());
        }
    }
    if (targets.empty()) {
        context.GpuAccessor().Log("Failed to find targets for BRX instruction at " + Hex(context.CurrentOp.Address) +
                                  ".");
        EndBlockWithoutSuccessor(context);
        return;
    }

    // The table value plus the BRX's own target is the address to go to.
    Operand* tableValue = Gpr(context, op.SrcA());
    Operand* base = Const(context, static_cast<int32_t>(static_cast<uint32_t>(context.CurrentOp.GetAbsoluteAddress())));
    Operand* address = IAdd(context, tableValue, base);

    std::stable_sort(targets.begin(), targets.end(),
                     [](const Block* a, const Block* b) { return a->StartAddress < b->StartAddress; });

    // Targets that follow the BRX and are entered only from it can test the
    // address on entry, each handing on to the next higher one; the highest
    // takes whatever is left.
    const bool chain = std::all_of(targets.begin(), targets.end() - 1, [block](const Block* target) {
        return target->Predecessors.size() <= 1 && target->StartAddress > block->StartAddress;
    });

    if (chain) {
        for (std::size_t i = 0; i + 1 < targets.size(); i++) {
            const Block* current = targets[i];
            const Block* next = targets[i + 1];
            if (current->StartAddress == next->StartAddress) {
                continue;
            }
            EmitterContext::BlockLabel& label = context.EnsureBlockLabel(current->StartAddress);
            label.ChainValue = address;
            label.ChainNextAddress = next->StartAddress;
            label.ChainTarget = static_cast<int32_t>(static_cast<uint32_t>(current->StartAddress));
        }
        Branch(context, context.EnsureBlockLabel(targets.front()->StartAddress).Label);
        return;
    }

    // Compare and branch from the highest address down; the lowest takes
    // whatever is left.
    for (std::size_t i = targets.size() - 1; i > 0; i--) {
        const Block* target = targets[i];
        if (i + 1 < targets.size() && targets[i + 1]->StartAddress == target->StartAddress) {
            continue;
        }
        Operand* label = context.EnsureBlockLabel(target->StartAddress).Label;
        Operand* targetAddress = Const(context, static_cast<int32_t>(static_cast<uint32_t>(target->StartAddress)));
        Operand* matches = ICompareEqual(context, address, targetAddress);
        BranchIfTrue(context, label, matches);
    }
    Branch(context, context.EnsureBlockLabel(targets.front()->StartAddress).Label);
}

void Cal(EmitterContext& context) {
    static_cast<void>(context.GetOp<Decoders::InstCal>());
    const DecodedFunction* callee = context.Program.GetFunctionByAddress(context.CurrentOp.GetAbsoluteAddress());
    if (callee == nullptr) {
        return;
    }
    switch (callee->Type) {
    case DecodedFunctionType::Regular:
        context.Add(Instruction::Call, nullptr, {Const(context, callee->Id)});
        break;
    case DecodedFunctionType::FSIBegin:
        context.Add(Instruction::FSIBegin, nullptr);
        break;
    case DecodedFunctionType::FSIEnd:
        context.Add(Instruction::FSIEnd, nullptr);
        break;
    default:
        break;
    }
}

void Exit(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstExit>();
    if (context.IsNonMain) {
        context.GpuAccessor().Log("EXIT at " + Hex(context.CurrentOp.Address) +
                                  " outside the entry function is not translated.");
        EndBlockWithoutSuccessor(context);
        return;
    }
    if (op.ConditionCode() == AlwaysCondition) {
        EmitShaderReturn(context);
        return;
    }
    // A code without a test never exits.
    Operand* condition = GetCondition(context, static_cast<Ccc>(op.ConditionCode()), 0);
    if (IsConstantZero(condition)) {
        return;
    }
    Operand* stay = OperandHelper::Label(context.Arena());
    BranchIfFalse(context, stay, condition);
    EmitShaderReturn(context);
    MarkLabel(context, stay);
}

void Ret(EmitterContext& context) {
    static_cast<void>(context.GetOp<Decoders::InstRet>());
    if (context.IsNonMain) {
        ReturnNoValue(context);
        return;
    }
    context.GpuAccessor().Log("RET at " + Hex(context.CurrentOp.Address) + " in the entry function is not translated.");
    EndBlockWithoutSuccessor(context);
}

void Kil(EmitterContext& context) {
    static_cast<void>(context.GetOp<Decoders::InstKil>());
    // Only fragments can be discarded.
    InstEmitHelper::RequireStage(context, "KIL", {ShaderStage::Fragment});
    context.Add(Instruction::Discard, nullptr);
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
