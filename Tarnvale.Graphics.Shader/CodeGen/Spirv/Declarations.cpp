// Buffers, memories, textures and images, and the parameters and locals of
// functions.

#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/Declarations.h"

#include <string>
#include <vector>

#include "Spv.Generator/Prefetch.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/EnumText.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstBlock.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstTextureOperation.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Declarations {

using Spv::Generator::Instruction;
using Spv::Generator::LiteralInteger;
using Spv::Generator::Prefetch;
using Decoration = Spv::Specification::Decoration;
using Dim = Spv::Specification::Dim;
using ImageFormat = Spv::Specification::ImageFormat;
using StorageClass = Spv::Specification::StorageClass;
using Capability = Spv::Specification::Capability;

namespace {

// The layouts that buffer decorations give a type id; one id can carry only
// one, so a type needed with another layout is declared anew.
constexpr uint32_t UniformBlockLayout = 1;
constexpr uint32_t StorageBlockLayout = 2;

// Packs the block kind into the low byte and the alignment mask above it, so that kind and packing
// are compared as one number. A uniform block with mask 15 gives 0xF01, and a storage block with
// mask 3 gives 0x302.
uint32_t StructLayout(bool isStorage, uint32_t alignMask) {
    return (isStorage ? StorageBlockLayout : UniformBlockLayout) | alignMask << 8;
}

// Targets other than Vulkan have no descriptor sets, so there every resource lands in set 0 and
// the binding number alone must tell resources of one kind apart.
int32_t DescriptorSet(const CodeGenContext& context, int32_t set) {
    return context.TargetApi == TargetApi::Vulkan ? set : 0;
}

void DecorateBinding(CodeGenContext& context, Instruction* variable, int32_t set, int32_t binding) {
    LiteralInteger* setLiteral = LiteralInteger::FromInt32(DescriptorSet(context, set));
    context.Decorate(variable, Decoration::DescriptorSet, setLiteral);
    LiteralInteger* bindingLiteral = LiteralInteger::FromInt32(binding);
    context.Decorate(variable, Decoration::Binding, bindingLiteral);
}

// The array type of a buffer member with the given stride decoration.
Instruction* WithArrayStride(CodeGenContext& context, Instruction* arrayType, const StructuredIr::StructureField& field,
                             uint32_t stride) {
    // ArrayStride belongs to the type id, not to the buffer that uses it. A float array gets
    // stride 16 under mask 15 but 4 under mask 3, so whichever buffer comes first claims the
    // shared id, an equal stride reuses it, and a different one needs a second id.
    if (const uint32_t* layout = context.DecoratedLayouts.TryGet(arrayType->Id)) {
        if (*layout == stride) {
            return arrayType;
        }
        // Without the Array bit and with length 1 this is the type of one element, from which the
        // array is built again.
        Instruction* elementType = context.GetType(field.Type & ~AggregateType::Array, 1);
        if (field.ArrayLength <= 0) {
            // The forced id matters: asking for the same array type normally could return the id
            // that already carries the other stride.
            arrayType = context.TypeRuntimeArray(elementType, /*forceIdAllocation=*/true);
        } else {
            Instruction* length = context.ConstantU32(static_cast<uint32_t>(field.ArrayLength));
            arrayType = context.TypeArray(elementType, length, /*forceIdAllocation=*/true);
        }
    }
    // Here the id is either new or not yet decorated. The map also holds structure ids with their
    // own layout values, which cannot clash because a module's ids are unique.
    context.DecoratedLayouts.Add(arrayType->Id, stride);
    LiteralInteger* strideLiteral = LiteralInteger::FromUInt32(stride);
    context.Decorate(arrayType, Decoration::ArrayStride, strideLiteral);
    return arrayType;
}

// The storage variable that holds a texture or image array of the given
// length: the element itself for 1, an array otherwise (unsized for 0).
Instruction* ResourcePointerType(CodeGenContext& context, Instruction* elementType, Instruction* elementPointer,
                                 int32_t arrayLength) {
    // A single resource is no array of one: its variable points straight at the element and is
    // used without an index. The flag that the callers store, ArrayLength != 1, has to agree with
    // this test.
    if (arrayLength == 1) {
        return elementPointer;
    }
    Instruction* arrayType;
    if (arrayLength <= 0) {
        // A variable of unsized array type needs descriptor indexing.
        if (!context.RuntimeDescriptorArrayDeclared) {
            context.AddExtension("SPV_EXT_descriptor_indexing");
            context.AddCapability(Capability::RuntimeDescriptorArray);
            // The flag lives in the context, so textures and images together request the extension
            // and the capability once per module.
            context.RuntimeDescriptorArrayDeclared = true;
        }
        arrayType = context.TypeRuntimeArray(elementType);
    } else {
        // SPIR-V takes an array's length as the id of a constant, not as a literal number.
        Instruction* length = context.ConstantU32(static_cast<uint32_t>(arrayLength));
        arrayType = context.TypeArray(elementType, length);
    }
    return context.TypePointer(StorageClass::UniformConstant, arrayType);
}

// The alignment that a member of that type needs in a block: its scalar's
// size for a scalar, two scalars for a two-component vector, four for three
// and four components, and never more than 16 bytes. The Array bit is
// ignored: an array is aligned as its element.
uint32_t BaseAlignment(AggregateType type) {
    const uint32_t scalarSize = (type & AggregateType::ElementTypeMask) == AggregateType::FP64 ? 8u : 4u;
    // The count field holds the number of components minus one: 0 stands for a scalar and 3 for
    // four components.
    const uint32_t components =
        (static_cast<uint32_t>(type & AggregateType::ElementCountMask) >>
         static_cast<uint32_t>(AggregateType::ElementCountShift)) + 1;
    // Three FP32 components give 4 * 4 = 16. Three FP64 components give 8 * 4 = 32, which the next
    // line cuts to 16.
    const uint32_t alignment = scalarSize * (components == 1 ? 1u : components == 2 ? 2u : 4u);
    return alignment < 16u ? alignment : 16u;
}

// Rounds up to a multiple of the alignment, which must not be zero: with 16, 20 becomes 32 and 32
// stays 32. The 64-bit arithmetic lets an offset pass the 32-bit range without wrapping, so that
// DeclareBuffers can detect it.
uint64_t AlignUp(uint64_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// The 0 or 1 operands that an OpTypeImage takes after its dimension, in the order in which it
// takes them.
struct ImageShape {
    uint32_t Depth;
    uint32_t Arrayed;
    uint32_t Multisampled;
};

ImageShape ShapeOf(SamplerType type) {
    return ImageShape{HasFlag(type, SamplerType::Shadow) ? 1u : 0u, HasFlag(type, SamplerType::Array) ? 1u : 0u,
                      HasFlag(type, SamplerType::Multisample) ? 1u : 0u};
}

// The dimension of a sampler type, or false when it has none.
bool TryGetDim(SamplerType type, Dim& dim) {
    // Only the base type is compared, so the shadow, array and multisample flags do not change the
    // dimension; ShapeOf reports them separately.
    switch (type & SamplerType::Mask) {
    case SamplerType::Texture1D:
        dim = Dim::Dim1D;
        return true;
    case SamplerType::TextureBuffer:
        dim = Dim::Buffer;
        return true;
    case SamplerType::Texture2D:
        dim = Dim::Dim2D;
        return true;
    case SamplerType::Texture3D:
        dim = Dim::Dim3D;
        return true;
    case SamplerType::TextureCube:
        dim = Dim::Cube;
        return true;
    default:
        // The output is left unset here, so a caller must test the result before it reads the
        // dimension.
        return false;
    }
}

// Whether a storage image of the format needs the extended formats: all but
// the four-component 8-, 16- and 32-bit ones and the one-component 32-bit ones.
bool IsExtendedFormat(ImageFormat format) {
    switch (format) {
    // Unknown counts as not extended because it has capabilities of its own, for reading and for
    // writing without a format, which DeclareImages requests separately.
    case ImageFormat::Unknown:
    case ImageFormat::Rgba32f:
    case ImageFormat::Rgba16f:
    case ImageFormat::R32f:
    case ImageFormat::Rgba8:
    case ImageFormat::Rgba8Snorm:
    case ImageFormat::Rgba32i:
    case ImageFormat::Rgba16i:
    case ImageFormat::Rgba8i:
    case ImageFormat::R32i:
    case ImageFormat::Rgba32ui:
    case ImageFormat::Rgba16ui:
    case ImageFormat::Rgba8ui:
    case ImageFormat::R32ui:
        return false;
    // A format that is not listed above counts as extended, so a newly mapped one requests the
    // capability unless it is added to the list.
    default:
        return true;
    }
}

std::string InvalidSamplerTypeMessage(SamplerType type) {
    return "Invalid sampler type \"" + SamplerTypeName(type & SamplerType::Mask) + "\".";
}

// Vulkan has multisample images of two dimensions only; drivers refuse any
// other multisample type, so such a texture or image fails the job here
// instead of writing a module they must refuse.
void CheckMultisampleDimension(const std::string& name, SamplerType type, Dim dim) {
    if (HasFlag(type, SamplerType::Multisample) && dim != Dim::Dim2D) {
        throw Common::InvalidOperationException("Cannot declare \"" + name + "\": a multisample texture or image "
                                                "must be two-dimensional (sampler type \"" +
                                                SamplerTypeExtensions::ShortTypeName(type) + "\").");
    }
}

// Whether the program reads, with an image load, any image of the given table
// whose format is Unknown. Walks every node of every function once.
bool LoadsImageWithoutFormat(const StructuredIr::StructuredProgramInfo& info, const TextureTable& images) {
    using StructuredIr::AstAssignment;
    using StructuredIr::AstBlock;
    using StructuredIr::AstOperation;
    using StructuredIr::AstTextureOperation;
    using StructuredIr::IAstNode;

    // The nodes still to visit are kept in a vector instead of on the call stack, so deeply nested
    // blocks and expressions cost heap memory and not recursion depth. The visiting order is
    // unimportant, since the answer is just whether one match exists.
    std::vector<const IAstNode*> pending;
    for (const StructuredIr::StructuredFunction* function : info.Functions) {
        if (function != nullptr) {
            pending.push_back(function->MainBlock);
        }
    }
    while (!pending.empty()) {
        const IAstNode* node = pending.back();
        pending.pop_back();
        // Children are pushed without a test, so a null one, such as the condition of a block that
        // has none, is dropped here.
        if (node == nullptr) {
            continue;
        }
        if (const auto* block = StructuredIr::AstCast<AstBlock>(node)) {
            pending.push_back(block->Condition());
            for (const IAstNode* child : *block) {
                pending.push_back(child);
            }
        } else if (const auto* assignment = StructuredIr::AstCast<AstAssignment>(node)) {
            pending.push_back(assignment->Source());
        } else if (const auto* operation = StructuredIr::AstCast<AstOperation>(node)) {
            // A texture operation is also an operation. It is therefore tested inside this branch
            // and not in one of its own, so that its sources are still walked below.
            const auto* texture = StructuredIr::AstCast<AstTextureOperation>(node);
            if (texture != nullptr && (texture->Inst & IntermediateRepresentation::Instruction::Mask) ==
                                          IntermediateRepresentation::Instruction::ImageLoad) {
                // The definition is found by set and binding, the key under which the table holds
                // it. An operation whose key is not in the table does not count as a load without
                // format.
                const TextureDefinition* image = images.TryGet(texture->GetTextureSetAndBinding());
                if (image != nullptr && image->Format == TextureFormat::Unknown) {
                    return true;
                }
            }
            // A load can be nested in the operands of another operation, for instance in the
            // coordinates of a second load, so the sources are followed whatever the operation is.
            for (const IAstNode* source : operation->Sources()) {
                pending.push_back(source);
            }
        }
    }
    return false;
}

} // namespace

void DeclareAll(CodeGenContext& context, StructuredIr::StructuredProgramInfo& info) {
    // Constant buffers go first and so claim the structure and array types that they share with
    // storage buffers. A storage buffer with equal members finds the type already decorated as a
    // uniform block and gets a new one.
    DeclareBuffers(context, context.Properties.ConstantBuffers(), /*isStorage=*/false);
    DeclareBuffers(context, context.Properties.StorageBuffers(), /*isStorage=*/true);
    // Private gives each invocation its own copy, while Workgroup on the next line gives one copy
    // to all invocations of a workgroup.
    DeclareMemories(context, context.Properties.LocalMemories(), context.LocalMemories, StorageClass::Private);
    DeclareMemories(context, context.Properties.SharedMemories(), context.SharedMemories, StorageClass::Workgroup);
    DeclareSamplers(context, context.Properties.Textures());
    DeclareImages(context, context.Properties.Images());
    DeclareInputsAndOutputs(context, info);
}

void DeclareParameters(CodeGenContext& context, const StructuredIr::StructuredFunction& function) {
    DeclareParameters(context, function.InArguments, 0);
    // The outputs continue the numbering of the inputs: with three inputs, the first output is
    // argument 3. The inputs must be declared first, because SPIR-V matches parameters to the
    // function type by their order.
    DeclareParameters(context, function.OutArguments, static_cast<int32_t>(function.InArguments.size()));
}

void DeclareParameters(CodeGenContext& context, std::span<const AggregateType> types, int32_t firstIndex) {
    int32_t index = firstIndex;
    for (AggregateType type : types) {
        Instruction* valueType = context.GetType(type);
        // Inputs are passed by pointer just like outputs, so a call must supply a Function-class
        // pointer for each argument and the body has to load an input before using its value.
        Instruction* pointerType = context.TypePointer(StorageClass::Function, valueType);
        Instruction* parameter = context.FunctionParameter(pointerType);
        context.Arguments.Add(index, parameter);
        ++index;
    }
}

void DeclareLocals(CodeGenContext& context, const StructuredIr::StructuredFunction& function) {
    context.Locals.Reserve(function.Locals.Count());
    // Runs of locals share a type; a local of the type of the one before
    // takes its pointer type without asking the context again, which would
    // answer with the same id (nothing in between declares a type).
    AggregateType lastType = AggregateType::Invalid;
    Instruction* pointerType = nullptr;
    // The locals lie all over the structuring's arena, and reading their
    // types would wait for memory once per local: the type of the local a
    // few places ahead is asked for early.
    constexpr int PrefetchDistance = 8;
    auto ahead = function.Locals.begin();
    const auto end = function.Locals.end();
    // Starts the lookahead: the first eight locals, or all of them if there are fewer, are
    // requested before the main loop begins.
    for (int i = 0; i < PrefetchDistance && ahead != end; ++i, ++ahead) {
        Prefetch(&(*ahead)->VarType);
    }
    for (StructuredIr::AstOperand* local : function.Locals) {
        // Keeps the lookahead eight places in front. With ten locals, the loop above requests 0 to
        // 7, visiting local 0 requests 8, visiting local 1 requests 9, and the remaining visits
        // request nothing.
        if (ahead != end) {
            Prefetch(&(*ahead)->VarType);
            ++ahead;
        }
        // The null test makes the first local fetch its type even if that type equals the Invalid
        // starting value; without it a null pointer type could reach the variable.
        if (pointerType == nullptr || local->VarType != lastType) {
            Instruction* valueType = context.GetType(local->VarType);
            pointerType = context.TypePointer(StorageClass::Function, valueType);
            lastType = local->VarType;
        }
        Instruction* variable = context.Variable(pointerType, StorageClass::Function);
        context.AddLocalVariable(variable);
        // The key is the operand's address, so generators find the variable through the same
        // operand object and not through one that merely has an equal type or value.
        context.Locals.Add(local, variable);
    }
}

void DeclareMemories(CodeGenContext& context, const MemoryTable& memories,
                     CodeGenContext::Map<int32_t, Instruction*>& target, StorageClass storageClass) {
    for (const auto& [id, memory] : memories) {
        // The caller picks the table and the storage class together; the class has to be the same
        // in the pointer type and in the variable, as SPIR-V demands. These variables get no
        // binding, since nothing outside the shader supplies them.
        Instruction* memoryType = context.GetType(memory.Type, memory.ArrayLength);
        Instruction* pointerType = context.TypePointer(storageClass, memoryType);
        Instruction* variable = context.Variable(pointerType, storageClass);
        context.AddGlobalVariable(variable);
        target.Add(id, variable);
    }
}

void DeclareBuffers(CodeGenContext& context, const BufferTable& buffers, bool isStorage) {
    for (const auto& [binding, buffer] : buffers) {
        if (buffer.Type == nullptr) {
            throw Common::InvalidOperationException("Buffer \"" + buffer.Name + "\" has no structure type.");
        }
        // The mask is the packing unit minus one: std140 rounds member sizes up to 16 bytes, and
        // any other layout rounds them to 4.
        const uint32_t alignMask = buffer.Layout == StructuredIr::BufferDefinition::LayoutStd140 ? 15u : 3u;
        const std::vector<StructuredIr::StructureField>& fields = buffer.Type->Fields;

        // Member types and offsets are collected first, because the structure type needs all its
        // member types at once and the offsets can be attached only when its id is known.
        std::vector<Instruction*> memberTypes;
        std::vector<uint32_t> memberOffsets;
        memberTypes.reserve(fields.size());
        memberOffsets.reserve(fields.size());
        uint64_t offset = 0;
        for (const StructuredIr::StructureField& field : fields) {
            const auto size = static_cast<uint32_t>(AggregateTypeExtensions::GetSizeInBytes(field.Type));
            const bool isArray = HasFlag(field.Type, AggregateType::Array);
            // Each member takes its size rounded up to the layout's unit. It
            // also starts at, and an array's elements follow each other at,
            // multiples of the member's own alignment, so that no vector
            // straddles a 16-byte boundary (a three-component vector after a
            // scalar in std430, for instance).
            const uint32_t alignment = BaseAlignment(field.Type);
            // A size of 12 stays 12 with mask 3 and becomes 16 with mask 15. For an array this is
            // the room of one element and, after the step below, its stride.
            uint32_t aligned = (size + alignMask) & ~alignMask;
            if (isArray) {
                // An array of three-component FP32 vectors with mask 3 goes from 12 to 16 here,
                // since its elements must each start on a 16-byte boundary.
                aligned = static_cast<uint32_t>(AlignUp(aligned, alignment));
            }
            // With mask 3, a float followed by a three-component float vector and another float
            // gives offsets 0, 16 and 28: the vector moves from 4 up to 16, and the last float
            // fits straight behind its 12 bytes.
            offset = AlignUp(offset, alignment);
            // Only a member's start is tested, as only starts are written as Offset literals. The
            // last member may therefore end beyond the 32-bit range.
            if (offset > UINT32_MAX) {
                throw Common::InvalidOperationException("Buffer \"" + buffer.Name +
                                                        "\" is larger than a SPIR-V offset can express.");
            }
            Instruction* memberType = context.GetType(field.Type, field.ArrayLength);
            memberOffsets.push_back(static_cast<uint32_t>(offset));
            if (isArray) {
                memberType = WithArrayStride(context, memberType, field, aligned);
                // An unsized array takes no room of its own; it must come last.
                const uint64_t length = field.ArrayLength > 0 ? static_cast<uint64_t>(field.ArrayLength) : 0;
                // The product is formed in 64 bits, so a long array cannot wrap around and slip
                // past the range test of the member that follows.
                offset += uint64_t{aligned} * length;
            } else {
                offset += aligned;
            }
            memberTypes.push_back(memberType);
        }

        const uint32_t layout = StructLayout(isStorage, alignMask);
        // Equal member types can give back the structure id of an earlier buffer, so its
        // decorations have to be checked before any are added.
        Instruction* structType = context.TypeStruct(memberTypes);
        const uint32_t* decorated = context.DecoratedLayouts.TryGet(structType->Id);
        // Same members but another block kind or packing: the existing id keeps its decorations
        // and this buffer gets an id of its own, which then counts as undecorated.
        if (decorated != nullptr && *decorated != layout) {
            structType = context.TypeStruct(/*forceIdAllocation=*/true, memberTypes);
            decorated = nullptr;
        }
        // Each id is decorated once. A buffer that reuses an id with the same layout needs nothing
        // more, because equal member types and an equal mask always lead to the same offsets.
        if (decorated == nullptr) {
            context.DecoratedLayouts.Add(structType->Id, layout);
            context.Decorate(structType, isStorage ? Decoration::BufferBlock : Decoration::Block);
            for (std::size_t i = 0; i < memberOffsets.size(); ++i) {
                LiteralInteger* member = LiteralInteger::FromInt32(static_cast<int32_t>(i));
                LiteralInteger* memberOffset = LiteralInteger::FromUInt32(memberOffsets[i]);
                context.MemberDecorate(structType, member, Decoration::Offset, memberOffset);
            }
        }

        // Both kinds of buffer live in the Uniform class; it is the BufferBlock or Block
        // decoration on the structure that makes one writable storage and the other a uniform
        // block.
        Instruction* pointerType = context.TypePointer(StorageClass::Uniform, structType);
        Instruction* variable = context.Variable(pointerType, StorageClass::Uniform);
        context.Name(variable, buffer.Name);
        DecorateBinding(context, variable, buffer.Set, buffer.Binding);
        // The context keeps buffers under their binding alone, in one map per kind, whereas
        // textures and images are kept under set and binding. Two buffers of one kind must
        // therefore differ in binding even when their sets differ.
        context.AddGlobalVariable(variable);
        (isStorage ? context.StorageBuffers : context.ConstantBuffers).Add(buffer.Binding, variable);
    }
}

void DeclareSamplers(CodeGenContext& context, const TextureTable& textures) {
    // Needs are only noted during the loop and requested after it, so each capability is added at
    // most once however many textures call for it.
    bool uses1D = false;
    bool usesCubeArray = false;
    for (const auto& [key, texture] : textures) {
        Instruction* imageType;
        Instruction* sampledImageType;
        if (texture.Type != SamplerType::None) {
            Dim dim;
            if (!TryGetDim(texture.Type, dim)) {
                throw Common::InvalidOperationException(InvalidSamplerTypeMessage(texture.Type));
            }
            CheckMultisampleDimension(texture.Name, texture.Type, dim);
            uses1D = uses1D || dim == Dim::Dim1D;
            const ImageShape shape = ShapeOf(texture.Type);
            usesCubeArray = usesCubeArray || (dim == Dim::Cube && shape.Arrayed != 0);
            Instruction* sampledType = context.TypeFloat(32);
            // Sampled = 1 marks an image that is read through a sampler; the texel format stays
            // Unknown because sampling does not need it stated.
            imageType = context.TypeImage(sampledType, dim, shape.Depth, shape.Arrayed, shape.Multisampled,
                                          /*sampled=*/1, ImageFormat::Unknown);
            sampledImageType = context.TypeSampledImage(imageType);
        } else {
            // Type None is a sampler without an image. Both types are set to the sampler type, so
            // the choice below gives a sampler whatever Separate says.
            imageType = context.TypeSampler();
            sampledImageType = context.TypeSampler();
        }
        // A separate texture is declared as the bare image, to be joined with a sampler where it
        // is used. The declaration stores both types, so the combined one is at hand then.
        Instruction* elementType = texture.Separate ? imageType : sampledImageType;
        Instruction* elementPointer = context.TypePointer(StorageClass::UniformConstant, elementType);
        Instruction* variablePointer = ResourcePointerType(context, elementType, elementPointer, texture.ArrayLength);
        Instruction* variable = context.Variable(variablePointer, StorageClass::UniformConstant);

        // The key uses the set as the program gives it, even for targets where the decoration puts
        // set 0, so lookups by the original set and binding still succeed.
        const SetBindingPair binding(texture.Set, texture.Binding);
        context.Samplers.Add(binding, SamplerDeclaration{imageType, sampledImageType, elementPointer, variable,
                                                         texture.ArrayLength != 1});
        context.SamplerTypes.Add(binding, texture.Type);

        context.Name(variable, texture.Name);
        DecorateBinding(context, variable, texture.Set, texture.Binding);
        context.AddGlobalVariable(variable);
    }
    if (uses1D) {
        context.AddCapability(Capability::Sampled1D);
    }
    if (usesCubeArray) {
        context.AddCapability(Capability::SampledCubeArray);
    }
}

void DeclareImages(CodeGenContext& context, const TextureTable& images) {
    bool writesWithoutFormat = false;
    bool hasUnknownFormat = false;
    bool uses1D = false;
    bool usesMultisample = false;
    bool usesMultisampleArray = false;
    bool usesCubeArray = false;
    bool usesExtendedFormat = false;
    for (const auto& [key, image] : images) {
        // Throws for a type without dimension. Type None is thus an error here, while the texture
        // table accepts it as a bare sampler.
        const Dim dim = GetDim(image.Type);
        CheckMultisampleDimension(image.Name, image.Type, dim);
        uses1D = uses1D || dim == Dim::Dim1D;
        // The component type follows the format, because the sampled type of a storage image has
        // to agree with it: float, signed or unsigned.
        const AggregateType componentType = TextureFormatExtensions::GetComponentType(image.Format);
        Instruction* sampledType = context.GetType(componentType);
        const ImageShape shape = ShapeOf(image.Type);
        usesMultisample = usesMultisample || shape.Multisampled != 0;
        // Both properties must meet in one image. A multisample image next to a separate array
        // image does not set this flag, which is why it cannot be derived from two independent
        // flags after the loop.
        usesMultisampleArray = usesMultisampleArray || (shape.Multisampled != 0 && shape.Arrayed != 0);
        usesCubeArray = usesCubeArray || (dim == Dim::Cube && shape.Arrayed != 0);
        const ImageFormat format = GetImageFormat(image.Format);
        usesExtendedFormat = usesExtendedFormat || IsExtendedFormat(format);
        // Sampled = 2 marks a storage image, one that is loaded and stored without a sampler.
        Instruction* imageType = context.TypeImage(sampledType, dim, shape.Depth, shape.Arrayed, shape.Multisampled,
                                                   /*sampled=*/2, format);
        Instruction* elementPointer = context.TypePointer(StorageClass::UniformConstant, imageType);
        Instruction* variablePointer = ResourcePointerType(context, imageType, elementPointer, image.ArrayLength);
        Instruction* variable = context.Variable(variablePointer, StorageClass::UniformConstant);

        const SetBindingPair binding(image.Set, image.Binding);
        context.Images.Add(binding, ImageDeclaration{imageType, elementPointer, variable, image.ArrayLength != 1});

        context.Name(variable, image.Name);
        DecorateBinding(context, variable, image.Set, image.Binding);
        if (HasFlag(image.Flags, TextureUsageFlags::ImageCoherent)) {
            context.Decorate(variable, Decoration::Coherent);
        }
        context.AddGlobalVariable(variable);

        if (image.Format == TextureFormat::Unknown) {
            hasUnknownFormat = true;
            // Writes are known from the usage flags of the image itself; reads are looked up in
            // the program's code after the loop.
            writesWithoutFormat = writesWithoutFormat || HasFlag(image.Flags, TextureUsageFlags::ImageStore);
        }
    }
    if (writesWithoutFormat) {
        context.AddCapability(Capability::StorageImageWriteWithoutFormat);
    }
    // The test on the left spares programs whose images all have a format the walk over every
    // function.
    if (hasUnknownFormat && LoadsImageWithoutFormat(context.Info, images)) {
        context.AddCapability(Capability::StorageImageReadWithoutFormat);
    }
    if (uses1D) {
        context.AddCapability(Capability::Image1D);
    }
    if (usesMultisample) {
        context.AddCapability(Capability::StorageImageMultisample);
    }
    if (usesMultisampleArray) {
        context.AddCapability(Capability::ImageMSArray);
    }
    if (usesCubeArray) {
        context.AddCapability(Capability::ImageCubeArray);
    }
    if (usesExtendedFormat) {
        context.AddCapability(Capability::StorageImageExtendedFormats);
    }
}

Dim GetDim(SamplerType type) {
    Dim dim;
    if (!TryGetDim(type, dim)) {
        // DeclareSamplers calls TryGetDim itself and reports the same message as an
        // InvalidOperationException, so this exception type comes from images and other direct
        // callers.
        throw Common::ArgumentException(InvalidSamplerTypeMessage(type));
    }
    return dim;
}

// Maps each format to the SPIR-V format with the same components, widths and number type. The
// result must stay consistent with the component type that DeclareImages takes from the same
// format.
ImageFormat GetImageFormat(TextureFormat format) {
    switch (format) {
    case TextureFormat::Unknown: return ImageFormat::Unknown;
    case TextureFormat::R8Unorm: return ImageFormat::R8;
    case TextureFormat::R8Snorm: return ImageFormat::R8Snorm;
    case TextureFormat::R8Uint: return ImageFormat::R8ui;
    case TextureFormat::R8Sint: return ImageFormat::R8i;
    case TextureFormat::R16Float: return ImageFormat::R16f;
    case TextureFormat::R16Unorm: return ImageFormat::R16;
    case TextureFormat::R16Snorm: return ImageFormat::R16Snorm;
    case TextureFormat::R16Uint: return ImageFormat::R16ui;
    case TextureFormat::R16Sint: return ImageFormat::R16i;
    case TextureFormat::R32Float: return ImageFormat::R32f;
    case TextureFormat::R32Uint: return ImageFormat::R32ui;
    case TextureFormat::R32Sint: return ImageFormat::R32i;
    case TextureFormat::R8G8Unorm: return ImageFormat::Rg8;
    case TextureFormat::R8G8Snorm: return ImageFormat::Rg8Snorm;
    case TextureFormat::R8G8Uint: return ImageFormat::Rg8ui;
    case TextureFormat::R8G8Sint: return ImageFormat::Rg8i;
    case TextureFormat::R16G16Float: return ImageFormat::Rg16f;
    case TextureFormat::R16G16Unorm: return ImageFormat::Rg16;
    case TextureFormat::R16G16Snorm: return ImageFormat::Rg16Snorm;
    case TextureFormat::R16G16Uint: return ImageFormat::Rg16ui;
    case TextureFormat::R16G16Sint: return ImageFormat::Rg16i;
    case TextureFormat::R32G32Float: return ImageFormat::Rg32f;
    case TextureFormat::R32G32Uint: return ImageFormat::Rg32ui;
    case TextureFormat::R32G32Sint: return ImageFormat::Rg32i;
    case TextureFormat::R8G8B8A8Unorm: return ImageFormat::Rgba8;
    case TextureFormat::R8G8B8A8Snorm: return ImageFormat::Rgba8Snorm;
    case TextureFormat::R8G8B8A8Uint: return ImageFormat::Rgba8ui;
    case TextureFormat::R8G8B8A8Sint: return ImageFormat::Rgba8i;
    case TextureFormat::R16G16B16A16Float: return ImageFormat::Rgba16f;
    case TextureFormat::R16G16B16A16Unorm: return ImageFormat::Rgba16;
    case TextureFormat::R16G16B16A16Snorm: return ImageFormat::Rgba16Snorm;
    case TextureFormat::R16G16B16A16Uint: return ImageFormat::Rgba16ui;
    case TextureFormat::R16G16B16A16Sint: return ImageFormat::Rgba16i;
    case TextureFormat::R32G32B32A32Float: return ImageFormat::Rgba32f;
    case TextureFormat::R32G32B32A32Uint: return ImageFormat::Rgba32ui;
    case TextureFormat::R32G32B32A32Sint: return ImageFormat::Rgba32i;
    case TextureFormat::R10G10B10A2Unorm: return ImageFormat::Rgb10A2;
    case TextureFormat::R10G10B10A2Uint: return ImageFormat::Rgb10a2ui;
    case TextureFormat::R11G11B10Float: return ImageFormat::R11fG11fB10f;
    }
    // The switch has no default, so a value without a case arrives here and fails instead of being
    // declared as Unknown, which would ask for different capabilities.
    throw Common::ArgumentException("Invalid texture format \"" + EnumText::Of(format) + "\".");
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Declarations
