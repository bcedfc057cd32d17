// Moves (MOV, MOV32I), selects (SEL), register bits to predicates (R2P) and
// special registers (S2R).

#include "Tarnvale.Graphics.Shader/Instructions/InstEmitMove.h"

#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/GpuGraphicsState.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitOperands.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using namespace Translation::EmitterContextInsts;
using namespace InstEmitOperands;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using Translation::EmitterContext;

namespace {

// The Maxwell warp.
constexpr int32_t WarpSize = 32;

// For inputs read whole, with no index; the overload below adds one for vector inputs such as
// ThreadId.
Operand* LoadInput(EmitterContext& context, IoVariable variable) {
    return Load(context, StorageKind::Input, variable);
}

// The component is a constant fixed during translation, so a word that depends on the lane needs
// several loads and selects, as in EmitLoadSubgroupMask.
Operand* LoadInput(EmitterContext& context, IoVariable variable, int32_t component) {
    return Load(context, StorageKind::Input, variable, Const(context, component));
}

// Appends a copy into register rd and touches no condition flag, so the forms that end here change
// only rd.
void SetDest(EmitterContext& context, int32_t rd, Operand* value) {
    Copy(context, Gpr(context, rd), value);
}

// A true predicate, after the optional inversion, takes register srcA and a false one takes b.
// SelR, SelI and SelC differ only in how they build b.
void EmitSel(EmitterContext& context, int32_t rd, int32_t srcA, Operand* b, int32_t srcPred, bool srcPredInv) {
    Operand* pred = InstEmitHelper::GetPredicate(context, srcPred, srcPredInv);
    Operand* result = ConditionalSelect(context, pred, Gpr(context, srcA), b);
    SetDest(context, rd, result);
}

// x | y << 16 | z << 26 of the thread id.
Operand* LoadPackedThreadId(EmitterContext& context) {
    // Each load and shift has its own statement because C++ leaves the evaluation order of call
    // arguments open, and these calls append instructions. The fields are not masked, so they stay
    // apart only while x is below 65536 and y below 1024. For x = 3, y = 2, z = 1 the word is 3 +
    // 131072 + 67108864 = 67239939.
    Operand* x = LoadInput(context, IoVariable::ThreadId, 0);
    Operand* y = LoadInput(context, IoVariable::ThreadId, 1);
    Operand* yShifted = ShiftLeft(context, y, Const(context, 16));
    Operand* xy = BitwiseOr(context, x, yShifted);
    Operand* z = LoadInput(context, IoVariable::ThreadId, 2);
    Operand* zShifted = ShiftLeft(context, z, Const(context, 26));
    return BitwiseOr(context, xy, zShifted);
}

// The vertex count of a patch or primitive in bits 16 and up; 0 where the
// stage has none.
Operand* LoadInvocationInfo(EmitterContext& context) {
    const Translation::ShaderDefinitions& definitions = context.Definitions();
    switch (definitions.Stage) {
    case ShaderStage::TessellationControl:
    case ShaderStage::TessellationEvaluation: {
        // The patch size is an input read when the shader runs, so the shift has to be an
        // instruction; a patch of 4 vertices gives 4 << 16 = 262144.
        Operand* patchVertices = LoadInput(context, IoVariable::PatchVertices);
        return ShiftLeft(context, patchVertices, Const(context, 16));
    }
    case ShaderStage::Vertex:
    case ShaderStage::Geometry: {
        // The count comes from the topology in the graphics state during translation, so the
        // result is a constant that holds for that topology only. A count of 3 gives 3 << 16 =
        // 196608.
        const uint32_t count = static_cast<uint32_t>(InputTopologyExtensions::InputVertexCount(definitions.GraphicsState.Topology));
        return Const(context, static_cast<int32_t>(count << 16));
    }
    default:
        return Const(context, 0);
    }
}

// Turns a special register number into an operand for S2r. Runs of adjacent numbers become a
// component index by subtracting the first of the run. A number without a case, such as 36 between
// the two id runs, reads as 0 and nothing is logged here.
Operand* LoadSpecialRegister(EmitterContext& context, int32_t sreg) {
    switch (sreg) {
    case 0:
        return EmitLoadSubgroupLaneId(context);
    case 17:
        InstEmitHelper::RequireStage(context, "S2R of the invocation id",
                                     {ShaderStage::TessellationControl, ShaderStage::Geometry});
        return LoadInput(context, IoVariable::InvocationId);
    case 18: // the y direction
        // The register gets the bits of the float 1.0, 0x3F800000, and not the integer 1.
        return ConstFloat(context, 1.0f);
    case 19: // thread kill
        // Other stages read 0 here, with no RequireStage call, so the register can be read in any
        // stage.
        if (context.Definitions().Stage == ShaderStage::Fragment) {
            return LoadInput(context, IoVariable::ThreadKill);
        }
        return Const(context, 0);
    case 29:
        return LoadInvocationInfo(context);
    // Threads and thread blocks are those of compute shaders.
    case 32:
        InstEmitHelper::RequireStage(context, "S2R of the thread id", {ShaderStage::Compute});
        return LoadPackedThreadId(context);
    case 33:
    case 34:
    case 35:
        InstEmitHelper::RequireStage(context, "S2R of the thread id", {ShaderStage::Compute});
        // Numbers 33, 34 and 35 give components 0, 1 and 2, each in a full word, where 32 packs
        // all three into one.
        return LoadInput(context, IoVariable::ThreadId, sreg - 33);
    case 37:
    case 38:
    case 39:
        InstEmitHelper::RequireStage(context, "S2R of the thread block id", {ShaderStage::Compute});
        return LoadInput(context, IoVariable::CtaId, sreg - 37);
    case 56:
        // The masks go through EmitLoadSubgroupMask rather than LoadInput because a host subgroup
        // wider than 32 lanes spreads its mask over several words, while the register holds one.
        return EmitLoadSubgroupMask(context, IoVariable::SubgroupEqMask);
    case 57:
        return EmitLoadSubgroupMask(context, IoVariable::SubgroupLtMask);
    case 58:
        return EmitLoadSubgroupMask(context, IoVariable::SubgroupLeMask);
    case 59:
        return EmitLoadSubgroupMask(context, IoVariable::SubgroupGtMask);
    case 60:
        return EmitLoadSubgroupMask(context, IoVariable::SubgroupGeMask);
    default:
        // Clocks, hardware ids and the like have no host equivalent.
        return Const(context, 0);
    }
}

} // namespace

void EmitR2p(EmitterContext& context, Operand* value, Operand* mask, int32_t byteSel, bool ccpr) {
    // The & 3 keeps the shift at 0, 8, 16 or 24, so the highest bit tested below is 24 + 6 = 30.
    const int32_t byteShift = (byteSel & 3) * 8;
    // Z, N, C, V or P0-P6; PT is never written.
    const int32_t count = ccpr ? 4 : 7;
    // The loop runs during translation and appends one test and select per destination. The mask
    // is tested at bit i, without the byte shift, while the value is tested at byteShift + i: with
    // byteSel 2 and i 3 these are mask bit 3 and value bit 19.
    for (int32_t i = 0; i < count; i++) {
        Operand* maskBit = BitwiseAnd(context, mask, Const(context, static_cast<int32_t>(1u << i)));
        Operand* selected = ICompareNotEqual(context, maskBit, Const(context, 0));
        Operand* valueBit = BitwiseAnd(context, value, Const(context, static_cast<int32_t>(1u << (byteShift + i))));
        Operand* bit = ICompareNotEqual(context, valueBit, Const(context, 0));
        // The mask may be a register known only at run time, so each destination is written back
        // in every case; selecting the old value is what leaves an unmasked one unchanged.
        Operand* old = ccpr ? Flag(context, i) : Predicate(context, i);
        Operand* result = ConditionalSelect(context, selected, bit, old);
        Operand* dest = ccpr ? Flag(context, i) : Predicate(context, i);
        Copy(context, dest, result);
    }
}

Operand* EmitLoadSubgroupLaneId(EmitterContext& context) {
    Operand* lane = LoadInput(context, IoVariable::SubgroupLaneId);
    // The host size is queried during translation, so the test leaves no branch in the shader. Up
    // to 32 lanes the host lane already lies in 0-31.
    if (context.GpuAccessor().QueryHostSubgroupSize() <= WarpSize) {
        return lane;
    }
    // 32 is a power of two, so the mask 31 gives the lane modulo 32: host lane 45 becomes lane 13
    // of the second group.
    return BitwiseAnd(context, lane, Const(context, WarpSize - 1));
}

Operand* EmitLoadSubgroupMask(EmitterContext& context, IoVariable mask) {
    const int32_t subgroupSize = context.GpuAccessor().QueryHostSubgroupSize();
    // One word covers all lanes here, so component 0 is enough and the lane is not needed.
    if (subgroupSize <= WarpSize) {
        return LoadInput(context, mask, 0);
    }
    // The raw host lane is needed: EmitLoadSubgroupLaneId would drop the bits from 5 up, which are
    // the ones that pick the word.
    Operand* lane = LoadInput(context, IoVariable::SubgroupLaneId);
    if (subgroupSize == 2 * WarpSize) {
        // Bit 5 of the lane is set for lanes 32-63, so lane 40 gives 40 & 32 = 32, which is
        // nonzero and selects word 1; lane 10 gives 0 and selects word 0.
        Operand* upperHalf = BitwiseAnd(context, lane, Const(context, WarpSize));
        Operand* word1 = LoadInput(context, mask, 1);
        Operand* word0 = LoadInput(context, mask, 0);
        return ConditionalSelect(context, upperHalf, word1, word0);
    }
    // Up to 128 lanes: the word is lane / 32.
    Operand* wordIndex = ShiftRightU32(context, lane, Const(context, 5));
    // Word 0 is the starting value and stays when no comparison below matches.
    Operand* result = LoadInput(context, mask, 0);
    for (int32_t j = 1; j < 4; j++) {
        // At most one j equals the index, so the order of the selects does not matter. Lane 70
        // gives 70 >> 5 = 2, and only the select for j = 2 replaces word 0.
        Operand* isWord = ICompareEqual(context, wordIndex, Const(context, j));
        Operand* word = LoadInput(context, mask, j);
        result = ConditionalSelect(context, isWord, word, result);
    }
    return result;
}

// --- The forms ---------------------------------------------------------------

void MovR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstMovR>();
    SetDest(context, op.Dest(), Gpr(context, op.SrcB()));
}

void MovI(EmitterContext& context) {
    // Bit 56 becomes bit 19 and is not spread upwards.
    const auto op = context.GetOp<Decoders::InstMovI>();
    // The immediate 0xFFFFF therefore moves 1048575, where SelI turns the same bits into -1.
    SetDest(context, op.Dest(), Const(context, op.Imm20()));
}

void MovC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstMovC>();
    SetDest(context, op.Dest(), Cbuf(context, op.CbufSlot(), op.CbufOffset()));
}

void Mov32i(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstMov32i>();
    // The immediate fills all 32 bits, so there is nothing to extend.
    SetDest(context, op.Dest(), Const(context, op.Imm32()));
}

void SelR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstSelR>();
    EmitSel(context, op.Dest(), op.SrcA(), Gpr(context, op.SrcB()), op.SrcPred(), op.SrcPredInv());
}

void SelI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstSelI>();
    // The 20-bit immediate is sign-extended to the full word before the select, unlike in MovI.
    EmitSel(context, op.Dest(), op.SrcA(), Const(context, SignExtendImm20(op.Imm20())), op.SrcPred(),
            op.SrcPredInv());
}

void SelC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstSelC>();
    EmitSel(context, op.Dest(), op.SrcA(), Cbuf(context, op.CbufSlot(), op.CbufOffset()), op.SrcPred(),
            op.SrcPredInv());
}

void R2pR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstR2pR>();
    // SrcA is the value and srcB the mask; the three forms differ only in where the mask comes
    // from.
    EmitR2p(context, Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), op.ByteSel(), op.Ccpr());
}

void R2pI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstR2pI>();
    // EmitR2p looks at no mask bit above 6, so the extended sign bits have no effect on which
    // destinations are written.
    EmitR2p(context, Gpr(context, op.SrcA()), Const(context, SignExtendImm20(op.Imm20())), op.ByteSel(), op.Ccpr());
}

void R2pC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstR2pC>();
    EmitR2p(context, Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()), op.ByteSel(),
            op.Ccpr());
}

void S2r(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstS2r>();
    Operand* value = LoadSpecialRegister(context, op.SReg());
    SetDest(context, op.Dest(), value);
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
