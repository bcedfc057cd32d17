// Emitters of the texture shortcut forms: TEXS (sample), TLDS (texel fetch)
// and TLD4S (gather), each also with half-precision results packed two to a
// register. A target field picks one fixed operand layout, a mask index one
// fixed set of result components, and the results go to two register pairs.

#include <array>
#include <bit>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/Decoders/Register.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitTexture.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using namespace Translation::EmitterContextInsts;
using Decoders::Register;
using Decoders::RegisterType;
using Decoders::TexsTarget;
using Decoders::TldsTarget;
using IntermediateRepresentation::OperandHelper;
using Translation::EmitterContext;

namespace {

// Index of the zero register RZ. As a destination it means the result is dropped; as rd2 it also
// means there is no second pair, which changes the row of ComponentMasks that is used.
constexpr int32_t RegisterZero = 255;

// Chooses the operand builder in EmitTexs. Half precision is a separate flag there, so three
// values serve six emitters.
enum class TexsType : int32_t {
    Texs = 0,
    Tlds = 1,
    Tld4s = 2,
};

// The components written, by whether the second pair exists (row) and the
// mask index (column); bit 0 is x.
constexpr std::array<std::array<int32_t, 8>, 2> ComponentMasks = {{
    {1, 2, 4, 8, 3, 9, 10, 12},
    {7, 11, 13, 14, 15, 0, 0, 0},
}};

// The mask index of the gathers, which have no field for it.
constexpr int32_t GatherMaskIndex = 4;

Operand* Const(EmitterContext& context, int32_t value) {
    return OperandHelper::Constant(context.Arena(), value);
}

Operand* Gpr(EmitterContext& context, int32_t index) {
    return context.RegisterOperand(Register(index, RegisterType::Gpr));
}

// Depth-compare targets add Shadow and array targets add Array to the base dimension; how the
// level is chosen does not show in the type. None marks a value with no enumerator, and BuildTexs
// uses it to reject the target.
SamplerType ConvertSamplerType(TexsTarget target) noexcept {
    switch (target) {
    case TexsTarget::Texture1DLodZero:
        return SamplerType::Texture1D;
    case TexsTarget::Texture2D:
    case TexsTarget::Texture2DLodZero:
    case TexsTarget::Texture2DLodLevel:
        return SamplerType::Texture2D;
    case TexsTarget::Texture2DDepthCompare:
    case TexsTarget::Texture2DLodLevelDepthCompare:
    case TexsTarget::Texture2DLodZeroDepthCompare:
        return SamplerType::Texture2D | SamplerType::Shadow;
    case TexsTarget::Texture2DArray:
    case TexsTarget::Texture2DArrayLodZero:
        return SamplerType::Texture2D | SamplerType::Array;
    case TexsTarget::Texture2DArrayLodZeroDepthCompare:
        return SamplerType::Texture2D | SamplerType::Array | SamplerType::Shadow;
    case TexsTarget::Texture3D:
    case TexsTarget::Texture3DLodZero:
        return SamplerType::Texture3D;
    case TexsTarget::TextureCube:
    case TexsTarget::TextureCubeLodLevel:
        return SamplerType::TextureCube;
    }
    return SamplerType::None;
}

// LodLevel is set for the targets that pass an explicit level, including the LodZero ones, whose
// level is a constant 0. The list must agree with the switch in BuildTexs: a target that sets the
// flag has to add a level source, and one that adds a level has to set the flag.
TextureFlags ConvertTextureFlags(TexsTarget target) noexcept {
    switch (target) {
    case TexsTarget::Texture2D:
    case TexsTarget::Texture2DDepthCompare:
    case TexsTarget::Texture2DArray:
    case TexsTarget::Texture3D:
    case TexsTarget::TextureCube:
        return TextureFlags::None;
    case TexsTarget::Texture1DLodZero:
    case TexsTarget::Texture2DLodZero:
    case TexsTarget::Texture2DLodLevel:
    case TexsTarget::Texture2DLodLevelDepthCompare:
    case TexsTarget::Texture2DLodZeroDepthCompare:
    case TexsTarget::Texture2DArrayLodZero:
    case TexsTarget::Texture2DArrayLodZeroDepthCompare:
    case TexsTarget::Texture3DLodZero:
    case TexsTarget::TextureCubeLodLevel:
        return TextureFlags::LodLevel;
    }
    return TextureFlags::None;
}

// The level and offset variants of a dimension share one type, since ConvertTextureFlags and the
// source list carry those differences. None again marks a value with no enumerator.
SamplerType ConvertSamplerType(TldsTarget target) noexcept {
    switch (target) {
    case TldsTarget::Texture1DLodZero:
    case TldsTarget::Texture1DLodLevel:
        return SamplerType::Texture1D;
    case TldsTarget::Texture2DLodZero:
    case TldsTarget::Texture2DLodZeroOffset:
    case TldsTarget::Texture2DLodLevel:
    case TldsTarget::Texture2DLodLevelOffset:
        return SamplerType::Texture2D;
    case TldsTarget::Texture2DLodZeroMultisample:
        return SamplerType::Texture2D | SamplerType::Multisample;
    case TldsTarget::Texture3DLodZero:
        return SamplerType::Texture3D;
    case TldsTarget::Texture2DArrayLodZero:
        return SamplerType::Texture2D | SamplerType::Array;
    }
    return SamplerType::None;
}

// Texel fetches take an explicit level, so each known target gets LodLevel. The two Offset targets
// also get Offset, which later makes BuildTlds read one more register of run B.
TextureFlags ConvertTextureFlags(TldsTarget target) noexcept {
    switch (target) {
    case TldsTarget::Texture2DLodZeroOffset:
    case TldsTarget::Texture2DLodLevelOffset:
        return TextureFlags::LodLevel | TextureFlags::Offset;
    case TldsTarget::Texture1DLodZero:
    case TldsTarget::Texture1DLodLevel:
    case TldsTarget::Texture2DLodZero:
    case TldsTarget::Texture2DLodLevel:
    case TldsTarget::Texture2DLodZeroMultisample:
    case TldsTarget::Texture3DLodZero:
    case TldsTarget::Texture2DArrayLodZero:
        return TextureFlags::LodLevel;
    }
    return TextureFlags::None;
}

// Replaces only the bits under Mask and keeps the others, such as Shadow or Array. A caller that
// promotes a 1D type must also add a constant 0 as the second coordinate, or the sources after it
// would be taken one place too early.
SamplerType PromoteTo2D(SamplerType type) noexcept {
    return (type & ~SamplerType::Mask) | SamplerType::Texture2D;
}

// Reads one register of run B and adds count signed fields of size bits,
// stride bits apart.
void AddTextureOffset(EmitterContext& context, TextureRegisterRun& runB, TextureSources& sources, int32_t count,
                      int32_t stride, int32_t size) {
    // One register holds all the fields, so the run advances once whatever the count. The call
    // must come after the other reads of run B, because the packed offsets follow them in the
    // registers.
    Operand* packed = runB.Next();
    for (int32_t i = 0; i < count; ++i) {
        // With stride 4 and size 4, a packed value of 0x2F gives 15 from bits 0-3, which
        // sign-extends to -1, and 2 from bits 4-7. Each offset therefore lies in -8 to 7. The two
        // constants are made in separate statements because the order in which C++ evaluates call
        // arguments is unspecified.
        Operand* offset = Const(context, stride * i);
        Operand* bits = Const(context, size);
        sources.Add(BitfieldExtractS32(context, packed, offset, bits));
    }
}

// False when the target names no sampler type (reported, nothing emitted).
bool BuildTexs(EmitterContext& context, TexsTarget target, TextureRegisterRun& runA, TextureRegisterRun& runB,
               SamplerType& type, TextureFlags& flags, TextureSources& sources) {
    // The target is checked before either run is read, so a rejected one leaves no register copies
    // behind in the emitted code.
    type = ConvertSamplerType(target);
    if (type == SamplerType::None) {
        context.GpuAccessor().Log("Invalid TEXS target \"" + std::to_string(static_cast<int32_t>(target)) + "\".");
        return false;
    }
    flags = ConvertTextureFlags(target);
    auto zero = [&context] { return Const(context, 0); };

    // The cases add sources in the order coordinates, array layer, depth reference, level, leaving
    // out what a target lacks. Each Next() takes the following register of its run, so the order
    // of these calls decides which register supplies which operand.
    switch (target) {
    // The 1D lookup is emitted as 2D: the sources become x, 0 for the added y, and 0 for the
    // level.
    case TexsTarget::Texture1DLodZero: {
        sources.Add(runA.Next());
        sources.Add(zero());
        sources.Add(zero());
        type = PromoteTo2D(type);
        break;
    }
    case TexsTarget::Texture2D: {
        sources.Add(runA.Next());
        sources.Add(runB.Next());
        break;
    }
    case TexsTarget::Texture2DLodZero: {
        sources.Add(runA.Next());
        sources.Add(runB.Next());
        sources.Add(zero());
        break;
    }
    // These targets share a layout because each has two operands in run A and one in run B. The
    // third is the level, the depth reference or the third coordinate, depending on the target;
    // type and flags tell them apart.
    case TexsTarget::Texture2DLodLevel:
    case TexsTarget::Texture2DDepthCompare:
    case TexsTarget::Texture3D:
    case TexsTarget::TextureCube: {
        sources.Add(runA.Next());
        sources.Add(runA.Next());
        sources.Add(runB.Next());
        break;
    }
    case TexsTarget::Texture2DLodLevelDepthCompare:
    case TexsTarget::TextureCubeLodLevel: {
        sources.Add(runA.Next());
        sources.Add(runA.Next());
        sources.Add(runB.Next());
        sources.Add(runB.Next());
        break;
    }
    // As the three-operand group above, with a constant level 0 at the end. For the depth compare
    // the sources are x, y, reference, 0; for the 3D texture they are x, y, z, 0.
    case TexsTarget::Texture2DLodZeroDepthCompare:
    case TexsTarget::Texture3DLodZero: {
        sources.Add(runA.Next());
        sources.Add(runA.Next());
        sources.Add(runB.Next());
        sources.Add(zero());
        break;
    }
    case TexsTarget::Texture2DArray:
    case TexsTarget::Texture2DArrayLodZero:
    case TexsTarget::Texture2DArrayLodZeroDepthCompare: {
        // The layer leads run A but follows the coordinates.
        Operand* layer = runA.Next();
        sources.Add(runA.Next());
        sources.Add(runB.Next());
        sources.Add(layer);
        // Only the depth compare reads a second register of run B. With ra = 4 and rb = 8 its
        // sources are R5, R8, R4, R9 and 0: x, y, layer, reference and level. The plain array
        // target stops after the layer, since it has no LodLevel flag.
        if (target == TexsTarget::Texture2DArrayLodZeroDepthCompare) {
            sources.Add(runB.Next());
        }
        if (target != TexsTarget::Texture2DArray) {
            sources.Add(zero());
        }
        break;
    }
    }
    return true;
}

// Works like BuildTexs but with integer coordinates. It also needs the handle, because one target
// is resolved by asking the accessor what kind of texture is bound.
bool BuildTlds(EmitterContext& context, TldsTarget target, int32_t handle, TextureRegisterRun& runA,
               TextureRegisterRun& runB, SamplerType& type, TextureFlags& flags, TextureSources& sources) {
    type = ConvertSamplerType(target);
    if (type == SamplerType::None) {
        context.GpuAccessor().Log("Invalid TLDS target \"" + std::to_string(static_cast<int32_t>(target)) + "\".");
        return false;
    }
    // IntCoords is added here for all fetches, so ConvertTextureFlags need not repeat it per
    // target.
    flags = TextureFlags::IntCoords | ConvertTextureFlags(target);
    auto zero = [&context] { return Const(context, 0); };

    switch (target) {
    case TldsTarget::Texture1DLodZero: {
        sources.Add(runA.Next());
        // The same encoding serves 1D textures and buffer textures, so the instruction alone
        // cannot tell them apart. A buffer has no levels: it takes just the one coordinate, and
        // flags is overwritten to drop LodLevel, which would otherwise announce a level source
        // that is not there.
        if (context.GpuAccessor().QuerySamplerType(handle, -1) == SamplerType::TextureBuffer) {
            type = SamplerType::TextureBuffer;
            flags = TextureFlags::IntCoords;
        } else {
            sources.Add(zero());
            sources.Add(zero());
            type = PromoteTo2D(type);
        }
        break;
    }
    // The added y must go in before the level read from run B, giving x, 0, level.
    case TldsTarget::Texture1DLodLevel: {
        sources.Add(runA.Next());
        sources.Add(zero());
        sources.Add(runB.Next());
        type = PromoteTo2D(type);
        break;
    }
    case TldsTarget::Texture2DLodZero: {
        sources.Add(runA.Next());
        sources.Add(runB.Next());
        sources.Add(zero());
        break;
    }
    // Both coordinates come from run A, which leaves the first register of run B for the packed
    // offsets read after the switch.
    case TldsTarget::Texture2DLodZeroOffset: {
        sources.Add(runA.Next());
        sources.Add(runA.Next());
        sources.Add(zero());
        break;
    }
    case TldsTarget::Texture2DLodLevel:
    case TldsTarget::Texture2DLodLevelOffset:
    case TldsTarget::Texture2DLodZeroMultisample: {
        // The multisample fetch has its sample index where the others have
        // their level.
        sources.Add(runA.Next());
        sources.Add(runA.Next());
        sources.Add(runB.Next());
        break;
    }
    case TldsTarget::Texture3DLodZero: {
        sources.Add(runA.Next());
        sources.Add(runA.Next());
        sources.Add(runB.Next());
        sources.Add(zero());
        break;
    }
    case TldsTarget::Texture2DArrayLodZero: {
        // The coordinates come from run B, the layer from run A.
        Operand* layer = runA.Next();
        sources.Add(runB.Next());
        sources.Add(runB.Next());
        sources.Add(layer);
        sources.Add(zero());
        break;
    }
    }

    // The offsets go last, after the level. For Texture2DLodLevelOffset with ra = 4 and rb = 8 the
    // sources are R4, R5, R8 and then the two fields of R9; for Texture2DLodZeroOffset the fields
    // come from R8.
    if (HasFlag(flags, TextureFlags::Offset)) {
        AddTextureOffset(context, runB, sources, 2, 4, 4);
    }
    return true;
}

// Has no target to reject, so unlike the other builders it returns nothing. The layout follows
// from the two options Dc and Aoffi. With both set, ra = 4 and rb = 8, the sources are R4, R5, the
// reference from R9 and two offsets from R8.
void BuildTld4s(EmitterContext& context, TextureRegisterRun& runA, TextureRegisterRun& runB, SamplerType& type,
                TextureFlags& flags, TextureSources& sources) {
    const auto op = context.GetOp<Decoders::InstTld4s>();
    type = SamplerType::Texture2D;
    flags = TextureFlags::Gather;

    sources.Add(runA.Next());
    // y shares run A with nothing else only when an option takes run B.
    sources.Add(op.Dc() || op.Aoffi() ? runA.Next() : runB.Next());

    // Run B holds the offsets before the depth reference, while the sources
    // have the reference first.
    Operand* packedOffsets = op.Aoffi() ? runB.Next() : nullptr;
    if (op.Dc()) {
        sources.Add(runB.Next());
        type |= SamplerType::Shadow;
    }
    if (op.Aoffi()) {
        // Gather offsets are wider than those of the fetch: 6 signed bits at bit 0 and bit 8, so
        // each lies in -32 to 31.
        for (int32_t i = 0; i < 2; ++i) {
            Operand* offset = Const(context, 8 * i);
            Operand* bits = Const(context, 6);
            sources.Add(BitfieldExtractS32(context, packedOffsets, offset, bits));
        }
        flags |= TextureFlags::Offset;
    }
    // A depth-compare gather works on the comparison results, so there is no component to choose
    // and the source is left out. Otherwise the component is the last source, after any offsets.
    if (!op.Dc()) {
        sources.Add(Const(context, op.GatherComponent()));
    }
}

// Shared path of the six emitters: build the sources, choose the components, give each result a
// destination, append the sample and, for half precision, pack the results. The raw fields come in
// as parameters, while the target or the gather options are read again from the context through
// the full-precision form, so both forms must keep those fields in the same bits.
void EmitTexs(EmitterContext& context, TexsType texsType, int32_t handle, int32_t maskIndex, int32_t ra, int32_t rb,
              int32_t rd, int32_t rd2, bool isF16) {
    // With both destinations RZ no result could be read, so the whole operation is dropped before
    // any register is read or the texture is bound.
    if (rd == RegisterZero && rd2 == RegisterZero) {
        return;
    }
    // The runs copy registers into locals as they are read, so a destination may be the same
    // register as a source without disturbing the operands.
    TextureRegisterRun runA(context, ra);
    TextureRegisterRun runB(context, rb);

    SamplerType type = SamplerType::None;
    TextureFlags flags = TextureFlags::None;
    // Five sources is the most any of the three builders adds, for example x, y, layer, reference
    // and level, well within the capacity.
    TextureSources sources;
    switch (texsType) {
    case TexsType::Texs:
        if (!BuildTexs(context, context.GetOp<Decoders::InstTexs>().Target(), runA, runB, type, flags, sources)) {
            return;
        }
        break;
    case TexsType::Tlds:
        if (!BuildTlds(context, context.GetOp<Decoders::InstTlds>().Target(), handle, runA, runB, type, flags,
                       sources)) {
            return;
        }
        break;
    case TexsType::Tld4s:
        BuildTld4s(context, runA, runB, type, flags, sources);
        break;
    default:
        throw Common::ArgumentException("Invalid TEXS type \"" + std::to_string(static_cast<int32_t>(texsType)) +
                                        "\".");
    }

    // An absent second pair selects the row with at most two components, so no result needs rd2.
    // The & 7 keeps the column inside the table. Columns 5 to 7 of the second row give mask 0 and
    // therefore no destinations.
    const int32_t mask = ComponentMasks[rd2 != RegisterZero ? 1 : 0][static_cast<size_t>(maskIndex & 7)];
    // Results are packed without gaps, in component order. Mask 11 has x, y and w set, so count is
    // 3: x goes to rd, y to rd + 1 and w to rd2.
    const int32_t count = std::popcount(static_cast<uint32_t>(mask));

    // Result k goes to the first pair (k = 0, 1) or the second (k = 2, 3).
    // A result whose register does not exist gets a local nobody reads.
    TextureDests dests;
    std::array<Operand*, 4> halves{};
    for (int32_t k = 0; k < count; ++k) {
        // Half results go to locals first, because two of them share one register and can be
        // packed only once the sample has produced both.
        if (isF16) {
            halves[static_cast<size_t>(k)] = OperandHelper::LocalVariable(context.Arena());
            dests.Add(halves[static_cast<size_t>(k)]);
            continue;
        }
        const int32_t base = k < 2 ? rd : rd2;
        const int32_t reg = base + (k & 1);
        // Covers a pair that is RZ and a pair that starts at 254, whose second register would be
        // 255. The local keeps the number of destinations equal to the number of mask bits;
        // skipping the entry would shift later results to the wrong components.
        if (base == RegisterZero || reg >= RegisterZero) {
            dests.Add(OperandHelper::LocalVariable(context.Arena()));
        } else {
            dests.Add(Gpr(context, reg));
        }
    }

    EmitTextureSample(context, type, flags, handle, mask, dests.Span(), sources.Span());

    if (isF16) {
        // Slots past count are still null and become 0, so both packs have two operands. With
        // three components, halves[3] is 0 and the second register holds the third result beside a
        // zero.
        for (size_t k = 0; k < halves.size(); ++k) {
            if (halves[k] == nullptr) {
                halves[k] = Const(context, 0);
            }
        }
        // The packing must follow EmitTextureSample, which is what writes the locals. Each pair
        // takes a single register here, so rd + 1 and rd2 + 1 are left untouched, unlike in the
        // full-precision path.
        Operand* first = PackHalf2x16(context, halves[0], halves[1]);
        Operand* firstReg = Gpr(context, rd);
        Copy(context, firstReg, first);
        Operand* second = PackHalf2x16(context, halves[2], halves[3]);
        Operand* secondReg = Gpr(context, rd2);
        Copy(context, secondReg, second);
    }
}

} // namespace

void Texs(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstTexs>();
    EmitTexs(context, TexsType::Texs, op.Handle(), op.MaskIndex(), op.SrcA(), op.SrcB(), op.Dest(), op.Dest2(),
             /*isF16=*/false);
}

// Decodes its own form for the handle, mask index and registers, but passes the same TexsType as
// Texs, so the operand layouts are identical and only the writing of results differs.
void TexsF16(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstTexsF16>();
    EmitTexs(context, TexsType::Texs, op.Handle(), op.MaskIndex(), op.SrcA(), op.SrcB(), op.Dest(), op.Dest2(),
             /*isF16=*/true);
}

// The handle passed here serves twice: to bind the texture and, for the 1D target at level 0, to
// ask whether a buffer texture is bound.
void Tlds(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstTlds>();
    EmitTexs(context, TexsType::Tlds, op.Handle(), op.MaskIndex(), op.SrcA(), op.SrcB(), op.Dest(), op.Dest2(),
             /*isF16=*/false);
}

void TldsF16(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstTldsF16>();
    EmitTexs(context, TexsType::Tlds, op.Handle(), op.MaskIndex(), op.SrcA(), op.SrcB(), op.Dest(), op.Dest2(),
             /*isF16=*/true);
}

// The fixed mask index 4 gives mask 3, two results, when Dest2 is RZ and mask 15, all four,
// otherwise.
void Tld4s(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstTld4s>();
    EmitTexs(context, TexsType::Tld4s, op.Handle(), GatherMaskIndex, op.SrcA(), op.SrcB(), op.Dest(), op.Dest2(),
             /*isF16=*/false);
}

// With both destinations present, the four gathered values fit in two registers: results 0 and 1
// in Dest, 2 and 3 in Dest2.
void Tld4sF16(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstTld4sF16>();
    EmitTexs(context, TexsType::Tld4s, op.Handle(), GatherMaskIndex, op.SrcA(), op.SrcB(), op.Dest(), op.Dest2(),
             /*isF16=*/true);
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
