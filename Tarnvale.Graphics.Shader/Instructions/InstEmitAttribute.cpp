// Attribute loads and stores (ALD, AST), fragment input interpolation (IPA),
// attribute addresses (AL2P), the internal stage buffer (ISBERD) and the
// vertex emission of geometry shaders (OUT).
//
// An immediate attribute offset goes through the attribute map; an offset
// held in a register (indexed access) addresses the user attributes
// directly.

#include "Tarnvale.Graphics.Shader/Instructions/InstEmitAttribute.h"

#include <cstdio>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/GpuGraphicsState.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/Instructions/AttributeMap.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitOperands.h"
#include "Tarnvale.Graphics.Shader/SupportBuffer.h"
#include "Tarnvale.Graphics.Shader/Translation/AttributeUsage.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderHeader.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using namespace Translation::EmitterContextInsts;
using namespace InstEmitOperands;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using Translation::EmitterContext;
using Translation::TranslatorContext;

namespace {

// Attribute byte offsets.
constexpr int32_t PrimitiveIdOffset = 0x060;
constexpr int32_t PositionXOffset = 0x070;
constexpr int32_t PositionYOffset = 0x074;
constexpr int32_t UserAttributeOffset = 0x080;
// Exclusive end. The 0x200 bytes from 0x080 hold 32 locations of 16 bytes, so an offset checked
// against this range gives an index of 0 to 31 into the per-location tables.
constexpr int32_t UserAttributeEnd = 0x280;
constexpr int32_t FrontColorOffset = 0x280;
constexpr int32_t BackColorOffset = 0x2A0;
constexpr int32_t ColorEnd = 0x2C0;
constexpr int32_t FogCoordOffset = 0x2E8;
constexpr int32_t TessellationCoordXOffset = 0x2F0;
constexpr int32_t TessellationCoordYOffset = 0x2F4;
constexpr int32_t InstanceIdOffset = 0x2F8;
constexpr int32_t VertexIdOffset = 0x2FC;
constexpr int32_t TextureCoordOffset = 0x300;
// Exclusive end: 0xA0 bytes, ten coordinates of 16 bytes each.
constexpr int32_t TextureCoordEnd = 0x3A0;

// Fixed-function slots: FogCoord 0, the four colours 1-4, TextureCoord 0-9 as 5-14.
constexpr int32_t FogCoordSlot = 0;
constexpr int32_t FirstColorSlot = 1;
constexpr int32_t FirstTextureCoordSlot = 5;

// Fixed-function attributes are moved to locations 0 to 15 only, so the highest relocated offset
// is 0x17C, well below UserAttributeEnd.
constexpr int32_t UserAttributeCount = 16;

std::string HexOffset(int32_t offset) {
    char text[16];
    std::snprintf(text, sizeof(text), "%X", static_cast<unsigned>(static_cast<uint32_t>(offset)));
    return text;
}

std::string HexAddress(uint64_t address) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(address));
    return text;
}

// Turns a null translator pointer into an exception, so that the callers can use the reference
// without a check of their own.
TranslatorContext& TranslatorOf(EmitterContext& context) {
    if (context.TranslatorContext == nullptr) {
        throw Common::InvalidOperationException("Attribute instructions need the translator context.");
    }
    return *context.TranslatorContext;
}

bool IsTessellationCoord(int32_t offset) {
    return offset == TessellationCoordXOffset || offset == TessellationCoordYOffset;
}

// Location and component of a user attribute whose byte address is in a
// register: (address - 0x80) / 16 and its word within the location.
struct UserAttributeIndex {
    Operand* Location;
    Operand* Component;
};

// Emits the split of a byte address as IR, since the address is known only when the shader runs.
// For 0x94 the relative offset is 0x14 (20): location 20 >> 4 = 1, word 20 >> 2 = 5, component 5 &
// 3 = 1.
UserAttributeIndex IndexUserAttribute(EmitterContext& context, Operand* address) {
    Operand* relative = ISubtract(context, address, Const(context, UserAttributeOffset));
    Operand* location = ShiftRightU32(context, relative, Const(context, 4));
    Operand* word = ShiftRightU32(context, relative, Const(context, 2));
    Operand* component = BitwiseAnd(context, word, Const(context, 3));
    return {location, component};
}

// The address of word i of an indexed access: the register plus 4 i.
Operand* IndexedAddress(EmitterContext& context, int32_t srcA, int32_t word) {
    return IAdd(context, Gpr(context, srcA), Const(context, word * 4));
}

// An access is indexed only when the immediate is zero and SrcA is a real register. With a nonzero
// immediate or a per-patch access, the offset is taken from the immediate alone.
bool IsIndexed(bool perPatch, int32_t imm11, int32_t srcA) {
    return !perPatch && imm11 == 0 && srcA != Decoders::RegisterZeroIndex;
}

// Component 3 of the fragment coordinate holds 1/w, so multiplying an interpolated value by it
// gives value / w.
Operand* LoadFragmentW(EmitterContext& context) {
    return Load(context, StorageKind::Input, IoVariable::FragmentCoord, Const(context, 3));
}

Operand* LoadSupportBuffer(EmitterContext& context, int32_t field, int32_t element) {
    return Load(context, StorageKind::ConstantBuffer, 0, Const(context, field), Const(context, element));
}

// Scaled integer vertex attributes reach the shader as integers unless the
// host converts them; then the shader converts them itself.
Operand* ConvertScaledVertexInput(EmitterContext& context, int32_t offset, Operand* value) {
    const Translation::ShaderDefinitions& definitions = context.Definitions();
    if (definitions.ScaledAttributesAsFloat && !context.VertexAsCompute) {
        return value;
    }
    // The offset must lie in the user attribute range, which the caller checks; outside it the
    // table index would be out of bounds. Offset 0x94 gives location 1.
    const auto location = static_cast<std::size_t>((offset - UserAttributeOffset) / 16);
    switch (definitions.GraphicsState.AttributeTypes[location]) {
    case AttributeType::Sscaled:
        return IConvertS32ToFP32(context, value);
    case AttributeType::Uscaled:
        return IConvertU32ToFP32(context, value);
    default:
        return value;
    }
}

// Loads word number `word` of an ALD whose offset is an immediate: the offset is relocated first,
// then the load is chosen, then the loaded value is adjusted where the host's differs from the
// guest's. A null vertex means that this word is not read per vertex.
Operand* LoadImmediateAttribute(EmitterContext& context, const Decoders::InstAld& op, Operand* vertex,
                                int32_t word) {
    const bool isOutputAccess = op.O();
    // The relocation comes first, so each test below sees the final offset. It takes the access
    // bit of the instruction itself, because inputs and outputs have separate free locations.
    const int32_t offset = FixedFuncToUserAttribute(TranslatorOf(context), op.Imm11() + word * 4, isOutputAccess);
    // The tessellation coordinate is always an input.
    const bool isOutput = isOutputAccess && !IsTessellationCoord(offset);

    // Only stages with per-vertex inputs read SrcC: a vertex or fragment
    // shader's ALD ignores it, and must still get the Vulkan index built-ins.
    if (op.SrcC() != Decoders::RegisterZeroIndex && !op.P() && vertex != nullptr) {
        return AttributeMap::GenerateAttributeLoad(context, vertex, offset, isOutput, /*isPerPatch=*/false);
    }

    Operand* value = nullptr;
    // Only plain inputs can be the vertex or instance id. When the conversion declines, it leaves
    // value null and the ordinary load below takes over.
    if (!op.P() && !isOutput && TryConvertIdToIndexForVulkan(context, offset, value)) {
        return value;
    }
    value = AttributeMap::GenerateAttributeLoad(context, vertex, offset, isOutput, op.P());
    const Translation::ShaderDefinitions& definitions = context.Definitions();
    if (definitions.Stage == ShaderStage::Vertex && !isOutputAccess && offset >= UserAttributeOffset &&
        offset < UserAttributeEnd) {
        return ConvertScaledVertexInput(context, offset, value);
    }
    // Two consecutive host ids stand for one guest primitive here: 6 and 7 both become 3.
    if (offset == PrimitiveIdOffset && definitions.GraphicsState.HalvePrimitiveId) {
        return ShiftRightS32(context, value, Const(context, 1));
    }
    return value;
}

} // namespace

// Finds the run of slots that the offset belongs to. The ranges do not overlap, and fog is matched
// by its exact offset, so the other offsets around 0x2E8 pass through unchanged.
int32_t FixedFuncToUserAttribute(TranslatorContext& translatorContext, int32_t offset, bool isOutput) {
    if (offset == FogCoordOffset) {
        return FixedFuncToUserAttribute(translatorContext, offset, FogCoordOffset, FogCoordSlot, isOutput);
    }
    if (offset >= FrontColorOffset && offset < ColorEnd) {
        return FixedFuncToUserAttribute(translatorContext, offset, FrontColorOffset, FirstColorSlot, isOutput);
    }
    if (offset >= TextureCoordOffset && offset < TextureCoordEnd) {
        return FixedFuncToUserAttribute(translatorContext, offset, TextureCoordOffset, FirstTextureCoordSlot,
                                        isOutput);
    }
    return offset;
}

int32_t FixedFuncToUserAttribute(TranslatorContext& translatorContext, int32_t offset, int32_t baseOffset,
                                 int32_t baseIndex, bool isOutput) {
    const Translation::AttributeUsage* usage = translatorContext.Program.AttributeUsage;
    if (usage == nullptr) {
        throw Common::InvalidOperationException("The decoded program has no attribute usage.");
    }
    // For offset 0x2B4 in the colour run: slot 1 + 0x34 / 16 = 4. If that slot's free location is
    // 6, the result is 0x80 + 6 * 16 + 4 = 0xE4, still the second component.
    const int32_t slot = baseIndex + (offset - baseOffset) / 16;
    const int32_t location = usage->GetFreeUserAttribute(isOutput, slot);
    if (location >= 0 && location < UserAttributeCount) {
        return UserAttributeOffset + location * 16 + (offset & 0xF);
    }
    // Running out of locations is not fatal: the access goes on with the original offset, and the
    // log tells why the attribute was not moved.
    translatorContext.GpuAccessor.Log("No enough user attributes for fixed attribute offset 0x" + HexOffset(offset) +
                                      ".");
    return offset;
}

// Sets value on every path; the result only says whether it is already final. Ipa relies on that:
// true keeps it from applying the multiplication by SrcB.
bool TryFixedFuncToUserAttributeIpa(EmitterContext& context, int32_t offset, Operand*& value) {
    const bool frontColor = offset >= FrontColorOffset && offset < BackColorOffset;
    const bool textureCoord = offset >= TextureCoordOffset && offset < TextureCoordEnd;
    if (frontColor || offset == FogCoordOffset || textureCoord) {
        const int32_t userOffset = FixedFuncToUserAttribute(TranslatorOf(context), offset, /*isOutput=*/false);
        value = AttributeMap::GenerateAttributeLoad(context, nullptr, userOffset, /*isOutput=*/false,
                                                    /*isPerPatch=*/false);
        return true;
    }
    // The word within the colour decides the constant: 0x2AC is word 3, alpha, and gives 1.0,
    // while 0x2A0, 0x2A4 and 0x2A8 give 0.0.
    if (offset >= BackColorOffset && offset < ColorEnd) {
        // Only front faces are coloured: the back colours read as black.
        value = ConstFloat(context, ((offset >> 2) & 3) == 3 ? 1.0f : 0.0f);
        return true;
    }
    value = AttributeMap::GenerateAttributeLoad(context, nullptr, offset, /*isOutput=*/false, /*isPerPatch=*/false);
    return false;
}

// Clears value before anything else, so that a caller can tell from a false result that nothing
// has been loaded and must do the load itself.
bool TryConvertIdToIndexForVulkan(EmitterContext& context, int32_t offset, Operand*& value) {
    value = nullptr;
    if (TranslatorOf(context).TargetApi != TargetApi::Vulkan) {
        return false;
    }
    if (offset == InstanceIdOffset) {
        // Vulkan's instance index includes the base instance, while the guest's id counts from
        // zero. With a base of 5, the third instance has index 7 and gets id 2.
        Operand* instanceIndex = Load(context, StorageKind::Input, IoVariable::InstanceIndex);
        Operand* baseInstance = Load(context, StorageKind::Input, IoVariable::BaseInstance);
        value = ISubtract(context, instanceIndex, baseInstance);
        return true;
    }
    if (offset == VertexIdOffset) {
        // The vertex index is used as it is, with no base subtracted, unlike the instance index
        // above.
        value = Load(context, StorageKind::Input, IoVariable::VertexIndex);
        return true;
    }
    return false;
}

// Takes the offset as encoded in the instruction. Relocation would not change the answer, since
// none of the excluded offsets lies in a relocated range.
bool HasPrimitiveVertex(int32_t offset) noexcept {
    return offset != PrimitiveIdOffset && !IsTessellationCoord(offset);
}

// Emits the vertex before ending the primitive, so that with both flags set the vertex still
// belongs to the primitive being closed. With neither flag the instruction adds no code and is
// only logged.
void EmitOut(EmitterContext& context, bool emit, bool cut) {
    if (!emit && !cut) {
        context.GpuAccessor().Log("OUT at " + HexAddress(context.CurrentOp.Address) +
                                  " neither emits a vertex nor ends a primitive.");
        return;
    }
    if (emit) {
        if (context.Definitions().Stage < ShaderStage::Fragment) {
            // The next vertex starts from the untransformed position.
            Operand* old[3] = {};
            // This must run before EmitVertex, as it prepares the position for the vertex about to
            // be emitted. It hands back the former components, and those left null are not
            // restored afterwards. Only x, y and z are covered.
            context.PrepareForVertexReturn(old[0], old[1], old[2]);
            context.Add(Instruction::EmitVertex, nullptr);
            for (int32_t component = 0; component < 3; component++) {
                if (old[component] != nullptr) {
                    Store(context, StorageKind::Output, IoVariable::Position, /*arrayIndex=*/nullptr,
                          Const(context, component), old[component]);
                }
            }
        } else {
            context.Add(Instruction::EmitVertex, nullptr);
        }
    }
    if (cut) {
        context.Add(Instruction::EndPrimitive, nullptr);
    }
}

// --- The forms ---------------------------------------------------------------

void Ald(EmitterContext& context) {
    // Size is the number of words less one, so the loops run up to and including it. Each word is
    // loaded separately, into consecutive registers from Dest on.
    const auto op = context.GetOp<Decoders::InstAld>();
    // Compute shaders have no attributes.
    InstEmitHelper::RequireStage(context, "ALD",
                                 {ShaderStage::Vertex, ShaderStage::TessellationControl,
                                  ShaderStage::TessellationEvaluation, ShaderStage::Geometry, ShaderStage::Fragment});
    const ShaderStage stage = context.Definitions().Stage;
    const bool indexed = IsIndexed(op.P(), op.Imm11(), op.SrcA());

    // The vertex is read when any of the words is per vertex (the primitive
    // id and the tessellation coordinate are not, whichever word they are).
    bool hasVertex = AttributeMap::HasPrimitiveVertex(stage, op.O()) && !op.P();
    // For an immediate access the vertex register is read only if some word needs it. An indexed
    // access cannot be checked this way, as its offset is unknown until the shader runs.
    if (!indexed) {
        bool anyPerVertex = false;
        for (int32_t i = 0; i <= op.Size(); i++) {
            anyPerVertex = anyPerVertex || HasPrimitiveVertex(op.Imm11() + i * 4);
        }
        hasVertex = hasVertex && anyPerVertex;
    }
    // The copy is taken before the loop because the destination registers may include SrcC. If
    // Dest equals SrcC, the first loaded word would otherwise replace the vertex index that the
    // later words need.
    Operand* vertex = hasVertex ? Copy(context, Gpr(context, op.SrcC())) : nullptr;

    for (int32_t i = 0; i <= op.Size(); i++) {
        const int32_t rd = op.Dest() + i;
        // The zero register cannot be written and no register follows it, so the remaining words
        // are dropped.
        if (rd >= Decoders::RegisterZeroIndex) {
            break;
        }
        Operand* value;
        if (indexed) {
            Operand* address = IndexedAddress(context, op.SrcA(), i);
            const UserAttributeIndex index = IndexUserAttribute(context, address);
            const StorageKind kind = op.O() ? StorageKind::Output : StorageKind::Input;
            value = vertex != nullptr
                        ? Load(context, kind, IoVariable::UserDefined, vertex, index.Location, index.Component)
                        : Load(context, kind, IoVariable::UserDefined, index.Location, index.Component);
        } else {
            // Decided again for each word: a two-word load from 0x060 reads the primitive id
            // without a vertex and 0x064 with one.
            Operand* wordVertex = HasPrimitiveVertex(op.Imm11() + i * 4) ? vertex : nullptr;
            value = LoadImmediateAttribute(context, op, wordVertex, i);
        }
        Copy(context, Gpr(context, rd), value);
    }
}

// The encoding's Dest field names the first source register here, and consecutive words come from
// consecutive registers. The loop works like the one in Ald, with the address taken from the
// immediate or, for an indexed store, computed at run time.
void Ast(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstAst>();
    // Compute shaders have no attributes, fragment shaders write theirs from
    // registers when they end.
    InstEmitHelper::RequireStage(context, "AST",
                                 {ShaderStage::Vertex, ShaderStage::TessellationControl,
                                  ShaderStage::TessellationEvaluation, ShaderStage::Geometry});
    const bool indexed = IsIndexed(op.P(), op.Imm11(), op.SrcA());
    for (int32_t i = 0; i <= op.Size(); i++) {
        const int32_t rs = op.Dest() + i;
        // Unlike in Ald, the zero register itself is accepted: it is a valid source, and storing
        // it writes zero.
        if (rs > Decoders::RegisterZeroIndex) {
            break;
        }
        if (!indexed) {
            const int32_t offset = op.Imm11() + i * 4;
            // Tests the offset before relocation. The first offset that is not a used output ends
            // the whole instruction; words already stored stay.
            if (!Translation::AttributeUsage::IsUsedOutputAttribute(offset)) {
                return;
            }
            const int32_t userOffset = FixedFuncToUserAttribute(TranslatorOf(context), offset, /*isOutput=*/true);
            AttributeMap::GenerateAttributeStore(context, userOffset, op.P(), Gpr(context, rs));
            continue;
        }
        Operand* address = IndexedAddress(context, op.SrcA(), i);
        const UserAttributeIndex index = IndexUserAttribute(context, address);
        // Outputs of a tessellation control shader are arrays over the patch's vertices, and an
        // invocation may write only its own element, so the invocation id is the index. The other
        // stages have no such index and pass null.
        Operand* vertex = context.Definitions().Stage == ShaderStage::TessellationControl
                              ? Load(context, StorageKind::Input, IoVariable::InvocationId)
                              : nullptr;
        Store(context, StorageKind::Output, IoVariable::UserDefined, vertex, index.Location, index.Component,
              Gpr(context, rs));
    }
}

// Works in a fixed order: load the input, adjust it according to its offset, multiply by SrcB if
// asked, saturate, then write Dest. The later steps act on the adjusted value, so they cannot be
// moved ahead of the offset cases.
void Ipa(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIpa>();
    // Interpolation, and the fragment position it reads, exist in fragment
    // shaders only.
    InstEmitHelper::RequireStage(context, "IPA", {ShaderStage::Fragment});
    const Translation::ShaderDefinitions& definitions = context.Definitions();
    constexpr Instruction FP32 = Instruction::FP32;

    Operand* value = nullptr;
    bool isFixedFunction = false;
    // The location is known only at run time, so the interpolation type cannot be looked up as it
    // is below, and the value is multiplied by the fragment's w component whatever the input is.
    if (op.Idx()) {
        const UserAttributeIndex index = IndexUserAttribute(context, Gpr(context, op.SrcA()));
        Operand* loaded =
            Load(context, StorageKind::Input, IoVariable::UserDefined, index.Location, index.Component);
        Operand* w = LoadFragmentW(context);
        value = FPMultiply(context, loaded, w, FP32);
    } else {
        const int32_t offset = op.Imm10();
        // Relocated inputs keep their original offset in this method, which is outside the user
        // range. They therefore skip both the multiplication by w and the one by SrcB, and keep
        // the value as the host interpolated it.
        isFixedFunction = TryFixedFuncToUserAttributeIpa(context, offset, value);
        if (offset >= UserAttributeOffset && offset < UserAttributeEnd) {
            const auto location = static_cast<std::size_t>((offset - UserAttributeOffset) / 16);
            // The host has already applied perspective correction, while the guest expects value /
            // w and supplies its own factor in SrcB. Inputs of another type are left alone, as are
            // all of them when no map is present.
            if (definitions.ImapTypes.has_value() &&
                (*definitions.ImapTypes)[location].GetFirstUsedType() == Translation::PixelImap::Perspective) {
                Operand* w = LoadFragmentW(context);
                value = FPMultiply(context, value, w, FP32);
            }
        } else if (offset == PositionXOffset || offset == PositionYOffset) {
            // Undoes the resolution scale, so the shader sees guest pixels: at a scale of 2, host
            // position 200 becomes 100.
            Operand* scale = LoadSupportBuffer(context, SupportBuffer::RenderScaleField, 0);
            value = FPDivide(context, value, scale, FP32);
            // The flip uses the y already divided by the scale, so it has to follow that division.
            // With a height of 720, 20.5 becomes 699.5.
            if (offset == PositionYOffset && TranslatorOf(context).TargetApi == TargetApi::Vulkan &&
                definitions.GraphicsState.YNegateEnabled) {
                Operand* height = LoadSupportBuffer(context, SupportBuffer::ViewportSizeField, 1);
                value = FPSubtract(context, height, value, FP32);
            }
        } else if (offset == PrimitiveIdOffset && definitions.GraphicsState.HalvePrimitiveId) {
            value = ShiftRightS32(context, value, Const(context, 1));
        }
    }

    // Mode 1 multiplies by the factor in SrcB; in the other modes that register is not read.
    if (op.InterpolationMode() == 1 && !isFixedFunction) {
        value = FPMultiply(context, value, Gpr(context, op.SrcB()), FP32);
    }
    // Clamps to 0..1 last, after the multiplication, so that the limit holds for the value written
    // to the register.
    if (op.Sat()) {
        value = FPSaturate(context, value, FP32);
    }
    Copy(context, Gpr(context, op.Dest()), value);
}

// The result is a byte address in the same space as the immediate offsets, with no relocation, so
// an indexed access can use it directly. A register of 0x10 plus an immediate of 0x80 gives 0x90,
// which IndexUserAttribute resolves to location 1, component 0.
void Al2p(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstAl2p>();
    Operand* address = IAdd(context, Gpr(context, op.SrcA()), Const(context, op.Imm11()));
    Copy(context, Gpr(context, op.Dest()), address);
}

void Isberd(EmitterContext& context) {
    // The stage-buffer read is taken as the address itself.
    const auto op = context.GetOp<Decoders::InstIsberd>();
    Copy(context, Gpr(context, op.Dest()), Gpr(context, op.SrcA()));
}

namespace {

// Bit 0 of OutType emits a vertex and bit 1 ends the primitive: 3 does both in that order, and 0
// reaches the logged case in EmitOut.
template <typename Op>
void EmitOutForm(EmitterContext& context) {
    // The stream operand is not read.
    const auto op = context.GetOp<Op>();
    // Vertices and primitives are emitted by geometry shaders only.
    InstEmitHelper::RequireStage(context, "OUT", {ShaderStage::Geometry});
    EmitOut(context, (op.OutType() & 1) != 0, (op.OutType() & 2) != 0);
}

} // namespace

// This form and the two below differ only in how the instruction is decoded; for equal OutType
// bits they produce the same code.
void OutR(EmitterContext& context) {
    EmitOutForm<Decoders::InstOutR>(context);
}

void OutI(EmitterContext& context) {
    EmitOutForm<Decoders::InstOutI>(context);
}

void OutC(EmitterContext& context) {
    EmitOutForm<Decoders::InstOutC>(context);
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
