// Emitters of the surface forms: image atomics (SUATOM), reductions (SURED),
// loads (SULD) and stores (SUST), bound and bindless.

#include "Tarnvale.Graphics.Shader/Instructions/InstEmitSurface.h"

#include <array>
#include <bit>
#include <cstddef>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/Decoders/Register.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitTexture.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using namespace Translation::EmitterContextInsts;
using Decoders::CacheOpLd;
using Decoders::CacheOpSt;
using Decoders::RedOp;
using Decoders::Register;
using Decoders::RegisterType;
using Decoders::SuatomOp;
using Decoders::SuatomSize;
using Decoders::SuDim;
using Decoders::SuRgba;
using Decoders::SuSize;
using IntermediateRepresentation::OperandHelper;
using StructuredIr::ShaderProperties;
using Translation::EmitterContext;

namespace {

// RZ as a register number. EmitSuld tests its destination against it and appends nothing.
// EmitSuatom makes no such test, because an atomic changes the image even when its old value is
// dropped.
constexpr int32_t RegisterZero = 255;

Operand* Const(EmitterContext& context, int32_t value) {
    return OperandHelper::Constant(context.Arena(), value);
}

Operand* Gpr(EmitterContext& context, int32_t index) {
    return context.RegisterOperand(Register(index, RegisterType::Gpr));
}

// Only bound images get here: GetBinding returns before calling it for a bindless one. A bound
// form translated without a resource manager therefore throws, while its bindless counterpart does
// not.
Translation::ResourceManager& Resources(EmitterContext& context) {
    if (context.ResourceManager == nullptr) {
        throw Common::InvalidOperationException("Surface instructions need the resource manager of a translation.");
    }
    return *context.ResourceManager;
}

// The image sources every surface form starts with: the handle of a bindless
// image, the coordinates and the array layer, with a byte-addressed x turned
// into a texel index. Type is the image type the operation uses.
struct Coordinates {
    // Stays None until GetCoordinates succeeds. It then holds the type after promotion, so a 1D
    // surface shows up here as 2D, matching the number of coordinates in Sources.
    SamplerType Type = SamplerType::None;
    // Operands in the order the image operations take them: handle if bindless, coordinates, layer
    // if arrayed. The callers append the values of an atomic or a store behind these, so
    // GetCoordinates has to run first.
    TextureSources Sources;
};

// False when the dimension has no image type: the instruction is reported
// and nothing is emitted.
bool GetCoordinates(EmitterContext& context, SuDim dim, int32_t ra, int32_t rc, bool bindless, bool byteAddress,
                    int32_t shift, Coordinates& result) {
    // The dimension is checked before anything is added or copied, so a false return leaves result
    // untouched and no instruction appended.
    SamplerType type = ConvertSamplerType(dim);
    if (type == SamplerType::None) {
        context.GpuAccessor().Log("Invalid surface dimension \"" + Decoders::ToString(dim) + "\".");
        return false;
    }
    // The handle has to be the first source. It comes from its own register rc and does not use up
    // a register of run ra.
    if (bindless) {
        Operand* handleRegister = Gpr(context, rc);
        result.Sources.Add(Copy(context, handleRegister));
    }
    // At most three coordinates and the array layer.
    std::array<Operand*, 4> coordinates{};
    std::size_t count = 0;
    TextureRegisterRun run(context, ra);
    // Counted before the promotion below, so a 1D surface takes one register for its coordinate
    // and not two. The added 0 comes from no register.
    const int32_t dimensions = SamplerTypeExtensions::Dimensions(type);
    for (int32_t i = 0; i < dimensions; ++i) {
        coordinates[count++] = run.Next();
    }
    // One-dimensional images are used as two-dimensional ones of height 1.
    if ((type & SamplerType::Mask) == SamplerType::Texture1D) {
        // The 0 goes in before the layer is read, which keeps the layer behind both coordinates.
        // For Array1d with ra = 4 the sources become R4, 0, R5. Clearing only the Mask bits of the
        // type keeps its Array flag.
        coordinates[count++] = Const(context, 0);
        type = (type & ~SamplerType::Mask) | SamplerType::Texture2D;
    }
    // For surfaces the layer is the register after the coordinates. The texture forms differ:
    // there the layer is the first register of the run.
    if (HasFlag(type, SamplerType::Array)) {
        coordinates[count++] = run.Next();
    }
    // Only x is given in bytes; y, z and the layer are already indices. With a shift of 2, byte 12
    // becomes texel 3. The shift is arithmetic, so a negative x stays negative: -4 becomes -1 and
    // not a large positive index.
    if (byteAddress) {
        Operand* shiftOperand = Const(context, shift);
        coordinates[0] = ShiftRightS32(context, coordinates[0], shiftOperand);
    }
    for (std::size_t i = 0; i < count; ++i) {
        result.Sources.Add(coordinates[i]);
    }
    result.Type = type;
    return true;
}

SetBindingPair GetBinding(EmitterContext& context, Instruction inst, SamplerType type, TextureFormat format,
                          TextureFlags flags, int32_t handle, bool bindless) {
    // A bindless operation names its image by the handle in its first source, so there is no
    // binding to look up and the pair is only a filler. For a bound image, type must already be
    // the promoted one, since the lookup receives it.
    if (bindless) {
        return SetBindingPair(0, 0);
    }
    return Resources(context).GetTextureOrImageBinding(inst, type, format, flags, -1, handle);
}

// The format of an atomic's image: by the size, except for the sizes that
// take the format of the image itself, which a bindless image learns only
// once its handle is known.
TextureFormat AtomicFormat(EmitterContext& context, SuatomSize size, int32_t handle, bool bindless) {
    // A bindless Sd32 or Sd64 falls through to GetTextureFormat, which answers Unknown for both.
    // The remaining sizes fix the format by themselves, whether bound or bindless.
    if ((size == SuatomSize::Sd32 || size == SuatomSize::Sd64) && !bindless) {
        return ShaderProperties::GetTextureFormatAtomic(context.GpuAccessor(), handle, -1);
    }
    return GetTextureFormat(size);
}

// The format of an image loaded or stored by component mask.
TextureFormat LoadStoreFormat(EmitterContext& context, int32_t handle, bool bindless) {
    return bindless ? TextureFormat::Unknown : ShaderProperties::GetTextureFormat(context.GpuAccessor(), handle, -1);
}

// The value of a narrow store within its format's range: the low 8 or 16
// bits, sign-extended for the signed sizes. Wider sizes keep the value.
Operand* NarrowStoreValue(EmitterContext& context, SuSize size, Operand* value) {
    // Examples: U8 turns 0x1FF into 0xFF, and S8 turns 0xFF into -1. The unsigned sizes clear the
    // upper bits, while the signed ones fill them with the top bit of the narrow value.
    switch (size) {
    case SuSize::U8:
        return InstEmitHelper::ZeroExtendTo32(context, value, 8);
    case SuSize::U16:
        return InstEmitHelper::ZeroExtendTo32(context, value, 16);
    case SuSize::S8:
    case SuSize::S16: {
        Operand* offset = Const(context, 0);
        Operand* bits = Const(context, size == SuSize::S8 ? 8 : 16);
        return BitfieldExtractS32(context, value, offset, bits);
    }
    default:
        return value;
    }
}

} // namespace

// --- Field tables -----------------------------------------------------------

SamplerType ConvertSamplerType(SuDim dim) noexcept {
    // A value that matches no case ends in None, which GetCoordinates reports through the
    // accessor. The TexDim overload in InstEmitTexture.cpp throws for such a value instead.
    switch (dim) {
    case SuDim::_1d:
        return SamplerType::Texture1D;
    case SuDim::_1dBuffer:
        return SamplerType::TextureBuffer;
    case SuDim::Array1d:
        return SamplerType::Texture1D | SamplerType::Array;
    case SuDim::_2d:
        return SamplerType::Texture2D;
    case SuDim::Array2d:
        return SamplerType::Texture2D | SamplerType::Array;
    case SuDim::_3d:
        return SamplerType::Texture3D;
    }
    return SamplerType::None;
}

TextureFormat GetTextureFormat(SuatomSize size) noexcept {
    switch (size) {
    case SuatomSize::U32:
        return TextureFormat::R32Uint;
    case SuatomSize::S32:
        return TextureFormat::R32Sint;
    // A 64-bit texel is described as two 32-bit components. That makes 8 bytes, in agreement with
    // the shift of 3 that GetComponentSizeInBytesLog2 returns for these sizes.
    case SuatomSize::U64:
    case SuatomSize::S64:
        return TextureFormat::R32G32Uint;
    case SuatomSize::F32FtzRn:
        return TextureFormat::R32Float;
    case SuatomSize::F16x2FtzRn:
        return TextureFormat::R16G16Float;
    // These two sizes say nothing about the format. AtomicFormat asks the accessor for bound
    // images before it calls this function, so Unknown is what remains for bindless ones.
    case SuatomSize::Sd32:
    case SuatomSize::Sd64:
        break;
    }
    return TextureFormat::Unknown;
}

TextureFormat GetTextureFormat(SuSize size) noexcept {
    switch (size) {
    case SuSize::U8:
        return TextureFormat::R8Uint;
    case SuSize::S8:
        return TextureFormat::R8Sint;
    case SuSize::U16:
        return TextureFormat::R16Uint;
    case SuSize::S16:
        return TextureFormat::R16Sint;
    // From 32 bits upwards a sized load or store moves raw register words, so the formats are
    // unsigned integer ones with one component per register: 1, 2 or 4, the same counts
    // GetComponents returns.
    case SuSize::B32:
        return TextureFormat::R32Uint;
    case SuSize::B64:
        return TextureFormat::R32G32Uint;
    case SuSize::B128:
    case SuSize::B128B:
        return TextureFormat::R32G32B32A32Uint;
    }
    return TextureFormat::Unknown;
}

int32_t GetComponentSizeInBytesLog2(SuatomSize size) noexcept {
    switch (size) {
    case SuatomSize::U64:
    case SuatomSize::S64:
    case SuatomSize::Sd64:
        return 3;
    // Everything else is 4 bytes wide, including F16x2FtzRn with its two 16-bit halves.
    default:
        return 2;
    }
}

// Must agree with the texel width of GetTextureFormat(SuSize), or a byte address would select the
// wrong texel. B128 has 16 bytes per texel, so a byte x of 48 shifted right by 4 gives texel 3.
int32_t GetComponentSizeInBytesLog2(SuSize size) noexcept {
    switch (size) {
    case SuSize::U8:
    case SuSize::S8:
        return 0;
    case SuSize::U16:
    case SuSize::S16:
        return 1;
    case SuSize::B32:
        return 2;
    case SuSize::B64:
        return 3;
    case SuSize::B128:
    case SuSize::B128B:
        return 4;
    }
    return 2;
}

int32_t GetComponents(SuSize size) noexcept {
    switch (size) {
    case SuSize::B64:
        return 2;
    case SuSize::B128:
    case SuSize::B128B:
        return 4;
    // The 8-bit and 16-bit sizes still occupy one whole register each, just as B32 does. EmitSuld
    // and EmitSust convert between the narrow value and the full register.
    default:
        return 1;
    }
}

// Compare-and-swap has no entry here: EmitSuatom picks the CAS flag itself from its compareAndSwap
// argument and does not call this function then.
TextureFlags GetAtomicOpFlags(SuatomOp op) noexcept {
    switch (op) {
    case SuatomOp::Add:
        return TextureFlags::Add;
    case SuatomOp::Min:
        return TextureFlags::Minimum;
    case SuatomOp::Max:
        return TextureFlags::Maximum;
    case SuatomOp::Inc:
        return TextureFlags::Increment;
    case SuatomOp::Dec:
        return TextureFlags::Decrement;
    case SuatomOp::And:
        return TextureFlags::BitwiseAnd;
    case SuatomOp::Or:
        return TextureFlags::BitwiseOr;
    case SuatomOp::Xor:
        return TextureFlags::BitwiseXor;
    case SuatomOp::Exch:
        return TextureFlags::Swap;
    }
    return TextureFlags::Add;
}

// --- Shared operations -------------------------------------------------------

void EmitSuatom(EmitterContext& context, SuDim dim, SuatomOp op, SuatomSize size, int32_t handle, int32_t ra,
                int32_t rb, int32_t rc, int32_t rd, bool byteAddress, bool bindless, bool compareAndSwap) {
    Coordinates coordinates;
    if (!GetCoordinates(context, dim, ra, rc, bindless, byteAddress, GetComponentSizeInBytesLog2(size),
                        coordinates)) {
        return;
    }
    const TextureFormat format = AtomicFormat(context, size, handle, bindless);
    // The value registers are read after the coordinates, because the sources must end with them.
    // With rb = 8, compare-and-swap takes R8 as the compare value and R9 as the new one; any other
    // atomic takes R8 alone.
    TextureRegisterRun values(context, rb);
    if (compareAndSwap) {
        coordinates.Sources.Add(values.Next());
    }
    coordinates.Sources.Add(values.Next());

    // op is ignored for compare-and-swap, so the callers may pass any operation there.
    TextureFlags flags = compareAndSwap ? TextureFlags::CAS : GetAtomicOpFlags(op);
    const SetBindingPair binding =
        GetBinding(context, Instruction::ImageAtomic, coordinates.Type, format, flags, handle, bindless);
    if (bindless) {
        flags |= TextureFlags::Bindless;
    }
    Operand* result = ImageAtomic(context, coordinates.Type, format, flags, binding, coordinates.Sources.Span());
    // The atomic is emitted whatever rd is. When rd is RZ, only this copy disappears, since Copy
    // drops writes to RZ.
    Operand* dest = Gpr(context, rd);
    Copy(context, dest, result);
}

void EmitSured(EmitterContext& context, SuDim dim, RedOp op, SuatomSize size, int32_t handle, int32_t ra,
               int32_t rb, int32_t rc, bool byteAddress, bool bindless) {
    Coordinates coordinates;
    if (!GetCoordinates(context, dim, ra, rc, bindless, byteAddress, GetComponentSizeInBytesLog2(size),
                        coordinates)) {
        return;
    }
    const TextureFormat format = AtomicFormat(context, size, handle, bindless);
    TextureRegisterRun values(context, rb);
    // A reduction has one operand. There is no compare-and-swap form, so nothing else is read from
    // run rb.
    coordinates.Sources.Add(values.Next());

    // The reduction operations are the first eight atomic operations.
    TextureFlags flags = GetAtomicOpFlags(static_cast<SuatomOp>(op));
    const SetBindingPair binding =
        GetBinding(context, Instruction::ImageAtomic, coordinates.Type, format, flags, handle, bindless);
    if (bindless) {
        flags |= TextureFlags::Bindless;
    }
    // The returned old value is left unused, which is the whole difference from EmitSuatom without
    // compare-and-swap.
    ImageAtomic(context, coordinates.Type, format, flags, binding, coordinates.Sources.Span());
}

void EmitSuld(EmitterContext& context, CacheOpLd cacheOp, SuDim dim, SuSize size, int32_t handle, SuRgba mask,
              int32_t ra, int32_t rd, int32_t rc, bool useComponents, bool byteAddress, bool bindless) {
    // A load of no component has no effect; emitting it would leave an image
    // read without a result.
    if (rd == RegisterZero || (useComponents && (mask & 0xF) == 0)) {
        // The sized forms pass a mask of 0 as filler, so the mask is tested only when
        // useComponents is set; without that condition they would all stop here.
        return;
    }
    Coordinates coordinates;
    // The component forms give x as a texel index, and their size is only a filler, so neither may
    // lead to a shift.
    const bool shifted = !useComponents && byteAddress;
    if (!GetCoordinates(context, dim, ra, rc, bindless, shifted, GetComponentSizeInBytesLog2(size), coordinates)) {
        return;
    }
    TextureFlags flags = bindless ? TextureFlags::Bindless : TextureFlags::None;
    if (cacheOp == CacheOpLd::Cg) {
        flags |= TextureFlags::Coherent;
    }

    if (useComponents) {
        // Results are packed, not placed by component: with rd = 4 and mask 0b1010, y goes to R4
        // and w to R5. The mask given to ImageLoad tells which components the packed registers
        // stand for.
        const TextureDests dests = GetTextureDests(context, rd, mask & 0xF);
        const TextureFormat format = LoadStoreFormat(context, handle, bindless);
        const SetBindingPair binding =
            GetBinding(context, Instruction::ImageLoad, coordinates.Type, format, flags, handle, bindless);
        ImageLoad(context, coordinates.Type, format, flags, binding, mask & 0xF, dests.Span(),
                  coordinates.Sources.Span());
        // The extension below depends on size, which carries no meaning for a load by mask, so
        // this path must end here.
        return;
    }

    // One bit per register moved: 1 for sizes up to B32, 3 for B64 and 15 for B128.
    const int32_t componentMask = (1 << GetComponents(size)) - 1;
    const TextureDests dests = GetTextureDests(context, rd, componentMask);
    const TextureFormat format = GetTextureFormat(size);
    const SetBindingPair binding =
        GetBinding(context, Instruction::ImageLoad, coordinates.Type, format, flags, handle, bindless);
    ImageLoad(context, coordinates.Type, format, flags, binding, componentMask, dests.Span(),
              coordinates.Sources.Span());

    // The narrow sizes leave the value in the low bits of the first register,
    // extended to 32 bits.
    Operand* loaded = Gpr(context, rd);
    Operand* extended = nullptr;
    // The loaded register is both input and output of this step, so it must follow the load. An S8
    // texel with the bits 0x80 ends up as -128 and a U8 one as 128.
    switch (size) {
    case SuSize::U8:
        extended = InstEmitHelper::ZeroExtendTo32(context, loaded, 8);
        break;
    case SuSize::S8: {
        Operand* offset = Const(context, 0);
        Operand* bits = Const(context, 8);
        extended = BitfieldExtractS32(context, loaded, offset, bits);
        break;
    }
    case SuSize::U16:
        extended = InstEmitHelper::ZeroExtendTo32(context, loaded, 16);
        break;
    case SuSize::S16: {
        Operand* offset = Const(context, 0);
        Operand* bits = Const(context, 16);
        extended = BitfieldExtractS32(context, loaded, offset, bits);
        break;
    }
    // B32 and wider sizes already fill their registers, so there is nothing to write back.
    default:
        return;
    }
    Copy(context, loaded, extended);
}

void EmitSust(EmitterContext& context, CacheOpSt cacheOp, SuDim dim, SuSize size, int32_t handle, SuRgba mask,
              int32_t ra, int32_t rb, int32_t rc, bool useComponents, bool byteAddress, bool bindless) {
    // A store of no component writes nothing; emitting it would write a
    // texel of zeros.
    if (useComponents && (mask & 0xF) == 0) {
        return;
    }
    Coordinates coordinates;
    const bool shifted = !useComponents && byteAddress;
    if (!GetCoordinates(context, dim, ra, rc, bindless, shifted, GetComponentSizeInBytesLog2(size), coordinates)) {
        return;
    }
    TextureFlags flags = bindless ? TextureFlags::Bindless : TextureFlags::None;
    TextureRegisterRun values(context, rb);
    TextureFormat format;
    if (useComponents) {
        // The values are consecutive registers, one per component of the
        // mask; the texel is written whole, so each value goes to its own
        // component and the components between them are 0.
        const int32_t last = std::bit_width(static_cast<uint32_t>(mask & 0xF));
        // last is the position of the highest set bit plus one, so components above it get no
        // source. With rb = 8, mask 0b1010 gives last = 4 and the sources 0, R8, 0, R9; mask
        // 0b0001 gives R8 alone.
        for (int32_t i = 0; i < last; ++i) {
            Operand* value = (mask & (1 << i)) != 0 ? values.Next() : Const(context, 0);
            coordinates.Sources.Add(value);
        }
        format = LoadStoreFormat(context, handle, bindless);
    } else {
        // A narrow store writes the low bits of its register, where an image
        // write may clamp a value outside the format's range instead.
        Operand* first = values.Next();
        coordinates.Sources.Add(NarrowStoreValue(context, size, first));
        // Only the first register is narrowed, which is enough because each narrow size has one
        // component and skips this loop. B128 with rb = 8 adds R9, R10 and R11.
        const int32_t components = GetComponents(size);
        for (int32_t i = 1; i < components; ++i) {
            coordinates.Sources.Add(values.Next());
        }
        format = GetTextureFormat(size);
    }
    if (cacheOp == CacheOpSt::Cg) {
        flags |= TextureFlags::Coherent;
    }
    const SetBindingPair binding =
        GetBinding(context, Instruction::ImageStore, coordinates.Type, format, flags, handle, bindless);
    ImageStore(context, coordinates.Type, format, flags, binding, coordinates.Sources.Span());
}

// --- Emitters ---------------------------------------------------------------

void SuatomB(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstSuatomB>();
    // Handle 0 is a filler: with bindless set, the handle is read from the register SrcC.
    EmitSuatom(context, op.Dim(), op.Op(), op.Size(), 0, op.SrcA(), op.SrcB(), op.SrcC(), op.Dest(),
               op.ByteAddress(), true, false);
}

void Suatom(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstSuatom>();
    // The 0 before Dest stands for rc, which is not read for a bound image. The register arguments
    // are plain integers, so a swapped pair would compile without complaint.
    EmitSuatom(context, op.Dim(), op.Op(), op.Size(), op.Handle(), op.SrcA(), op.SrcB(), 0, op.Dest(),
               op.ByteAddress(), false, false);
}

void SuatomB2(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstSuatomB2>();
    EmitSuatom(context, op.Dim(), op.Op(), op.Size(), 0, op.SrcA(), op.SrcB(), op.SrcC(), op.Dest(),
               op.ByteAddress(), true, false);
}

void SuatomCasB(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstSuatomCasB>();
    // Add only fills the op argument; the final true selects compare-and-swap. SuatomCas below
    // does the same.
    EmitSuatom(context, op.Dim(), SuatomOp::Add, op.Size(), 0, op.SrcA(), op.SrcB(), op.SrcC(), op.Dest(),
               op.ByteAddress(), true, true);
}

void SuatomCas(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstSuatomCas>();
    EmitSuatom(context, op.Dim(), SuatomOp::Add, op.Size(), op.Handle(), op.SrcA(), op.SrcB(), 0, op.Dest(),
               op.ByteAddress(), false, true);
}

void SuldDB(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstSuldDB>();
    // The two zeros are the unused handle and component mask. Note that EmitSuld takes rd before
    // rc.
    EmitSuld(context, op.CacheOp(), op.Dim(), op.Size(), 0, 0, op.SrcA(), op.Dest(), op.SrcC(), false,
             op.ByteAddress(), true);
}

void SuldD(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstSuldD>();
    EmitSuld(context, op.CacheOp(), op.Dim(), op.Size(), op.Handle(), 0, op.SrcA(), op.Dest(), 0, false,
             op.ByteAddress(), false);
}

void SuldB(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstSuldB>();
    // U8 is a filler, as a load by mask takes its format from the image and never looks at the
    // size.
    EmitSuld(context, op.CacheOp(), op.Dim(), SuSize::U8, 0, op.ComponentMask(), op.SrcA(), op.Dest(), op.SrcC(),
             true, false, true);
}

void Suld(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstSuld>();
    EmitSuld(context, op.CacheOp(), op.Dim(), SuSize::U8, op.Handle(), op.ComponentMask(), op.SrcA(), op.Dest(), 0,
             true, false, false);
}

void SuredB(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstSuredB>();
    EmitSured(context, op.Dim(), op.Op(), op.Size(), 0, op.SrcA(), op.SrcB(), op.SrcC(), op.ByteAddress(), true);
}

void Sured(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstSured>();
    EmitSured(context, op.Dim(), op.Op(), op.Size(), op.Handle(), op.SrcA(), op.SrcB(), 0, op.ByteAddress(), false);
}

void SustDB(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstSustDB>();
    EmitSust(context, op.CacheOp(), op.Dim(), op.Size(), 0, 0, op.SrcA(), op.SrcB(), op.SrcC(), false,
             op.ByteAddress(), true);
}

void SustD(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstSustD>();
    EmitSust(context, op.CacheOp(), op.Dim(), op.Size(), op.Handle(), 0, op.SrcA(), op.SrcB(), 0, false,
             op.ByteAddress(), false);
}

void SustB(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstSustB>();
    // As in SuldB, the size is a filler and the byte-address flag is false, because the mask forms
    // address x by texel.
    EmitSust(context, op.CacheOp(), op.Dim(), SuSize::U8, 0, op.ComponentMask(), op.SrcA(), op.SrcB(), op.SrcC(),
             true, false, true);
}

void Sust(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstSust>();
    EmitSust(context, op.CacheOp(), op.Dim(), SuSize::U8, op.Handle(), op.ComponentMask(), op.SrcA(), op.SrcB(), 0,
             true, false, false);
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
