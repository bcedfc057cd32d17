/*
 * Turns memory, image and texture operations of the structured tree into GLSL expression text. The
 * work is driven by the order of the operation's sources: one cursor starts at zero, moves past
 * any array index when the resource name is built, and then runs through coordinates, levels,
 * offsets and data in the order in which they are read. Text is therefore sometimes inserted at a
 * remembered position, where GLSL wants an argument earlier than its source comes. Sources are
 * cast to the type that the GLSL argument needs, and a swizzle or an int() wrapper is added last.
 * Undeclared resources and malformed operations raise exceptions instead of giving text.
 */
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/InstGen.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/IoMap.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/InstructionInfo.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Glsl {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionExtensions;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;
using IntermediateRepresentation::TextureFlags;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::AstTextureOperation;
using StructuredIr::IAstNode;
namespace InstructionInfo = StructuredIr::InstructionInfo;

namespace {

// Serves as test and fetch in one: the result is null unless the node is an operand of constant
// type, so callers branch on the pointer and then read its Value.
const AstOperand* AsConstant(const IAstNode* node) {
    const AstOperand* operand = StructuredIr::AstCast<AstOperand>(node);
    return operand != nullptr && operand->Type == OperandType::Constant ? operand : nullptr;
}

// The flag picks the word only, so a source at index 1 is reported as the second input.
[[noreturn]] void ThrowNotConstant(const AstOperation& operation, bool first) {
    throw Common::InvalidOperationException(
        std::string(first ? "First" : "Second") + " input of " +
        std::string(IntermediateRepresentation::InstructionName(operation.Inst)) + " with " +
        std::string(IntermediateRepresentation::StorageKindName(operation.StorageKind)) +
        " storage must be a constant operand.");
}

// For sources whose value must be known while the text is generated, because it selects a buffer,
// field, variable or location instead of being printed. The reference points into the node itself.
const AstOperand& RequireConstant(const AstOperation& operation, int32_t index) {
    const AstOperand* constant = AsConstant(operation.GetSource(index));
    if (constant == nullptr) {
        ThrowNotConstant(operation, index == 0);
    }
    return *constant;
}

// The cast reinterprets and is no numeric conversion. Where a number has to change its type by
// value, as the array layer does in TextureSample, the caller prints the conversion itself.
std::string Converted(CodeGenContext& context, const IAstNode* node, AggregateType type) {
    AggregateType srcType = OperandManager::GetNodeDestType(context, node);
    return TypeConversion::ReinterpretCast(context, node, srcType, type);
}

// A checked downcast of the same node; nothing is copied, so the result lives as long as the
// operation.
const AstTextureOperation& AsTexture(const AstOperation& operation) {
    const AstTextureOperation* texOp = StructuredIr::AstCast<AstTextureOperation>(&operation);
    if (texOp == nullptr) {
        throw Common::InvalidOperationException(
            std::string(IntermediateRepresentation::InstructionName(operation.Inst)) +
            " must be a texture operation.");
    }
    return *texOp;
}

// The result refers to the entry in the table. A missing entry raises an exception naming the set
// and the binding, so callers use the result without a test.
const TextureDefinition& FindDefinition(const StructuredIr::ShaderProperties::Table<SetBindingPair, TextureDefinition>& table,
                                        SetBindingPair key) {
    const TextureDefinition* definition = table.TryGet(key);
    if (definition == nullptr) {
        throw Common::InvalidOperationException("No texture or image is declared at set " +
                                                std::to_string(key.SetIndex) + ", binding " +
                                                std::to_string(key.Binding) + ".");
    }
    return *definition;
}

// The operation's sources walked by one running cursor.
class Sources {
public:
    // The cursor is held by reference. A caller that skips a source with ++srcIndex moves this
    // reader too, and after a read the caller's srcIndex is the index of the next unread source.
    Sources(CodeGenContext& context, const AstOperation& operation, int32_t& cursor)
        : context_(context), operation_(operation), cursor_(cursor) {}

    // For optional trailing sources; Next makes no such test of its own.
    bool HasMore() const { return cursor_ < operation_.SourcesCount(); }

    // Reading has a side effect, so two calls must not stand in one + expression, where C++ leaves
    // their order open. Callers use separate statements or push into a vector.
    std::string Next(AggregateType type) {
        const IAstNode* node = operation_.GetSource(cursor_++);
        return Converted(context_, node, type);
    }

private:
    CodeGenContext& context_;
    const AstOperation& operation_;
    int32_t& cursor_;
};

// A definition of length 1 prints its bare name and consumes nothing. Any other length consumes
// one source as the subscript, so the name must be built before the coordinates are read.
std::string IndexedName(CodeGenContext& context, const AstOperation& operation, const TextureDefinition& definition,
                        int32_t& srcIndex) {
    std::string name = definition.Name;
    if (definition.ArrayLength != 1) {
        Sources sources(context, operation, srcIndex);
        name += "[" + sources.Next(AggregateType::S32) + "]";
    }
    return name;
}

std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) {
            text += ", ";
        }
        text += items[i];
    }
    return text;
}

// A literal whose type matches the vector it goes into; types other than S32 and U32 are taken as
// float.
std::string ZeroOf(AggregateType type) {
    if (type == AggregateType::S32) {
        return NumberFormatter::FormatInt(0);
    }
    if (type == AggregateType::U32) {
        return NumberFormatter::FormatUint(0);
    }
    return NumberFormatter::FormatFloat(0.0f);
}

} // namespace

// Builds an access path: a name chosen by constant sources, then a subscript or swizzle for the
// sources that remain. A load or an atomic gets the path alone, a store gets the assignment.
// inputsCount is the end, exclusive, of the sources that belong to the path. A storage buffer
// store with the sources binding, field, index and value has inputsCount 3, so index is printed as
// a subscript and source 3 is the value.
std::string InstGenMemory::GenerateLoadOrStore(CodeGenContext& context, const AstOperation& operation,
                                               bool isStore) {
    const Instruction code = operation.Inst & Instruction::Mask;
    int32_t inputsCount = isStore ? operation.SourcesCount() - 1 : operation.SourcesCount();
    if (InstructionExtensions::IsAtomic(operation.Inst)) {
        // The data: the last source, and the compare value before it.
        inputsCount = operation.SourcesCount() - 1;
        // With binding, field, index, compare and data there are 5 sources; the two steps leave 3,
        // so the path ends after index.
        if (code == Instruction::AtomicCompareAndSwap) {
            --inputsCount;
        }
    }

    std::string varName;
    AggregateType varType = AggregateType::Invalid;
    int32_t srcIndex = 0;
    const StorageKind storageKind = operation.StorageKind;
    switch (storageKind) {
    case StorageKind::ConstantBuffer:
    case StorageKind::StorageBuffer: {
        // Both are needed as numbers here: the first finds the buffer, the second picks the field
        // whose name and type are used.
        const AstOperand& binding = RequireConstant(operation, 0);
        const AstOperand& fieldIndex = RequireConstant(operation, 1);
        const auto& table = storageKind == StorageKind::ConstantBuffer ? context.Properties.ConstantBuffers()
                                                                       : context.Properties.StorageBuffers();
        const StructuredIr::BufferDefinition* buffer = table.TryGet(binding.Value);
        // The negative test comes before the cast to size_t, which would turn a negative field
        // index into a huge one. A buffer without a structure type is rejected in the same way.
        if (buffer == nullptr || buffer->Type == nullptr || fieldIndex.Value < 0 ||
            static_cast<std::size_t>(fieldIndex.Value) >= buffer->Type->Fields.size()) {
            Common::ThrowIndexOutOfRange();
        }
        const StructuredIr::StructureField& field = buffer->Type->Fields[static_cast<std::size_t>(fieldIndex.Value)];
        varName = buffer->Name + "." + field.Name;
        varType = field.Type;
        // Binding and field are used up, so subscripts start at the third source.
        srcIndex = 2;
        break;
    }
    case StorageKind::LocalMemory:
    case StorageKind::SharedMemory: {
        // Memories have no fields, so one constant identifies them and the subscripts start at the
        // second source.
        const AstOperand& id = RequireConstant(operation, 0);
        const auto& table = storageKind == StorageKind::LocalMemory ? context.Properties.LocalMemories()
                                                                    : context.Properties.SharedMemories();
        const StructuredIr::MemoryDefinition* memory = table.TryGet(id.Value);
        if (memory == nullptr) {
            Common::ThrowIndexOutOfRange();
        }
        varName = memory->Name;
        varType = memory->Type;
        srcIndex = 1;
        break;
    }
    case StorageKind::Input:
    case StorageKind::InputPerPatch:
    case StorageKind::Output:
    case StorageKind::OutputPerPatch: {
        // The value of the first source is the IoVariable itself.
        const AstOperand& variable = RequireConstant(operation, 0);
        const auto ioVariable = static_cast<IoVariable>(variable.Value);
        const bool isOutput = storageKind == StorageKind::Output || storageKind == StorageKind::OutputPerPatch;
        const bool isPerPatch =
            storageKind == StorageKind::InputPerPatch || storageKind == StorageKind::OutputPerPatch;
        int32_t location = -1;
        int32_t component = 0;
        // Variables with locations carry the location as their second source. For the others,
        // location stays -1 and the second source is already a subscript.
        if (context.Definitions.HasPerLocationInputOrOutput(ioVariable, isOutput)) {
            location = RequireConstant(operation, 1).Value;
            srcIndex = 2;
            // When transform feedback gives this location and component an output of a single
            // component, the component takes part in choosing the variable. It is then consumed
            // here, so that the loop below does not print it again. In other cases it stays among
            // the remaining sources.
            if (operation.SourcesCount() > 2) {
                const AstOperand* third = AsConstant(operation.GetSource(2));
                if (third != nullptr && ioVariable == IoVariable::UserDefined &&
                    context.Definitions.HasTransformFeedbackOutputs(isOutput) &&
                    context.Definitions.GetTransformFeedbackOutputComponents(location, third->Value) == 1) {
                    component = third->Value;
                    srcIndex = 3;
                }
            }
        } else {
            srcIndex = 1;
        }
        IoVariableName name = IoMap::GetGlslVariable(context.Definitions, context.HostCapabilities, ioVariable,
                                                     location, component, isOutput, isPerPatch);
        varName = name.Name;
        varType = name.Type;
        // The built-ins concerned are members of the gl_in and gl_out blocks, so the vertex goes
        // before the member name and not after it. The per-patch storage kinds get no such prefix.
        if (IoMap::IsPerVertexBuiltIn(context.Definitions.Stage, ioVariable, isOutput)) {
            if (storageKind == StorageKind::Input) {
                // The vertex is the next source after those that chose the variable, and must be
                // consumed here so that it is not printed a second time as a subscript.
                std::string vertex = Converted(context, operation.GetSource(srcIndex), AggregateType::S32);
                varName = "gl_in[" + vertex + "]." + varName;
                ++srcIndex;
            } else if (storageKind == StorageKind::Output) {
                // GLSL lets a tessellation-control invocation write only its
                // own vertex, and only through gl_InvocationID itself, so the
                // vertex source is not printed (as for user outputs).
                varName = "gl_out[gl_InvocationID]." + varName;
                ++srcIndex;
            }
        }
        break;
    }
    default:
        throw Common::InvalidOperationException(
            "Invalid storage kind " + std::string(IntermediateRepresentation::StorageKindName(storageKind)) + ".");
    }

    const int32_t firstIndex = srcIndex;
    for (int32_t i = srcIndex; i < inputsCount; ++i) {
        const IAstNode* src = operation.GetSource(i);
        const AstOperand* constant = AsConstant(src);
        // A constant last source of a vector variable selects a component: 2 prints ".z". A last
        // source that is not constant falls through to a subscript, since a swizzle cannot be
        // computed at run time.
        if ((varType & AggregateType::ElementCountMask) != AggregateType::Scalar && i == inputsCount - 1 &&
            constant != nullptr) {
            varName += ".";
            // The mask keeps the index within the four letters; a value of 5 gives 1, which is
            // "y".
            varName += "xyzw"[static_cast<uint32_t>(constant->Value) & 3];
        } else if (i == firstIndex && context.Definitions.Stage == ShaderStage::TessellationControl &&
                   storageKind == StorageKind::Output) {
            varName += "[gl_InvocationID]";
        } else {
            varName += "[" + Converted(context, src, AggregateType::S32) + "]";
        }
    }

    // Atomics leave here too when isStore is false; their data sources are not part of the text.
    if (!isStore) {
        return varName;
    }
    // For a plain store inputsCount is the index of the last source, the value. Removing the
    // element count casts it to the scalar type of one component.
    const IAstNode* value = operation.GetSource(inputsCount);
    return varName + " = " + Converted(context, value, varType & AggregateType::ElementTypeMask);
}

// Sources are read in the order array index, coordinates, compare value, then data or limit. The
// texture flags choose among the atomic functions; loads and stores do not look at them.
std::string InstGenMemory::ImageLoadOrStore(CodeGenContext& context, const AstOperation& operation) {
    const AstTextureOperation& texOp = AsTexture(operation);
    const Instruction code = texOp.Inst & Instruction::Mask;
    const TextureFlags atomic = texOp.Flags & TextureFlags::AtomicMask;

    std::string texCall;
    if (code == Instruction::ImageLoad) {
        texCall = "imageLoad";
    } else if (code == Instruction::ImageStore) {
        texCall = "imageStore";
    } else {
        // Increment and Decrement take the default and become additions of 1 and -1, unless the
        // wrapping helper replaces the whole call further down.
        switch (atomic) {
        case TextureFlags::Minimum: texCall = "imageAtomicMin"; break;
        case TextureFlags::Maximum: texCall = "imageAtomicMax"; break;
        case TextureFlags::BitwiseAnd: texCall = "imageAtomicAnd"; break;
        case TextureFlags::BitwiseOr: texCall = "imageAtomicOr"; break;
        case TextureFlags::BitwiseXor: texCall = "imageAtomicXor"; break;
        case TextureFlags::Swap: texCall = "imageAtomicExchange"; break;
        case TextureFlags::CAS: texCall = "imageAtomicCompSwap"; break;
        default: texCall = "imageAtomicAdd"; break;
        }
    }

    const bool isCounter = code == Instruction::ImageAtomic &&
                           (atomic == TextureFlags::Increment || atomic == TextureFlags::Decrement);
    int32_t srcIndex = 0;
    const TextureDefinition& definition = FindDefinition(context.Properties.Images(), texOp.GetTextureSetAndBinding());
    std::string imageIndex;
    // The index is kept apart from the name because the wrapping helper takes it as an argument of
    // its own, while the built-in functions take "name[index]".
    if (definition.ArrayLength != 1) {
        Sources indexSource(context, texOp, srcIndex);
        imageIndex = indexSource.Next(AggregateType::S32);
    }
    std::string imageName = definition.Name + (imageIndex.empty() ? "" : "[" + imageIndex + "]");
    texCall += "(" + imageName;
    Sources sources(context, texOp, srcIndex);
    // Remembers where ", coordinates" will begin, so that the wrapping path can cut the
    // coordinates out of the finished text.
    const std::size_t coordsBegin = texCall.size();

    // The layer of an array image is one more integer coordinate, so a 2D array image is addressed
    // with an ivec3.
    int32_t coordsCount = SamplerTypeExtensions::Dimensions(texOp.Type);
    if (HasFlag(texOp.Type, SamplerType::Array)) {
        ++coordsCount;
    }
    if (coordsCount == 1) {
        texCall += ", " + sources.Next(AggregateType::S32);
    } else {
        std::vector<std::string> coords;
        for (int32_t i = 0; i < coordsCount; ++i) {
            coords.push_back(sources.Next(AggregateType::S32));
        }
        texCall += ", ivec" + std::to_string(coordsCount) + "(" + Join(coords) + ")";
    }

    const AggregateType componentType = TextureFormatExtensions::GetComponentType(texOp.Format);
    if (code == Instruction::ImageStore) {
        std::vector<std::string> values;
        // imageStore takes a vector of four components whatever the format has, so missing sources
        // are filled with zeros. With two sources left, the vector is x, y, 0, 0.
        for (int32_t i = 0; i < 4; ++i) {
            values.push_back(sources.HasMore() ? sources.Next(componentType) : ZeroOf(componentType));
        }
        // The vector has to match the component type of the image: ivec4, uvec4 or vec4.
        std::string prefix = componentType == AggregateType::S32 ? "i" : componentType == AggregateType::U32 ? "u" : "";
        texCall += ", " + prefix + "vec4(" + Join(values) + "))";
        return texCall;
    }
    if (code == Instruction::ImageAtomic) {
        // The compare value comes before the new data, both among the sources and in
        // imageAtomicCompSwap; the data is read by the common path below.
        if (atomic == TextureFlags::CAS) {
            texCall += ", " + sources.Next(componentType);
        }
        // A limit other than all ones wraps (outside fragment shaders,
        // whose helper invocations would never leave the loop of the helper
        // function), as the SPIR-V module does.
        const IAstNode* limitNode = srcIndex < texOp.SourcesCount() ? texOp.GetSource(srcIndex) : nullptr;
        const AstOperand* limitConstant = AsConstant(limitNode);
        // The helper must exist among the image's declarations or the shader does not compile, so
        // the tests on format and usage have to agree with the rule by which it is declared. A
        // counter without a limit source, or with the constant limit -1, uses the plain addition.
        const bool wraps = isCounter && limitNode != nullptr && context.Definitions.Stage != ShaderStage::Fragment &&
                           (definition.Format == TextureFormat::R32Uint || definition.Format == TextureFormat::R32Sint) &&
                           HasFlag(definition.Flags, TextureUsageFlags::ImageStore) &&
                           (limitConstant == nullptr || limitConstant->Value != -1);
        if (wraps) {
            // Two characters are skipped for the comma and the space. For "imageAtomicAdd(img,
            // ivec2(x, y)" the position is 18, and the text from 20 on is "ivec2(x, y)".
            std::string coords = texCall.substr(coordsBegin + 2);
            std::string limit = sources.Next(componentType);
            // Only the coordinates of the built-in call survive. An increment of element 2 of
            // "img" becomes "img_atomic_wrap(2, ivec2(x, y), limit, true)".
            std::string call = WrappingAtomicName(definition.Name) + "(" + (imageIndex.empty() ? "" : imageIndex + ", ") +
                               coords + ", " + limit + ", " +
                               (atomic == TextureFlags::Increment ? "true" : "false") + ")";
            return componentType != AggregateType::S32 ? "int(" + call + ")" : call;
        }
        // The step is a literal, so a limit source, if there is one, stays unread. Decrement is an
        // addition because GLSL has no image atomic that subtracts.
        if (atomic == TextureFlags::Increment) {
            texCall += ", " + NumberFormatter::FormatInt(1, componentType);
        } else if (atomic == TextureFlags::Decrement) {
            texCall += ", " + NumberFormatter::FormatInt(-1, componentType);
        } else {
            texCall += ", " + sources.Next(componentType);
        }
        texCall += ")";
        // The expression is given the type int whatever the component type of the image is.
        if (componentType != AggregateType::S32) {
            texCall = "int(" + texCall + ")";
        }
        return texCall;
    }
    // For a load, Index is a bit mask of the components wanted: 3 gives ".xy".
    return texCall + ")" + GetMaskMultiDest(texOp.Index);
}

std::string InstGenMemory::WrappingAtomicName(std::string_view imageName) {
    return std::string(imageName) + "_atomic_wrap";
}

std::string InstGenMemory::GetImageName(CodeGenContext& context, const AstTextureOperation& texOp,
                                        int32_t& srcIndex) {
    const TextureDefinition& definition = FindDefinition(context.Properties.Images(), texOp.GetTextureSetAndBinding());
    return IndexedName(context, texOp, definition, srcIndex);
}

// Consumes up to two sources, first the array index of the texture and then that of the separate
// sampler, and leaves srcIndex at the first coordinate. Callers must therefore build the name
// before they read anything else.
std::string InstGenMemory::GetSamplerName(CodeGenContext& context, const AstTextureOperation& texOp,
                                          int32_t& srcIndex) {
    const TextureDefinition& definition =
        FindDefinition(context.Properties.Textures(), texOp.GetTextureSetAndBinding());
    std::string name = IndexedName(context, texOp, definition, srcIndex);
    // A negative sampler binding means that the texture already includes its sampler. Otherwise
    // the two are joined by a constructor of the sampler type, as GLSL for Vulkan requires.
    if (texOp.SamplerBinding < 0) {
        return name;
    }
    // Separate samplers are declared in the same table as textures.
    const TextureDefinition& sampler = FindDefinition(context.Properties.Textures(), texOp.GetSamplerSetAndBinding());
    std::string samplerName = IndexedName(context, texOp, sampler, srcIndex);
    return SamplerTypeExtensions::GlslSamplerTypeName(texOp.Type) + "(" + name + ", " + samplerName + ")";
}

std::string InstGenMemory::Lod(CodeGenContext& context, const AstOperation& operation) {
    const AstTextureOperation& texOp = AsTexture(operation);
    int32_t srcIndex = 0;
    std::string sampler = GetSamplerName(context, texOp, srcIndex);
    Sources sources(context, texOp, srcIndex);
    // textureQueryLod takes coordinates without a layer, so the Array flag adds nothing here.
    const int32_t coordsCount = SamplerTypeExtensions::Dimensions(texOp.Type);
    std::string coords;
    if (coordsCount == 1) {
        coords = sources.Next(AggregateType::FP32);
    } else {
        std::vector<std::string> elems;
        for (int32_t i = 0; i < coordsCount; ++i) {
            elems.push_back(sources.Next(AggregateType::FP32));
        }
        coords = "vec" + std::to_string(coordsCount) + "(" + Join(elems) + ")";
    }
    // The function returns two values, the mipmap level that would be accessed and the computed
    // level of detail; index 0 prints ".r" and index 1 prints ".g".
    return "textureQueryLod(" + sampler + ", " + coords + ")" + GetMask(texOp.Index);
}

// Sources are read in this order: texture and sampler indices, coordinates with layer and depth
// reference, derivatives, sample or level, offsets, bias, gather component. The flags decide which
// of them are present. A flag dropped for the host's sake needs a matching skip, or the later
// arguments would read the wrong sources.
std::string InstGenMemory::TextureSample(CodeGenContext& context, const AstOperation& operation) {
    const AstTextureOperation& texOp = AsTexture(operation);
    const TextureFlags flags = texOp.Flags;
    const bool isGather = HasFlag(flags, TextureFlags::Gather);
    const bool hasDerivatives = HasFlag(flags, TextureFlags::Derivatives);
    const bool intCoords = HasFlag(flags, TextureFlags::IntCoords);
    bool hasLodBias = HasFlag(flags, TextureFlags::LodBias);
    bool hasLodLevel = HasFlag(flags, TextureFlags::LodLevel);
    const bool hasOffset = HasFlag(flags, TextureFlags::Offset);
    const bool hasOffsets = HasFlag(flags, TextureFlags::Offsets);
    const bool isArray = HasFlag(texOp.Type, SamplerType::Array);
    const bool isMultisample = HasFlag(texOp.Type, SamplerType::Multisample);
    const bool isShadow = HasFlag(texOp.Type, SamplerType::Shadow);
    const SamplerType dimension = texOp.Type & SamplerType::Mask;

    // A host without shadow-LOD support has no level or bias form for these
    // shadow textures. The source that holds the level or bias is still
    // skipped at its place, so that the later sources keep theirs.
    bool skipLodLevel = false;
    bool skipLodBias = false;
    if (!context.HostCapabilities.SupportsTextureShadowLod && isShadow) {
        // Array shadows of 2D and cube type lose both forms. The plain cube loses only the level,
        // since core GLSL has texture() with a bias for samplerCubeShadow but no textureLod.
        if (isArray && (dimension == SamplerType::Texture2D || dimension == SamplerType::TextureCube)) {
            skipLodBias = hasLodBias;
            skipLodLevel = hasLodLevel;
            hasLodBias = false;
            hasLodLevel = false;
        } else if (dimension == SamplerType::TextureCube) {
            skipLodLevel = hasLodLevel;
            hasLodLevel = false;
        }
    }

    // A bias exists only in fragment shaders, where the level is implicit;
    // elsewhere the bias is the level (as in the SPIR-V module), printed at
    // the level's place but still taken at the bias's place among the sources.
    // A shadow texture whose level form needs the shadow-LOD support is
    // sampled at its base level there.
    bool biasAsLevel = false;
    // Gathers, explicit derivatives and texel fetches are left out because they do not use a bias
    // on an implicit level.
    if (hasLodBias && !isGather && !hasDerivatives && !intCoords &&
        context.Definitions.Stage != ShaderStage::Fragment) {
        hasLodBias = false;
        const bool levelNeedsShadowLod =
            isShadow && (dimension == SamplerType::TextureCube || (isArray && dimension == SamplerType::Texture2D));
        // Without the support, the array forms have already lost their bias above, so the texture
        // that gets here is a plain cube shadow.
        if (levelNeedsShadowLod && !context.HostCapabilities.SupportsTextureShadowLod) {
            skipLodBias = true;
        } else {
            biasAsLevel = true;
        }
    }
    // No texel fetch of a multisample texture takes an offset: it is added
    // to the coordinates.
    const bool offsetInCoords = isMultisample && intCoords && hasOffset;

    // The suffixes have a fixed order in GLSL, as in textureGradOffset or textureLodOffset.
    // texelFetch takes its level as an ordinary argument and gets no Lod suffix.
    std::string texCall = intCoords ? "texelFetch" : "texture";
    if (isGather) {
        texCall += "Gather";
    } else if (hasDerivatives) {
        texCall += "Grad";
    } else if ((hasLodLevel || biasAsLevel) && !intCoords) {
        texCall += "Lod";
    }
    if (hasOffset && !offsetInCoords) {
        texCall += "Offset";
    } else if (hasOffsets) {
        // Four gathers of one offset each, as a four-offset gather is defined
        // (the texel i0j0, w, of each footprint): Mesa's GLSL compiler
        // crashes on textureGatherOffsets.
        texCall += isGather ? "Offset" : "Offsets";
    }
    // The call text is built once without any offset. offsetsPlace marks the gap, and the four
    // offsets wait in gatherOffsets until the copies are made.
    const bool fourGathers = hasOffsets && isGather;
    std::size_t offsetsPlace = 0;
    std::vector<std::string> gatherOffsets;

    int32_t srcIndex = 0;
    texCall += "(" + GetSamplerName(context, texOp, srcIndex);
    Sources sources(context, texOp, srcIndex);

    // coordsCount counts the spatial coordinates and also sizes derivatives and offsets; pCount is
    // the size of the printed coordinate vector. A 2D array shadow goes from 2 to 3 with the layer
    // and to 4 with the depth reference: vec4(x, y, layer, reference).
    const int32_t coordsCount = SamplerTypeExtensions::Dimensions(texOp.Type);
    int32_t pCount = coordsCount;
    int32_t arrayIndexElem = -1;
    if (isArray) {
        arrayIndexElem = pCount++;
    }
    // sampler1DShadow takes a vec3 whose second component is unused: 1 coordinate, 1 filler and 1
    // reference. The exact comparison leaves out the 1D array shadow, which has its layer in that
    // place.
    const bool is1DShadow = texOp.Type == (SamplerType::Texture1D | SamplerType::Shadow);
    if (is1DShadow) {
        ++pCount;
    }
    // The depth reference of an ordinary shadow lookup is the last component of the vector, read
    // by the same loop as the coordinates.
    if (isShadow && !isGather) {
        ++pCount;
    }
    bool hasDepthArg = false;
    // Gathers take the reference as an argument of its own. So does a cube array shadow, whose 3
    // coordinates, layer and reference would need a vector of five, which GLSL lacks.
    if (isShadow && isGather) {
        hasDepthArg = true;
    } else if (pCount == 5) {
        hasDepthArg = true;
        pCount = 4;
    }

    const AggregateType coordType = intCoords ? AggregateType::S32 : AggregateType::FP32;
    {
        std::string pVector;
        if (pCount == 1) {
            pVector = sources.Next(coordType);
        } else {
            std::vector<std::string> elems;
            for (int32_t i = 0; i < pCount; ++i) {
                if (i == arrayIndexElem) {
                    // The layer source holds an integer even when the coordinates are floats, so
                    // it is read as one and converted by value where the vector is a float vector.
                    std::string layer = sources.Next(AggregateType::S32);
                    elems.push_back(intCoords ? layer : "float(" + layer + ")");
                } else if (i == 1 && is1DShadow) {
                    // The filler has no source, so the cursor does not move.
                    elems.push_back(NumberFormatter::FormatFloat(0.0f));
                } else {
                    elems.push_back(sources.Next(coordType));
                }
            }
            pVector = std::string(intCoords ? "ivec" : "vec") + std::to_string(pCount) + "(" + Join(elems) + ")";
        }
        texCall += ", " + pVector;
    }
    // Where the coordinates end, for an offset that joins them.
    const std::size_t coordsEnd = texCall.size();

    // Read right after the coordinates, as the reference follows them among the sources in both
    // layouts.
    if (hasDepthArg) {
        texCall += ", " + sources.Next(AggregateType::FP32);
    }

    // Sized by coordsCount, because derivatives cover neither the layer nor the depth reference.
    auto derivatives = [&]() {
        if (coordsCount == 1) {
            return sources.Next(AggregateType::FP32);
        }
        std::vector<std::string> elems;
        for (int32_t i = 0; i < coordsCount; ++i) {
            elems.push_back(sources.Next(AggregateType::FP32));
        }
        return "vec" + std::to_string(coordsCount) + "(" + Join(elems) + ")";
    };
    // One offset per call; the layer takes no offset.
    auto offset = [&]() {
        if (coordsCount == 1) {
            return sources.Next(AggregateType::S32);
        }
        std::vector<std::string> elems;
        for (int32_t i = 0; i < coordsCount; ++i) {
            elems.push_back(sources.Next(AggregateType::S32));
        }
        return "ivec" + std::to_string(coordsCount) + "(" + Join(elems) + ")";
    };

    if (hasDerivatives) {
        // Two statements fix the order, since both calls move the cursor and x comes first among
        // the sources.
        std::string dx = derivatives();
        std::string dy = derivatives();
        texCall += ", " + dx + ", " + dy;
    }

    // A multisample texture has no mipmap levels; its sample index stands in the level's argument
    // place.
    if (isMultisample) {
        texCall += ", " + sources.Next(AggregateType::S32);
    } else if (hasLodLevel) {
        // The level follows the type of the coordinates: an integer for texelFetch, a float for
        // textureLod.
        texCall += ", " + sources.Next(coordType);
    } else if (skipLodLevel) {
        ++srcIndex;
    }
    // A bias used as a level is read after the offsets but must be printed before them, so its
    // place is kept here.
    const std::size_t levelPlace = texCall.size();

    if (offsetInCoords) {
        std::string added = offset();
        added = isArray ? " + ivec3(" + added + ", 0)" : " + " + added;
        // The offset becomes part of the coordinate argument: "ivec2(x, y) + ivec2(1, 0)", with a
        // zero for the layer of an array. The insertion moves the text behind it, but levelPlace
        // is not used afterwards: this case needs integer coordinates, and a bias becomes a level
        // only without them.
        texCall.insert(coordsEnd, added);
    } else if (hasOffset) {
        texCall += ", " + offset();
    } else if (fourGathers) {
        offsetsPlace = texCall.size();
        // The offsets are read now although they are printed later, because the gather component
        // is the source that follows them.
        for (int32_t i = 0; i < 4; ++i) {
            gatherOffsets.push_back(offset());
        }
    } else if (hasOffsets) {
        std::vector<std::string> offsets;
        for (int32_t i = 0; i < 4; ++i) {
            offsets.push_back(offset());
        }
        texCall += ", ivec" + std::to_string(coordsCount) + "[4](" + Join(offsets) + ")";
    }

    // In GLSL the bias comes after any offset, so it is simply appended.
    if (hasLodBias) {
        texCall += ", " + sources.Next(AggregateType::FP32);
    } else if (biasAsLevel) {
        std::string level = ", " + sources.Next(AggregateType::FP32);
        // With an offset present this gives textureLodOffset(sampler, coordinates, level, offset),
        // although the offset was read first.
        texCall.insert(levelPlace, level);
    } else if (skipLodBias) {
        ++srcIndex;
    }

    // Shadow gathers compare depth and have no component argument, so no source is read for them.
    if (isGather && !isShadow) {
        texCall += ", " + sources.Next(AggregateType::S32);
    }

    texCall += ")";
    // The text is split at offsetsPlace. "textureGatherOffset(s, vec2(x, y), 0)" becomes
    // "textureGatherOffset(s, vec2(x, y), offset, 0).w" for the four offsets, and the four values
    // form one vector.
    if (fourGathers) {
        std::vector<std::string> gathers;
        for (const std::string& gatherOffset : gatherOffsets) {
            gathers.push_back(texCall.substr(0, offsetsPlace) + ", " + gatherOffset + texCall.substr(offsetsPlace) +
                              ".w");
        }
        // The constructor must keep the element type of the gathers, so that integer texels do not
        // pass through floats.
        const AggregateType resultType =
            OperandManager::GetNodeDestType(context, &operation) & AggregateType::ElementTypeMask;
        const std::string prefix = resultType == AggregateType::S32   ? "ivec4"
                                   : resultType == AggregateType::U32 ? "uvec4"
                                                                      : "vec4";
        texCall = prefix + "(" + Join(gathers) + ")";
    }
    // A shadow lookup that is no gather returns a single float and takes no swizzle. The other
    // forms return four components, from which the bits of Index choose.
    if (isGather || !isShadow) {
        texCall += GetMaskMultiDest(texOp.Index);
    }
    return texCall;
}

std::string InstGenMemory::TextureQuerySamples(CodeGenContext& context, const AstOperation& operation) {
    const AstTextureOperation& texOp = AsTexture(operation);
    int32_t srcIndex = 0;
    // The result is a single integer, so no component letter follows.
    return "textureSamples(" + GetSamplerName(context, texOp, srcIndex) + ")";
}

std::string InstGenMemory::TextureQuerySize(CodeGenContext& context, const AstOperation& operation) {
    const AstTextureOperation& texOp = AsTexture(operation);
    int32_t srcIndex = 0;
    std::string sampler = GetSamplerName(context, texOp, srcIndex);
    // Index 3 asks for the number of mipmap levels, which textureSize does not give. Indices 0 to
    // 2 pick a dimension of the size.
    if (texOp.Index == 3) {
        return "textureQueryLevels(" + sampler + ")";
    }
    // The declared type decides here, not the type in the operation. An undeclared texture has
    // already raised an exception in GetSamplerName.
    const TextureDefinition* definition = context.Properties.Textures().TryGet(texOp.GetTextureSetAndBinding());
    const SamplerType type = definition != nullptr ? definition->Type : SamplerType::None;
    // textureSize has no level parameter for multisample and buffer textures, so the level source
    // is not read.
    if (HasFlag(type, SamplerType::Multisample) || (type & SamplerType::Mask) == SamplerType::TextureBuffer) {
        return "textureSize(" + sampler + ")" + GetMask(texOp.Index);
    }
    // The level is the first source after the array indices that GetSamplerName consumed.
    const IAstNode* level = texOp.GetSource(srcIndex);
    std::string lod = Converted(context, level, InstructionInfo::GetSrcVarType(texOp.Inst, srcIndex));
    return "textureSize(" + sampler + ", " + lod + ")" + GetMask(texOp.Index);
}

// Takes the number of one component, unlike GetMaskMultiDest, which takes a set of bits: 2 gives
// ".b" here and ".y" there.
std::string InstGenMemory::GetMask(int32_t index) {
    if (index < 0 || index > 3) {
        Common::ThrowIndexOutOfRange();
    }
    return std::string(".") + "rgba"[index];
}

// Letters come out in ascending order, so 10, with bits 1 and 3 set, gives ".yw". Bits above the
// lowest four are ignored; at least one of those four must be set, or the result is a bare dot.
std::string InstGenMemory::GetMaskMultiDest(int32_t mask) {
    std::string swizzle = ".";
    for (int32_t i = 0; i < 4; ++i) {
        if ((mask & (1 << i)) != 0) {
            swizzle += "xyzw"[i];
        }
    }
    return swizzle;
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Glsl
