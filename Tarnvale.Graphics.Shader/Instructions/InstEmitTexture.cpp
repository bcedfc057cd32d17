// Emitters of the general texture forms: sample (TEX), texel fetch (TLD),
// gather (TLD4), level-of-detail query (TMML), sample with explicit
// derivatives (TXD) and texture query (TXQ), each bound (handle in the word)
// and bindless (handle in a register).
//
// Every form samples a 1D texture as a 2D one whose second coordinate is 0,
// because the host has no gathers, derivatives or offsets of its own for 1D;
// a texel fetch of a 1D texture that is really a texture buffer stays 1D.
// The array layer is always the first register of run A, but the IR wants it
// after the coordinates.

#include "Tarnvale.Graphics.Shader/Instructions/InstEmitTexture.h"

#include <bit>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/Decoders/Register.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using namespace Translation::EmitterContextInsts;
using Decoders::Register;
using Decoders::RegisterType;
using Decoders::TexComp;
using Decoders::TexDim;
using Decoders::TexOffset;
using Decoders::TexQuery;
using IntermediateRepresentation::CommentNode;
using IntermediateRepresentation::OperandHelper;
using Translation::EmitterContext;

namespace {

// Each Emit function below returns at once when its destination is RZ: these operations only
// produce register values, so without a destination nothing of them remains. It is also the last
// number a register run reads as a register.
constexpr int32_t RegisterZero = 255;
// The last register a result may go to.
constexpr int32_t LastDestRegister = 254;

Operand* Const(EmitterContext& context, int32_t value) {
    return OperandHelper::Constant(context.Arena(), value);
}

Operand* Gpr(EmitterContext& context, int32_t index) {
    return context.RegisterOperand(Register(index, RegisterType::Gpr));
}

// Reached only without the Bindless flag, so a bindless form can be translated with no resource
// manager present, while a bound one throws.
Translation::ResourceManager& Resources(EmitterContext& context) {
    if (context.ResourceManager == nullptr) {
        throw Common::InvalidOperationException("Texture instructions need the resource manager of a translation.");
    }
    return *context.ResourceManager;
}

SetBindingPair GetBinding(EmitterContext& context, Instruction inst, SamplerType type, TextureFlags flags,
                          int32_t handle) {
    // The decision rests on the flag alone, so a caller must have put Bindless into flags before
    // it asks for a binding. The pair of zeros is then a filler, and the handle travels as a
    // source operand.
    if (HasFlag(flags, TextureFlags::Bindless)) {
        return SetBindingPair(0, 0);
    }
    return Resources(context).GetTextureOrImageBinding(inst, type, TextureFormat::Unknown, flags, -1, handle);
}

// The lowest bit of the dimension field marks the arrayed variants. It must agree with the Array
// flag that ConvertSamplerType sets, because one decides whether a layer is read and the other
// what the type says.
bool IsArray(TexDim dimensions) noexcept {
    return (static_cast<int32_t>(dimensions) & 1) != 0;
}

// Drops the modifiers, so that an arrayed 1D type also compares equal to Texture1D and gets
// promoted.
SamplerType Dimension(SamplerType type) noexcept {
    return type & SamplerType::Mask;
}

// A 1D type becomes 2D, modifiers kept; the caller adds the 0 coordinate.
SamplerType PromoteTo2D(SamplerType type) noexcept {
    return (type & ~SamplerType::Mask) | SamplerType::Texture2D;
}

// The coordinates of the run, then the second coordinate 0 of a promoted 1D
// type, then the array layer. Returns the coordinate count of the original
// type; promoted tells whether the type became 2D.
int32_t AddCoordinates(EmitterContext& context, TextureRegisterRun& runA, SamplerType& type, Operand* arrayIndex,
                       TextureSources& sources, bool& promoted) {
    // Taken before the promotion and returned, because the packed offsets and the derivatives hold
    // one entry per original coordinate. A 1D array adds x, 0 and the layer but returns 1.
    const int32_t count = SamplerTypeExtensions::Dimensions(type);
    for (int32_t i = 0; i < count; ++i) {
        sources.Add(runA.Next());
    }
    promoted = Dimension(type) == SamplerType::Texture1D;
    if (promoted) {
        sources.Add(Const(context, 0));
        type = PromoteTo2D(type);
    }
    if (arrayIndex != nullptr) {
        sources.Add(arrayIndex);
    }
    return count;
}

// Writes value to the next destination register of a per-component loop;
// false (and nothing written) once the registers run out.
bool CopyToNextDest(EmitterContext& context, int32_t& dest, Operand* value) {
    // With rd = 253 and three components, R253 and R254 are written and the third value is
    // dropped. dest advances only on a write, so the results stay packed.
    if (dest > LastDestRegister) {
        return false;
    }
    Operand* reg = Gpr(context, dest++);
    Copy(context, reg, value);
    return true;
}

void EmitTex(EmitterContext& context, TextureFlags flags, TexDim dimensions, int32_t lodMode, int32_t handle,
             int32_t componentMask, int32_t ra, int32_t rb, int32_t rd, bool multisample, bool depthCompare,
             bool offsets) {
    if (rd == RegisterZero) {
        return;
    }
    TextureRegisterRun runA(context, ra);
    TextureRegisterRun runB(context, rb);

    SamplerType type = ConvertSamplerType(dimensions);
    // The layer leads run A, so it must be taken before the coordinates and kept until they are
    // added. For Array2d with ra = 4 the layer is R4 and x, y are R5, R6, yet the sources read R5,
    // R6, R4.
    Operand* arrayIndex = HasFlag(type, SamplerType::Array) ? runA.Next() : nullptr;

    TextureSources sources;
    const bool bindless = HasFlag(flags, TextureFlags::Bindless);
    // The handle is the first register of run B and also the first source, so it is added before
    // any coordinate.
    if (bindless) {
        sources.Add(runB.Next());
    }

    // A level-zero fetch of a 1D texture may really read a texture buffer.
    if (type == SamplerType::Texture1D && HasFlag(flags, TextureFlags::IntCoords) && lodMode <= 1 && !multisample &&
        !depthCompare && !offsets) {
        // A bound handle can be looked up, but a bindless one is only a register value here, so
        // such a fetch is always taken as a buffer fetch. This must be settled before
        // AddCoordinates, which would turn a remaining 1D type into 2D.
        if (bindless || context.GpuAccessor().QuerySamplerType(handle, -1) == SamplerType::TextureBuffer) {
            type = SamplerType::TextureBuffer;
        }
    }

    bool promoted = false;
    const int32_t coordCount = AddCoordinates(context, runA, type, arrayIndex, sources, promoted);

    // Run B: handle, level or bias, packed offsets, depth reference, sample
    // index, each only when present.
    Operand* lodValue = lodMode > 1 ? runB.Next() : Const(context, 0);
    Operand* packedOffsets = offsets ? runB.Next() : nullptr;
    if (depthCompare) {
        // The reference can be added right away, as it directly follows the coordinates and layer
        // in the sources. It must still be read after the level and the offsets, which precede it
        // in run B.
        sources.Add(runB.Next());
        type |= SamplerType::Shadow;
    }
    Operand* sampleIndex = multisample ? runB.Next() : nullptr;

    // Modes 1, 3 and 7 give an explicit level, mode 1 always level 0. Multisample textures and
    // texture buffers take no level operand, so none is added for them.
    if ((lodMode == 1 || lodMode == 3 || lodMode == 7) && !multisample && type != SamplerType::TextureBuffer) {
        sources.Add(lodValue);
        flags |= TextureFlags::LodLevel;
    }
    // The sample index stands where a level would: before the offsets.
    if (multisample) {
        sources.Add(sampleIndex);
        type |= SamplerType::Multisample;
    }
    if (offsets) {
        // Each offset is a signed 4-bit field, -8 to 7, with x in bits 0-3, y in bits 4-7 and so
        // on. A packed value of 0x1F gives x = -1 and y = 1.
        for (int32_t i = 0; i < coordCount; ++i) {
            Operand* offset = Const(context, 4 * i);
            Operand* bits = Const(context, 4);
            sources.Add(BitfieldExtractS32(context, packedOffsets, offset, bits));
        }
        // The type is 2D by now, so the offset needs a y part to match it.
        if (promoted) {
            sources.Add(Const(context, 0));
        }
        flags |= TextureFlags::Offset;
    }
    // The bias comes last, behind the offsets, whereas an explicit level stands before them. The
    // two sets of modes do not overlap, so at most one of them is added.
    if (lodMode == 2 || lodMode == 6) {
        sources.Add(lodValue);
        flags |= TextureFlags::LodBias;
    }

    const TextureDests dests = GetTextureDests(context, rd, componentMask);
    EmitTextureSample(context, type, flags, bindless ? 0 : handle, componentMask, dests.Span(), sources.Span());
}

void EmitTld4(EmitterContext& context, TexDim dimensions, TexComp component, int32_t handle, int32_t componentMask,
              int32_t ra, int32_t rb, int32_t rd, TexOffset offsetMode, bool depthCompare, bool bindless) {
    if (rd == RegisterZero) {
        return;
    }
    TextureRegisterRun runA(context, ra);
    TextureRegisterRun runB(context, rb);

    // Taken first from run A, as in EmitTex, and handed to AddCoordinates to be placed behind the
    // coordinates.
    Operand* arrayIndex = IsArray(dimensions) ? runA.Next() : nullptr;
    SamplerType type = ConvertSamplerType(dimensions);
    TextureFlags flags = TextureFlags::Gather;

    TextureSources sources;
    if (bindless) {
        sources.Add(runB.Next());
        flags |= TextureFlags::Bindless;
    }

    bool promoted = false;
    const int32_t coordCount = AddCoordinates(context, runA, type, arrayIndex, sources, promoted);

    const bool hasOffsets = offsetMode == TexOffset::Offset || offsetMode == TexOffset::Offsets;
    // Offset packs its single set into one register, and Offsets spreads four sets over two. Both
    // registers must be taken before the depth reference, which follows them in run B but precedes
    // the offsets in the sources.
    Operand* packed0 = hasOffsets ? runB.Next() : nullptr;
    Operand* packed1 = offsetMode == TexOffset::Offsets ? runB.Next() : nullptr;

    if (depthCompare) {
        sources.Add(runB.Next());
        type |= SamplerType::Shadow;
    }

    if (hasOffsets) {
        // Signed 6-bit offsets, one per byte: bytes 0-3 of the first
        // register, then bytes 0-3 of the second. Each offset set of a
        // promoted 1D type is completed by its y offset 0.
        const int32_t groups = offsetMode == TexOffset::Offset ? 1 : 4;
        for (int32_t group = 0; group < groups; ++group) {
            for (int32_t m = 0; m < coordCount; ++m) {
                // k numbers the offsets through all sets. For a 2D type with Offsets, the y of set
                // 1 is k = 3, bits 24-29 of the first register, and the x of set 2 is k = 4, bits
                // 0-5 of the second. With Offset, k stays below 4, so the null packed1 is not
                // touched.
                const int32_t k = group * coordCount + m;
                Operand* packed = (k / 4) % 2 == 0 ? packed0 : packed1;
                Operand* offset = Const(context, 8 * (k % 4));
                Operand* bits = Const(context, 6);
                sources.Add(BitfieldExtractS32(context, packed, offset, bits));
            }
            if (promoted) {
                sources.Add(Const(context, 0));
            }
        }
        flags |= offsetMode == TexOffset::Offset ? TextureFlags::Offset : TextureFlags::Offsets;
    }

    // The gathered component is the last source. A depth gather returns comparison results and has
    // no component to choose, so it leaves this operand out.
    if (!depthCompare) {
        sources.Add(Const(context, static_cast<int32_t>(component)));
    }

    const TextureDests dests = GetTextureDests(context, rd, componentMask);
    EmitTextureSample(context, type, flags, handle, componentMask, dests.Span(), sources.Span());
}

void EmitTmml(EmitterContext& context, TexDim dimensions, int32_t handle, int32_t componentMask, int32_t ra,
              int32_t rb, int32_t rd, bool bindless) {
    if (rd == RegisterZero) {
        return;
    }
    TextureRegisterRun runA(context, ra);
    TextureRegisterRun runB(context, rb);

    TextureSources sources;
    TextureFlags flags = TextureFlags::None;
    if (bindless) {
        sources.Add(runB.Next());
        flags = TextureFlags::Bindless;
    }

    SamplerType type = ConvertSamplerType(dimensions);
    Operand* arrayIndex = IsArray(dimensions) ? runA.Next() : nullptr;
    bool promoted = false;
    AddCoordinates(context, runA, type, arrayIndex, sources, promoted);

    // Looked up once, before the loop, and shared by both queries. type must already be promoted
    // and flags must already carry Bindless.
    const SetBindingPair binding = GetBinding(context, Instruction::Lod, type, flags, handle);

    int32_t dest = rd;
    for (int32_t i = 0; i < 4; ++i) {
        if ((componentMask & (1 << i)) == 0) {
            continue;
        }
        // Tested before the query is emitted, so no query is left without a register for its
        // result.
        if (dest > LastDestRegister) {
            break;
        }
        Operand* value = nullptr;
        if (i < 2) {
            // x is the level the host computes (component 1 of its query),
            // y the level it would access (component 0), both in fixed point
            // with 8 fraction bits.
            Operand* lod = Lod(context, type, flags, binding, i ^ 1, sources.Span());
            // 256 is 2 to the power of 8, so a level of 2.5 becomes 640.
            Operand* scale = OperandHelper::ConstantFloat(context.Arena(), 256.0f);
            Operand* scaled = FPMultiply(context, lod, scale, Instruction::FP32);
            value = FP32ConvertToS32(context, scaled);
        } else {
            context.Add(CommentNode::New(context.Arena(), "Unsupported component z or w found"));
            value = Const(context, 0);
        }
        // The first result may overwrite a coordinate register before the second query runs. The
        // sources are copies made by the register run, so that query still sees the original
        // coordinates.
        CopyToNextDest(context, dest, value);
    }
}

void EmitTxd(EmitterContext& context, TexDim dimensions, int32_t handle, int32_t componentMask, int32_t ra,
             int32_t rb, int32_t rd, bool offsets, bool bindless) {
    if (rd == RegisterZero) {
        return;
    }
    TextureRegisterRun runA(context, ra);
    TextureRegisterRun runB(context, rb);

    TextureSources sources;
    TextureFlags flags = TextureFlags::Derivatives;
    // Unlike the other bindless forms, the handle leads run A.
    if (bindless) {
        sources.Add(runA.Next());
        flags |= TextureFlags::Bindless;
    }

    SamplerType type = ConvertSamplerType(dimensions);
    bool promoted = false;
    // No layer is passed here: it is packed into the register behind the coordinates and is added
    // separately below.
    const int32_t coordCount = AddCoordinates(context, runA, type, nullptr, sources, promoted);

    // Bits 0-15: the array layer; from bit 16: the offsets.
    Operand* packed = runA.Next();
    // The layer has to be added before the derivatives, so that it directly follows the
    // coordinates. Masking removes the offset fields that share its register.
    if (IsArray(dimensions)) {
        Operand* mask = Const(context, 0xFFFF);
        sources.Add(BitwiseAnd(context, packed, mask));
    }

    // The x derivatives of every coordinate, then the y derivatives.
    for (int32_t k = 0; k < 2 * coordCount; ++k) {
        sources.Add(runB.Next());
        if (promoted) {
            sources.Add(Const(context, 0));
        }
    }

    if (offsets) {
        for (int32_t i = 0; i < coordCount; ++i) {
            // Signed 4-bit fields above the layer. A packed value of 0x002F0003 means layer 3, x
            // offset -1 and y offset 2.
            Operand* offset = Const(context, 16 + 4 * i);
            Operand* bits = Const(context, 4);
            sources.Add(BitfieldExtractS32(context, packed, offset, bits));
        }
        if (promoted) {
            sources.Add(Const(context, 0));
        }
        flags |= TextureFlags::Offset;
    }

    const TextureDests dests = GetTextureDests(context, rd, componentMask);
    EmitTextureSample(context, type, flags, handle, componentMask, dests.Span(), sources.Span());
}

void EmitTxq(EmitterContext& context, TexQuery query, int32_t handle, int32_t componentMask, int32_t ra, int32_t rd,
             bool bindless) {
    if (rd == RegisterZero) {
        return;
    }
    TextureRegisterRun runA(context, ra);

    TextureSources sources;
    // There is no run B in this form: the handle, when present, and the level both come from run
    // A, in that order.
    if (bindless) {
        sources.Add(runA.Next());
    }
    // The level whose size is asked for.
    sources.Add(runA.Next());

    SamplerType type;
    TextureFlags flags;
    // The type of a bindless texture cannot be looked up, so it is chosen from the question: a
    // sample count needs a multisample type, and a size whose z is asked for needs a 3D one. Other
    // sizes are queried as 2D.
    if (bindless) {
        if (query == TexQuery::TexHeaderTextureType) {
            type = SamplerType::Texture2D | SamplerType::Multisample;
        } else {
            type = (componentMask & 4) != 0 ? SamplerType::Texture3D : SamplerType::Texture2D;
        }
        flags = TextureFlags::Bindless;
    } else {
        // The type is used as the accessor reports it. Nothing is promoted here, as a query
        // carries no coordinates.
        type = context.GpuAccessor().QuerySamplerType(handle, -1);
        flags = TextureFlags::None;
    }

    switch (query) {
    case TexQuery::TexHeaderDimension: {
        const SetBindingPair binding = GetBinding(context, Instruction::TextureQuerySize, type, flags, handle);
        int32_t dest = rd;
        for (int32_t i = 0; i < 4; ++i) {
            if ((componentMask & (1 << i)) == 0) {
                continue;
            }
            if (dest > LastDestRegister) {
                break;
            }
            // i names the component of the size, while dest counts the registers written. With rd
            // = 4 and mask 0b0101, component 0 goes to R4 and component 2 to R5.
            Operand* value = TextureQuerySize(context, type, flags, binding, i, sources.Span());
            CopyToNextDest(context, dest, value);
        }
        break;
    }
    case TexQuery::TexHeaderTextureType: {
        const SetBindingPair binding = GetBinding(context, Instruction::TextureQuerySamples, type, flags, handle);
        // Only z, the sample count, has a value; x and y keep their
        // registers.
        if ((componentMask & 4) != 0) {
            // The selected components below z each claim a register even though nothing is written
            // to it. With rd = 4 and mask 0b0111 the sample count goes to R6, and with mask 0b0100
            // to R4.
            int32_t dest = rd + std::popcount(static_cast<uint32_t>(componentMask & 3));
            if (dest <= LastDestRegister) {
                Operand* value = TextureQuerySamples(context, type, flags, binding, sources.Span());
                CopyToNextDest(context, dest, value);
            }
        }
        break;
    }
    default:
        // The destination registers keep their old values, as no query is emitted.
        context.GpuAccessor().Log("Invalid or unsupported query type \"" + Decoders::ToString(query) + "\".");
        break;
    }
}

} // namespace

// Register 255 itself is still read as RZ, which gives 0, and every later call gives 0 without
// advancing. A run starting at 254 yields R254, 0, 0, and one starting at RZ yields only zeros.
// The copy detaches the operand from the shared register, so later writes to it do not reach the
// sources.
Operand* TextureRegisterRun::Next() {
    if (next_ > RegisterZero) {
        return Const(*context_, 0);
    }
    Operand* reg = Gpr(*context_, next_++);
    return Copy(*context_, reg);
}

void ThrowTextureOperandListFull() {
    throw Common::InvalidOperationException("Too many operands for one texture operation.");
}

TextureDests GetTextureDests(EmitterContext& context, int32_t rd, int32_t componentMask) {
    TextureDests dests;
    const int32_t count = std::popcount(static_cast<uint32_t>(componentMask & 0xF));
    // The count comes from the mask, and the registers are consecutive from rd whichever bits are
    // set. Registers beyond 254 are left out, so the list can be shorter than the mask: rd = 253
    // with mask 0xF gives R253 and R254 only.
    for (int32_t i = 0; i < count && rd + i <= LastDestRegister; ++i) {
        dests.Add(Gpr(context, rd + i));
    }
    return dests;
}

SamplerType ConvertSamplerType(TexDim dimensions) {
    switch (dimensions) {
    case TexDim::_1d:
        return SamplerType::Texture1D;
    case TexDim::Array1d:
        return SamplerType::Texture1D | SamplerType::Array;
    case TexDim::_2d:
        return SamplerType::Texture2D;
    case TexDim::Array2d:
        return SamplerType::Texture2D | SamplerType::Array;
    case TexDim::_3d:
        return SamplerType::Texture3D;
    case TexDim::Array3d:
        return SamplerType::Texture3D | SamplerType::Array;
    case TexDim::Cube:
        return SamplerType::TextureCube;
    case TexDim::ArrayCube:
        return SamplerType::TextureCube | SamplerType::Array;
    }
    // Reached only by a value that none of the cases names. The surface overload returns None
    // there, but the callers here do not test for it, so this one throws.
    throw Common::ArgumentException("Invalid texture dimensions \"" + Decoders::ToString(dimensions) + "\".");
}

// The last step of EmitTex, EmitTld4 and EmitTxd. type and flags must be complete, because the
// binding lookup and the emitted operation both receive them and have to agree.
void EmitTextureSample(EmitterContext& context, SamplerType type, TextureFlags flags, int32_t handle,
                       int32_t componentMask, std::span<Operand* const> dests, std::span<Operand* const> sources) {
    const SetBindingPair binding = GetBinding(context, Instruction::TextureSample, type, flags, handle);
    TextureSample(context, type, flags, binding, componentMask, dests, sources);
}

// --- Emitters ----------------------------------------------------------------

void Tex(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstTex>();
    // A plain sample: without IntCoords in the flags, the texture buffer case of EmitTex does not
    // apply.
    EmitTex(context, TextureFlags::None, op.Dim(), op.LodMode(), op.Handle(), op.ComponentMask(), op.SrcA(),
            op.SrcB(), op.Dest(), /*multisample=*/false, op.Dc(), op.Aoffi());
}

void TexB(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstTexB>();
    EmitTex(context, TextureFlags::Bindless, op.Dim(), op.LodMode(), 0, op.ComponentMask(), op.SrcA(), op.SrcB(),
            op.Dest(), /*multisample=*/false, op.Dc(), op.Aoffib());
}

void Tld(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstTld>();
    // A fetch knows only two level modes: 3 reads the level from run B, and 1 fixes it at 0 and
    // reads no register.
    EmitTex(context, TextureFlags::IntCoords, op.Dim(), op.Lod() ? 3 : 1, op.Handle(), op.ComponentMask(),
            op.SrcA(), op.SrcB(), op.Dest(), op.Ms(), /*depthCompare=*/false, op.Toff());
}

void TldB(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstTldB>();
    EmitTex(context, TextureFlags::Bindless | TextureFlags::IntCoords, op.Dim(), op.Lod() ? 3 : 1, 0,
            op.ComponentMask(), op.SrcA(), op.SrcB(), op.Dest(), op.Ms(), /*depthCompare=*/false, op.Toff());
}

void Tld4(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstTld4>();
    EmitTld4(context, op.Dim(), op.GatherComponent(), op.Handle(), op.ComponentMask(), op.SrcA(), op.SrcB(),
             op.Dest(), op.OffsetMode(), op.Dc(), /*bindless=*/false);
}

void Tld4B(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstTld4B>();
    // The handle 0 is a filler, since the Bindless flag set in EmitTld4 keeps it from being looked
    // up.
    EmitTld4(context, op.Dim(), op.GatherComponent(), 0, op.ComponentMask(), op.SrcA(), op.SrcB(), op.Dest(),
             op.OffsetMode(), op.Dc(), /*bindless=*/true);
}

void Tmml(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstTmml>();
    EmitTmml(context, op.Dim(), op.Handle(), op.ComponentMask(), op.SrcA(), op.SrcB(), op.Dest(),
             /*bindless=*/false);
}

void TmmlB(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstTmmlB>();
    EmitTmml(context, op.Dim(), 0, op.ComponentMask(), op.SrcA(), op.SrcB(), op.Dest(), /*bindless=*/true);
}

void Txd(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstTxd>();
    EmitTxd(context, op.Dim(), op.Handle(), op.ComponentMask(), op.SrcA(), op.SrcB(), op.Dest(), op.Toff(),
            /*bindless=*/false);
}

void TxdB(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstTxdB>();
    // Here the handle comes from the register SrcA, which shifts the coordinates by one. The other
    // bindless sampling forms take it from SrcB.
    EmitTxd(context, op.Dim(), 0, op.ComponentMask(), op.SrcA(), op.SrcB(), op.Dest(), op.Toff(),
            /*bindless=*/true);
}

void Txq(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstTxq>();
    EmitTxq(context, op.Query(), op.Handle(), op.ComponentMask(), op.SrcA(), op.Dest(), /*bindless=*/false);
}

void TxqB(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstTxqB>();
    EmitTxq(context, op.Query(), 0, op.ComponentMask(), op.SrcA(), op.Dest(), /*bindless=*/true);
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
