/*
 * Resolves a byte offset in the attribute space to an IR variable with its indices, then emits the
 * load or store. Both emitters take the same path: FindAccessible checks the table, the stage mask
 * and the host, then MakeAccess picks the storage kind and orders the indices. A refusal is logged
 * and ends the path before any IR is emitted. The two tables are function-local statics that
 * nothing changes once built, so pointers to their entries stay valid across translations.
 */
#include "Tarnvale.Graphics.Shader/Instructions/AttributeMap.h"

#include <array>
#include <cstdio>
#include <span>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Tarnvale::Graphics::Shader::Instructions {

using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::StorageKind;
using Translation::EmitterContext;

namespace {

// Stage masks: C compute, V vertex, TC/TE tessellation control/evaluation,
// G geometry, F fragment.
constexpr uint8_t None = 0;
// The bit positions must follow the numeric values of ShaderStage, since HasStage shifts the mask
// right by the enum value: 0x02 answers for value 1 and 0x20 for value 5.
constexpr uint8_t V = 0x02;
constexpr uint8_t TE = 0x08;
constexpr uint8_t TC = 0x04;
constexpr uint8_t F = 0x20;
constexpr uint8_t G = 0x10;
constexpr uint8_t VTG = 0x1E;  // V TC TE G
constexpr uint8_t TGF = 0x3C;  // TC TE G F
constexpr uint8_t VTGF = 0x3E; // V TC TE G F
// The layer and viewport outputs: a tessellation control shader has none.
constexpr uint8_t VEG = 0x1A; // V TE G

constexpr AggregateType FP32 = AggregateType::FP32;
constexpr AggregateType Vec2 = AggregateType::FP32 | AggregateType::Vector2;
constexpr AggregateType Vec4 = AggregateType::FP32 | AggregateType::Vector4;

// Eight hex digits and the terminator fit in the 16 chars. A negative offset prints as its 32-bit
// pattern, so -4 gives FFFFFFFC.
std::string HexOffset(int32_t offset) {
    char text[16];
    std::snprintf(text, sizeof(text), "%X", static_cast<unsigned>(static_cast<uint32_t>(offset)));
    return text;
}

std::string VariableName(IoVariable variable) {
    const std::string_view name = IntermediateRepresentation::IoVariableName(variable);
    return name.empty() ? std::to_string(static_cast<int32_t>(variable)) : std::string(name);
}

// Up to three index operands of an attribute access, in order.
struct AttributeIndices {
    std::array<Operand*, 3> Operands{};
    std::size_t Count = 0;

    // Null stands for an index that does not apply and is skipped, so later ones move up and Count
    // tells which Load or Store overload fits. Callers must add at most three, as each path in
    // MakeAccess does.
    void Add(Operand* operand) {
        if (operand != nullptr) {
            Operands[Count++] = operand;
        }
    }
};

// Where an attribute word lives once it is known to be accessible.
struct AttributeAccess {
    IoVariable Variable = IoVariable::Invalid;
    StorageKind Kind = StorageKind::Input;
    AttributeIndices Indices;
};

// Looks the word up and checks that the stage may access it in that
// direction; logs and returns null when it may not.
const AttributeEntry* FindAccessible(EmitterContext& context, int32_t offset, bool isOutput, bool isPerPatch) {
    const AttributeTable& table = isPerPatch ? AttributeMap::PerPatchAttributes() : AttributeMap::Attributes();
    const AttributeEntry* entry = table.Find(offset);
    IGpuAccessor& accessor = context.GpuAccessor();
    // Find also returns null for negative, misaligned and too large offsets, so these end here
    // just like a gap in the table.
    if (entry == nullptr) {
        accessor.Log("Attribute offset 0x" + HexOffset(offset) + " is not valid.");
        return nullptr;
    }
    const ShaderStage stage = context.Definitions().Stage;
    const uint8_t mask = isOutput ? entry->OutputMask : entry->InputMask;
    if (!AttributeMap::HasStage(mask, stage)) {
        accessor.Log("Attribute offset 0x" + HexOffset(offset) + " (" + VariableName(entry->IoVariable) +
                     ") is not valid for stage " + InstEmitHelper::StageName(stage) + ".");
        return nullptr;
    }
    // Asked last, so the host is queried only about words the stage may access. A vertex shader
    // writing ViewportIndex at 0x068 passes the mask but can still be refused here.
    if (!AttributeMap::IsSupportedByHost(accessor, stage, entry->IoVariable)) {
        accessor.Log("Attribute offset 0x" + HexOffset(offset) + " (" + VariableName(entry->IoVariable) +
                     ") is not supported by the host for stage " + InstEmitHelper::StageName(stage) + ".");
        return nullptr;
    }
    return entry;
}

// The entry must come from FindAccessible for the same offset and space; then offset - BaseOffset
// is never negative and stays inside the variable's run. This may itself emit a load of
// InvocationId, ahead of the attribute access.
AttributeAccess MakeAccess(EmitterContext& context, const AttributeEntry& entry, Operand* vertexIndex,
                           int32_t offset, bool isOutput, bool isPerPatch) {
    const Translation::ShaderDefinitions& definitions = context.Definitions();
    const ShaderStage stage = definitions.Stage;

    // The outputs of a tessellation control shader are arrays over the
    // output vertices, one per invocation.
    if (isOutput && stage == ShaderStage::TessellationControl && !isPerPatch) {
        // Replaces whatever vertex the caller passed; the store path passes null and depends on
        // this. It must come before the index ordering below, which tests vertexIndex for null.
        vertexIndex = Translation::EmitterContextInsts::Load(context, StorageKind::Input, IoVariable::InvocationId);
    }

    AttributeAccess access;
    access.Variable = entry.IoVariable;
    // Only the variable handed to the IR changes; the type and base offset still come from the
    // Position entry.
    if (access.Variable == IoVariable::Position && stage == ShaderStage::Fragment) {
        access.Variable = IoVariable::FragmentCoord;
    }

    // The table lists user-defined words as Vec4, but the definitions decide the real type of each
    // location. A location spans 16 bytes: ordinary offset 0x0A4 gives (0xA4 - 0x80) / 16 = 2.
    const AggregateType type = entry.IoVariable == IoVariable::UserDefined
                                   ? definitions.GetUserDefinedType((offset - entry.BaseOffset) / 16, isOutput)
                                   : entry.Type;
    const int32_t elementCount = AttributeMap::GetElementCount(type);
    const bool isArray = (type & AggregateType::Array) != AggregateType::Invalid;
    const bool perLocation = isArray || definitions.HasPerLocationInputOrOutput(access.Variable, isOutput);

    if (isPerPatch) {
        access.Kind = isOutput ? StorageKind::OutputPerPatch : StorageKind::InputPerPatch;
    } else {
        access.Kind = isOutput ? StorageKind::Output : StorageKind::Input;
    }

    // An arrayed variable takes the vertex first; a per-vertex vector is
    // indexed by location, then vertex, then component.
    const int32_t word = (offset - entry.BaseOffset) / 4;
    const bool lateVertex = vertexIndex != nullptr && !isArray;
    AttributeIndices& indices = access.Indices;
    // With four components, offset 0x0A4 is word 9: location 9 / 4 = 2, component 9 % 4 = 1. A
    // per-vertex vector then gets (2, vertex, 1) and an array type (vertex, 2, 1); without a
    // vertex both become (2, 1).
    if (elementCount > 1 && perLocation) {
        Operand* location = OperandHelper::Constant(context.Arena(), word / elementCount);
        Operand* component = OperandHelper::Constant(context.Arena(), word % elementCount);
        if (lateVertex) {
            indices.Add(location);
            indices.Add(vertexIndex);
        } else {
            indices.Add(vertexIndex);
            indices.Add(location);
        }
        indices.Add(component);
    } else if (elementCount > 1 || !perLocation || !lateVertex) {
        // ClipDistance at 0x2C8 gives (vertex, 2), since its Array type keeps the vertex first. A
        // scalar that is not per location gets the vertex alone, or no index at all when there is
        // no vertex.
        indices.Add(vertexIndex);
        // A lone scalar has no element to select, so its word is left out. An array keeps the
        // index even when it is 0, as for ViewportMask at 0x3A0.
        if (elementCount > 1 || perLocation) {
            indices.Add(OperandHelper::Constant(context.Arena(), word));
        }
    } else {
        indices.Add(OperandHelper::Constant(context.Arena(), word));
        indices.Add(vertexIndex);
    }
    return access;
}

} // namespace

const AttributeEntry* AttributeTable::Find(int32_t offset) const noexcept {
    // Must run before the division and cast, so that no negative or out-of-range index reaches the
    // arrays. The last valid offset is 0x3FC, index 255.
    if (offset < 0 || offset >= Limit || offset % 4 != 0) {
        return nullptr;
    }
    const auto index = static_cast<size_t>(offset / 4);
    return present_[index] ? &entries_[index] : nullptr;
}

int32_t AttributeTable::Count() const noexcept {
    int32_t count = 0;
    for (bool present : present_) {
        count += present ? 1 : 0;
    }
    return count;
}

// Each word of the run gets the same entry, whose BaseOffset is the start of the whole run and not
// of its own location; readers subtract it to recover location and component.
void AttributeTable::Add(int32_t start, AggregateType type, IoVariable variable, uint8_t inputMask,
                         uint8_t outputMask, int32_t count, int32_t upperBound) {
    const AttributeEntry entry{start, type, variable, inputMask, outputMask};
    const int32_t elements = AttributeMap::GetElementCount(type);
    int32_t offset = start;
    for (int32_t location = 0; location < count; location++) {
        for (int32_t element = 0; element < elements; element++) {
            const auto index = static_cast<size_t>(offset / 4);
            // The range tests come first because present_[index] would otherwise read outside the
            // array. Overlapping runs throw instead of replacing the earlier entry.
            if (offset < 0 || offset >= Limit || present_[index]) {
                throw Common::ArgumentException("An attribute entry for offset " + std::to_string(offset) +
                                                " has already been added.");
            }
            entries_[index] = entry;
            present_[index] = true;
            offset += 4;
            // Tested after the word is added, so upperBound is exclusive. With the default bound,
            // a run that reaches 0x400 simply ends there.
            if (offset >= upperBound) {
                return;
            }
        }
    }
}

const AttributeTable& AttributeMap::Attributes() {
    // C++ runs this initialiser once even when several threads arrive together, so readers need no
    // lock. If Add throws, the table stays unbuilt and the next call tries again.
    static const AttributeTable table = [] {
        AttributeTable map;
        map.Add(0x060, AggregateType::S32, IoVariable::PrimitiveId, TGF, G);
        map.Add(0x064, AggregateType::S32, IoVariable::Layer, F, VEG);
        map.Add(0x068, AggregateType::S32, IoVariable::ViewportIndex, F, VEG);
        map.Add(0x06C, FP32, IoVariable::PointSize, None, VTG);
        map.Add(0x070, Vec4, IoVariable::Position, TGF, VTG);
        // 32 locations of 16 bytes fill 0x080 to 0x27F, right up to the colours at 0x280; one more
        // would overlap them and make Add throw.
        map.Add(0x080, Vec4, IoVariable::UserDefined, VTGF, VTG, 32);
        map.Add(0x280, Vec4, IoVariable::FrontColorDiffuse, TGF, VTG);
        map.Add(0x290, Vec4, IoVariable::FrontColorSpecular, TGF, VTG);
        map.Add(0x2A0, Vec4, IoVariable::BackColorDiffuse, TGF, VTG);
        map.Add(0x2B0, Vec4, IoVariable::BackColorSpecular, TGF, VTG);
        map.Add(0x2C0, FP32 | AggregateType::Array, IoVariable::ClipDistance, TGF, VTG, 8);
        map.Add(0x2E0, Vec2, IoVariable::PointCoord, F, None);
        map.Add(0x2E8, FP32, IoVariable::FogCoord, TGF, VTG);
        map.Add(0x2F0, Vec2, IoVariable::TessellationCoord, TE, None);
        map.Add(0x2F8, AggregateType::S32, IoVariable::InstanceId, V, None);
        map.Add(0x2FC, AggregateType::S32, IoVariable::VertexId, V, None);
        // Only the first texture coordinate has words in the map.
        map.Add(0x300, Vec4, IoVariable::TextureCoord, TGF, VTG);
        map.Add(0x3A0, AggregateType::S32 | AggregateType::Array, IoVariable::ViewportMask, F, VEG);
        map.Add(0x3FC, AggregateType::Bool, IoVariable::FrontFacing, F, None);
        return map;
    }();
    return table;
}

const AttributeTable& AttributeMap::PerPatchAttributes() {
    // Built after the ordinary table, as part of the same first use.
    static const AttributeTable table = [] {
        static_cast<void>(Attributes());
        AttributeTable map;
        // Offsets here are independent of the ordinary space: 0x080 is user-defined location 0
        // there, but (0x80 - 0x18) / 16 = 6 here. The caller's isPerPatch flag alone decides which
        // meaning applies.
        map.Add(0x000, Vec4, IoVariable::TessellationLevelOuter, TE, TC);
        map.Add(0x010, Vec2, IoVariable::TessellationLevelInner, TE, TC);
        // 31 locations asked for, cut at 0x200: the last has x and y only.
        map.Add(0x018, Vec4, IoVariable::UserDefined, TE, TC, 31, 0x200);
        return map;
    }();
    return table;
}

int32_t AttributeMap::GetElementCount(AggregateType type) noexcept {
    switch (type & AggregateType::ElementCountMask) {
    case AggregateType::Vector2:
        return 2;
    case AggregateType::Vector3:
        return 3;
    case AggregateType::Vector4:
        return 4;
    default:
        return 1;
    }
}

bool AttributeMap::HasPrimitiveVertex(ShaderStage stage, bool isOutput) noexcept {
    // Holds for tessellation control too: its per-vertex outputs get their index from MakeAccess,
    // not from the caller.
    if (isOutput) {
        return false;
    }
    return stage == ShaderStage::TessellationControl || stage == ShaderStage::TessellationEvaluation ||
           stage == ShaderStage::Geometry;
}

bool AttributeMap::IsSupportedByHost(IGpuAccessor& gpuAccessor, ShaderStage stage, IoVariable variable) {
    if (variable == IoVariable::ViewportIndex && stage != ShaderStage::Geometry && stage != ShaderStage::Fragment) {
        return gpuAccessor.QueryHostViewportIndexInVertexStages();
    }
    if (variable == IoVariable::ViewportMask) {
        return gpuAccessor.QueryHostViewportMaskSupport();
    }
    return true;
}

bool AttributeMap::HasStage(uint8_t mask, ShaderStage stage) noexcept {
    const auto bit = static_cast<uint32_t>(stage);
    // The bound guards the shift, which is undefined once it reaches the width of the integer. For
    // mask 0x3C, stage 2 is present (0x3C >> 2 = 0xF, odd) and stage 1 is not (0x1E, even).
    return bit < 8 && ((mask >> bit) & 1u) != 0;
}

// Unlike the emitters, this neither logs nor asks the host, so GenerateAttributeStore may still
// refuse a variable returned here.
IoVariable AttributeMap::GetIoVariable(const Translation::ShaderDefinitions& definitions, int32_t offset,
                                       int32_t& location) {
    location = 0;
    const AttributeEntry* entry = Attributes().Find(offset);
    if (entry == nullptr || !HasStage(entry->OutputMask, definitions.Stage)) {
        return IoVariable::Invalid;
    }
    if (definitions.HasPerLocationInputOrOutput(entry->IoVariable, /*isOutput=*/true)) {
        location = (offset - entry->BaseOffset) / 16;
    }
    if (entry->IoVariable == IoVariable::Position && definitions.Stage == ShaderStage::Fragment) {
        return IoVariable::FragmentCoord;
    }
    return entry->IoVariable;
}

Operand* AttributeMap::GenerateAttributeLoad(EmitterContext& context, Operand* vertexIndex, int32_t offset,
                                             bool isOutput, bool isPerPatch) {
    const AttributeEntry* entry = FindAccessible(context, offset, isOutput, isPerPatch);
    if (entry == nullptr) {
        // Lets translation go on with a usable operand; the bits of integer 0 are also those of
        // 0.0, so float users read zero as well.
        return OperandHelper::Constant(context.Arena(), 0);
    }
    const AttributeAccess access = MakeAccess(context, *entry, vertexIndex, offset, isOutput, isPerPatch);
    const std::array<Operand*, 3>& index = access.Indices.Operands;
    using Translation::EmitterContextInsts::Load;
    // Unused slots hold null, so the overload is chosen by Count and only filled slots are passed
    // on.
    switch (access.Indices.Count) {
    case 0:
        return Load(context, access.Kind, access.Variable);
    case 1:
        return Load(context, access.Kind, access.Variable, index[0]);
    case 2:
        return Load(context, access.Kind, access.Variable, index[0], index[1]);
    default:
        return Load(context, access.Kind, access.Variable, index[0], index[1], index[2]);
    }
}

void AttributeMap::GenerateAttributeStore(EmitterContext& context, int32_t offset, bool isPerPatch, Operand* value) {
    const AttributeEntry* entry = FindAccessible(context, offset, /*isOutput=*/true, isPerPatch);
    if (entry == nullptr) {
        return;
    }
    // No vertex is passed because only tessellation control outputs need one here, and MakeAccess
    // supplies it.
    const AttributeAccess access =
        MakeAccess(context, *entry, /*vertexIndex=*/nullptr, offset, /*isOutput=*/true, isPerPatch);
    const std::array<Operand*, 3>& index = access.Indices.Operands;
    using Translation::EmitterContextInsts::Store;
    switch (access.Indices.Count) {
    case 0:
        // The value is always the last argument, so an access without indices passes an explicit
        // null in the index position.
        Store(context, access.Kind, access.Variable, /*arrayIndex=*/nullptr, value);
        break;
    case 1:
        Store(context, access.Kind, access.Variable, index[0], value);
        break;
    case 2:
        Store(context, access.Kind, access.Variable, index[0], index[1], value);
        break;
    default:
        Store(context, access.Kind, access.Variable, index[0], index[1], index[2], value);
        break;
    }
}

} // namespace Tarnvale::Graphics::Shader::Instructions
