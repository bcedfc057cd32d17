// Bitwise logic: LOP and LOP32I (AND, OR, XOR or B, either operand inverted)
// and LOP3 (any function of three operands, given as a truth table).

#include "Tarnvale.Graphics.Shader/Instructions/InstEmitLogic.h"

#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/Decoders/Register.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitOperands.h"
#include "Tarnvale.Graphics.Shader/Instructions/Lop3Expression.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using namespace Translation::EmitterContextInsts;
using namespace InstEmitOperands;
using Decoders::LogicOp;
using Decoders::PredicateOp;
using Translation::EmitterContext;

// Emits the bitwise logic instructions as IR that computes one 32-bit result and then spreads it
// to its destinations. The LOP entry points take the second operand from a register, an immediate
// or a constant buffer and call EmitLop; the LOP3 ones do the same through EmitLop3. Both bodies
// hand the same result operand first to EmitLopPredWrite, then to the destination register and
// last to SetZnFlags, so predicate, register and flags describe one value. No state is kept
// between calls beyond what is appended to the context.
void EmitLopPredWrite(EmitterContext& context, Operand* result, PredicateOp predicateOp, int32_t destPred) {
    // The return comes before any comparison is appended, so forms without a predicate destination
    // can pass PT at no cost in IR.
    if (destPred == Decoders::PredicateTrueIndex) {
        return;
    }
    Operand* value;
    switch (predicateOp) {
    // F and T ignore the result and write a constant. An IR boolean is 0 or -1, so true is all
    // ones here, not 1.
    case PredicateOp::F:
        value = Const(context, 0);
        break;
    case PredicateOp::T:
        value = Const(context, -1);
        break;
    case PredicateOp::Zero:
        value = ICompareEqual(context, result, Const(context, 0));
        break;
    default: // NonZero
        value = ICompareNotEqual(context, result, Const(context, 0));
        break;
    }
    Copy(context, Predicate(context, destPred), value);
}

// The inversions are applied first, so logicOp works on the inverted operands: a = 0xF0, b = 0x3C,
// And and invertB give 0xF0 & ~0x3C = 0xC0, and a NonZero predicate becomes true. The extended
// flag does not alter the result; it is only passed to SetZnFlags.
void EmitLop(EmitterContext& context, LogicOp logicOp, PredicateOp predicateOp, Operand* a, Operand* b, int32_t rd,
             int32_t destPred, bool invertA, bool invertB, bool extended, bool writeCC) {
    if (invertA) {
        a = BitwiseNot(context, a);
    }
    if (invertB) {
        b = BitwiseNot(context, b);
    }
    Operand* result;
    switch (logicOp) {
    case LogicOp::And:
        result = BitwiseAnd(context, a, b);
        break;
    case LogicOp::Or:
        result = BitwiseOr(context, a, b);
        break;
    case LogicOp::Xor:
        result = BitwiseExclusiveOr(context, a, b);
        break;
    // The result is the operand b itself, after its optional inversion, so PassB with invertB
    // gives NOT b.
    default: // PassB
        result = b;
        break;
    }
    EmitLopPredWrite(context, result, predicateOp, destPred);
    Copy(context, Gpr(context, rd), result);
    InstEmitAluHelper::SetZnFlags(context, result, writeCC, extended);
}

namespace {

// The three-operand counterpart of EmitLop: the table stands in for both logicOp and the inversion
// flags, so operands arrive as they were read. The writes follow in the same order as in EmitLop.
void EmitLop3(EmitterContext& context, Operand* a, Operand* b, Operand* c, int32_t table, PredicateOp predicateOp,
              int32_t destPred, int32_t rd, bool extended, bool writeCC) {
    Operand* result = Lop3Expression::GetFromTruthTable(context, a, b, c, table);
    EmitLopPredWrite(context, result, predicateOp, destPred);
    Copy(context, Gpr(context, rd), result);
    InstEmitAluHelper::SetZnFlags(context, result, writeCC, extended);
}

} // namespace

// --- LOP --------------------------------------------------------------------

void LopR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstLopR>();
    EmitLop(context, op.LogicOp(), op.PredicateOp(), Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), op.Dest(),
            op.DestPred(), op.NegA(), op.NegB(), op.X(), op.WriteCC());
}

// EmitLop inverts the constant it is given, so NegB acts on the widened 32-bit value and not on
// the 20 encoded bits.
void LopI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstLopI>();
    EmitLop(context, op.LogicOp(), op.PredicateOp(), Gpr(context, op.SrcA()), Const(context, SignExtendImm20(op.Imm20())),
            op.Dest(), op.DestPred(), op.NegA(), op.NegB(), op.X(), op.WriteCC());
}

void LopC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstLopC>();
    EmitLop(context, op.LogicOp(), op.PredicateOp(), Gpr(context, op.SrcA()),
            Cbuf(context, op.CbufSlot(), op.CbufOffset()), op.Dest(), op.DestPred(), op.NegA(), op.NegB(), op.X(),
            op.WriteCC());
}

// The 32-bit immediate needs no widening. F is only a filler, because EmitLopPredWrite returns on
// PT before it looks at predicateOp.
void Lop32i(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstLop32i>();
    EmitLop(context, op.LogicOp(), PredicateOp::F, Gpr(context, op.SrcA()), Const(context, op.Imm32()), op.Dest(),
            Decoders::PredicateTrueIndex, op.NegA(), op.NegB(), op.X(), op.WriteCC());
}

// --- LOP3 -------------------------------------------------------------------
// Only the R form has a predicate destination and the extended zero flag.

void Lop3R(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstLop3R>();
    EmitLop3(context, Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), Gpr(context, op.SrcC()), op.TruthTable(),
             op.PredicateOp(), op.DestPred(), op.Dest(), op.X(), op.WriteCC());
}

// The immediate takes the place of b, while a and c remain registers.
void Lop3I(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstLop3I>();
    EmitLop3(context, Gpr(context, op.SrcA()), Const(context, SignExtendImm20(op.Imm20())), Gpr(context, op.SrcC()),
             op.TruthTable(), PredicateOp::F, Decoders::PredicateTrueIndex, op.Dest(), /*extended=*/false,
             op.WriteCC());
}

// Here b comes from the constant buffer; F is again a filler that PT keeps from being read.
void Lop3C(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstLop3C>();
    EmitLop3(context, Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()), Gpr(context, op.SrcC()),
             op.TruthTable(), PredicateOp::F, Decoders::PredicateTrueIndex, op.Dest(), /*extended=*/false,
             op.WriteCC());
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
