// Generators of the texture and image operations: sampling, fetches and
// gathers, the level-of-detail, sample-count and size queries of textures,
// and the loads, stores and atomics of storage images.
//
// Each generator reads the operation's sources strictly in order through one
// cursor (the index of the next source), which the sampled-image load shares.
// A texture sample reads, in this order:
//   the texture array index (an indexed declaration), the sampler array index
//   (an indexed separate sampler), the coordinates with the array layer last,
//   the depth reference, dPdx, dPdy, the sample index of a multisample
//   texture or else the level of detail, the offset or four offsets, the
//   bias, the gather component.
// A multisample texture's sample index thus stands where a level of detail
// would stand, before the offsets; the emitters produce that order.
//
// A form that SPIR-V cannot express for the declared resource (a cube texel
// offset, a sample of a buffer texture, an atomic on an image without a
// 32-bit integer format, ...) raises InvalidOperationException naming the
// instruction, rather than writing a module that a driver would refuse.

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/EnumText.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/InstructionGenerators.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Tarnvale.Graphics.Shader/TextureDefinition.h"
#include "Tarnvale.Graphics.Shader/TextureFormat.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Instructions {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::TextureFlags;
using Spv::Generator::LiteralInteger;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::AstTextureOperation;
using SpvInstruction = Spv::Generator::Instruction;
using Capability = Spv::Specification::Capability;
using Decoration = Spv::Specification::Decoration;
using ImageOperandsMask = Spv::Specification::ImageOperandsMask;
using StorageClass = Spv::Specification::StorageClass;

namespace {

// Image atomics address device memory and order nothing beyond themselves.
constexpr uint32_t AtomicScopeDevice = 1;
constexpr uint32_t AtomicSemanticsNone = 0;
// The scope of the vote by which WrappingAtomic ends its loop. It is separate from the scope of
// the atomics, which cover the whole device.
constexpr uint32_t SubgroupScope = 3;

// The 32-bit float nearest to 1 / 65535: a 16-bit depth unit.
constexpr float DepthUnit16 = 1.5259021893143654e-05f;

// Serves the exception texts. An instruction without a name appears as its masked number, so a
// message still tells which one was meant.
std::string NameOf(const AstOperation& operation) {
    std::string name(IntermediateRepresentation::InstructionName(operation.Inst));
    if (name.empty()) {
        name = std::to_string(static_cast<int32_t>(operation.Inst & Instruction::Mask));
    }
    return name;
}

// The noreturn mark matters to the callers: they dereference pointers right after a failed check
// has called this, without a branch of their own for the failure.
[[noreturn]] void Refuse(const AstOperation& operation, std::string_view reason) {
    throw Common::InvalidOperationException("Cannot generate " + NameOf(operation) + ": " + std::string(reason));
}

std::string TypeText(SamplerType type) { return "\"" + SamplerTypeName(type) + "\""; }

// The operation as a texture operation with a binding of its own.
AstTextureOperation& TextureOperationOf(AstOperation& operation) {
    // Each generator of this file goes through here first, as set, binding, flags and sampler type
    // exist only on texture operations. The reference is to the same node, not to a copy.
    auto* texture = StructuredIr::AstCast<AstTextureOperation>(&operation);
    if (texture == nullptr) {
        Refuse(operation, "the operation carries no texture or image binding.");
    }
    // A bindless operation holds a handle among its sources instead of a usable binding. Going on
    // would look up an unrelated declaration and read the handle as a coordinate.
    if (HasFlag(texture->Flags, TextureFlags::Bindless)) {
        Refuse(operation, "its texture handle was never resolved to a binding.");
    }
    return *texture;
}

SpvInstruction* NextSource(CodeGenContext& context, const AstTextureOperation& operation, int32_t& cursor,
                           AggregateType type) {
    // Takes the source at the cursor, moves the cursor on and generates the value in the wanted
    // type. Since every read depends on those before it, a source read too early or left out
    // shifts all the later ones; running past the end is reported here rather than read.
    if (cursor >= operation.SourcesCount()) {
        Refuse(operation, "it has too few sources.");
    }
    StructuredIr::IAstNode* node = operation.GetSource(cursor);
    ++cursor;
    return context.Get(type, node);
}

// The value of the next source, which must be a constant operand: texel
// offsets and the gather component are immediates of the instruction.
int32_t NextConstant(const AstTextureOperation& operation, int32_t& cursor, std::string_view what) {
    if (cursor >= operation.SourcesCount()) {
        Refuse(operation, "it has too few sources.");
    }
    // The number itself is returned, not an id, so the caller can check its range or build a
    // constant from it. The cursor moves only after the check has passed.
    const auto* operand = StructuredIr::AstCast<AstOperand>(operation.GetSource(cursor));
    if (operand == nullptr || operand->Type != OperandType::Constant) {
        Refuse(operation, std::string(what) + " is not a constant.");
    }
    ++cursor;
    return operand->Value;
}

SpvInstruction* FloatType(CodeGenContext& context) { return context.TypeFloat(32); }

// SPIR-V vectors have at least two components, so callers with a count of 1 use the scalar type
// instead.
SpvInstruction* VectorType(CodeGenContext& context, AggregateType scalar, int32_t count) {
    SpvInstruction* component = context.GetType(scalar);
    return context.TypeVector(component, static_cast<uint32_t>(count));
}

SpvInstruction* ConstantFloat(CodeGenContext& context, float value) { return context.ConstantFP32(value); }

// The index is a literal inside the instruction and must be known now; it counts from 0 within the
// composite.
SpvInstruction* Extract(CodeGenContext& context, SpvInstruction* type, SpvInstruction* composite, int32_t index) {
    LiteralInteger* literal = LiteralInteger::FromInt32(index);
    LiteralInteger* indexes[] = {literal};
    return context.CompositeExtract(type, composite, indexes);
}

// count sources of the type, one value for one, a vector for more.
SpvInstruction* SourceVector(CodeGenContext& context, const AstTextureOperation& operation, int32_t& cursor,
                             AggregateType type, int32_t count) {
    // A vector of one component does not exist in SPIR-V, so a single source is returned as a
    // plain scalar. A 1D coordinate or derivative takes this way.
    if (count <= 1) {
        return NextSource(context, operation, cursor, type);
    }
    // Room for four, the largest vector: a cube array coordinate uses it fully with x, y, z and
    // the layer. The loop reads in source order, which also fixes the order in which the values
    // are generated.
    std::array<SpvInstruction*, 4> parts{};
    for (int32_t i = 0; i < count; ++i) {
        parts[static_cast<std::size_t>(i)] = NextSource(context, operation, cursor, type);
    }
    SpvInstruction* vectorType = VectorType(context, type, count);
    return context.CompositeConstruct(vectorType, std::span<SpvInstruction* const>(parts.data(),
                                                                                    static_cast<std::size_t>(count)));
}

// A constant offset of count S32 components: a scalar for one, a constant
// vector for more.
SpvInstruction* OffsetVector(CodeGenContext& context, const AstTextureOperation& operation, int32_t& cursor,
                             int32_t count) {
    // Offsets have one component for each dimension and none for the array layer, so three are
    // enough. Each part is a constant, as the ConstOffset and ConstOffsets operands accept nothing
    // else.
    std::array<SpvInstruction*, 3> parts{};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t value = NextConstant(operation, cursor, "its texel offset");
        parts[static_cast<std::size_t>(i)] = context.ConstantS32(value);
    }
    if (count <= 1) {
        return parts[0];
    }
    SpvInstruction* vectorType = VectorType(context, AggregateType::S32, count);
    return context.ConstantComposite(vectorType, std::span<SpvInstruction* const>(parts.data(),
                                                                                   static_cast<std::size_t>(count)));
}

// The image operands of one instruction: the mask and its operands in the
// order of the mask bits, which is the order they are added in.
class ImageOperands {
public:
    // SPIR-V reads the operands by walking the mask from its lowest bit, so adding them in another
    // order would attach them to the wrong bits. Lod and then Sample is right; Sample and then Lod
    // would exchange the two values. Nothing here sorts them.
    void Add(ImageOperandsMask bit, SpvInstruction* operand) {
        mask_ = mask_ | bit;
        operands_[size_] = operand;
        ++size_;
    }
    // For a bit that owns two operands, as Grad does with dPdx and dPdy. The second follows
    // directly and sets no further bit.
    void Add(ImageOperandsMask bit, SpvInstruction* first, SpvInstruction* second) {
        Add(bit, first);
        operands_[size_] = second;
        ++size_;
    }
    ImageOperandsMask Mask() const noexcept { return mask_; }
    // Covers only the entries filled so far. The span refers to this object, which must live until
    // the instruction has been generated.
    std::span<SpvInstruction* const> Operands() const noexcept {
        return std::span<SpvInstruction* const>(operands_.data(), size_);
    }

private:
    ImageOperandsMask mask_ = ImageOperandsMask::MaskNone;
    // Bias, Lod, two gradients, an offset and a sample at most.
    std::array<SpvInstruction*, 6> operands_{};
    std::size_t size_ = 0;
};

const TextureDefinition& TextureDefinitionOf(CodeGenContext& context, const AstTextureOperation& operation,
                                             SetBindingPair key, bool isImage) {
    // Images and textures are declared in separate tables, so the same set and binding may be
    // found in one and be missing from the other. Separate samplers are looked up among the
    // textures.
    const auto& table = isImage ? context.Properties.Images() : context.Properties.Textures();
    const TextureDefinition* definition = table.TryGet(key);
    if (definition == nullptr) {
        Refuse(operation, std::string("no ") + (isImage ? "image" : "texture") + " is declared at set " +
                              std::to_string(key.SetIndex) + ", binding " + std::to_string(key.Binding) + ".");
    }
    return *definition;
}

// The declared sampler type of the operation's texture.
SamplerType DeclaredTextureType(CodeGenContext& context, const AstTextureOperation& operation) {
    // A separate sampler is registered with the type None. It would be found under its binding but
    // has no dimensions to work with, so it is refused apart from a missing declaration.
    const SamplerType* type = context.SamplerTypes.TryGet(operation.GetTextureSetAndBinding());
    if (type == nullptr) {
        Refuse(operation, "no texture is declared at set " + std::to_string(operation.Set) + ", binding " +
                              std::to_string(operation.Binding) + ".");
    }
    if (*type == SamplerType::None) {
        Refuse(operation, "its binding holds a sampler, not a texture.");
    }
    return *type;
}

// The operation reads its coordinates by its own type; that must be the
// shape of the declared texture.
void CheckShape(CodeGenContext& context, const AstTextureOperation& operation, SamplerType relevantBits) {
    // Compares only the bits the caller names. A 2D operation on a 2D array texture would read one
    // coordinate too few and take the next source for something else. A level-of-detail query
    // compares the dimension alone, as it uses no layer.
    const SamplerType declared = DeclaredTextureType(context, operation);
    if ((declared & relevantBits) != (operation.Type & relevantBits)) {
        Refuse(operation, "it uses the texture as " + TypeText(operation.Type) + ", declared as " +
                              TypeText(declared) + ".");
    }
}

// Masks off array, multisample and shadow first, so a 2D shadow array still counts as Texture2D. A
// plain comparison would miss it.
bool IsDimension(SamplerType type, SamplerType dimension) noexcept { return (type & SamplerType::Mask) == dimension; }

// The SPIR-V variable of an image operation (through its array element when
// the declaration is indexed) and the component type of its texels.
struct ImageAccess {
    ImageDeclaration Declaration;
    SpvInstruction* Pointer = nullptr;
    AggregateType ComponentType = AggregateType::FP32;
};

ImageAccess BeginImageAccess(CodeGenContext& context, const AstTextureOperation& operation, int32_t& cursor) {
    // Checks the use of the image against its declaration, then finds the variable. If the
    // declaration is indexed this consumes one source, so it has to run before the coordinates are
    // read.
    const SetBindingPair key = operation.GetTextureSetAndBinding();
    const TextureDefinition& definition = TextureDefinitionOf(context, operation, key, /*isImage=*/true);
    const SamplerType relevant = SamplerType::Mask | SamplerType::Array | SamplerType::Multisample;
    if ((definition.Type & relevant) != (operation.Type & relevant)) {
        Refuse(operation, "it uses the image as " + TypeText(operation.Type) + ", declared as " +
                              TypeText(definition.Type) + ".");
    }
    if (IsDimension(operation.Type, SamplerType::TextureCube)) {
        Refuse(operation, "a cube image cannot be addressed by texel.");
    }
    ImageAccess access;
    // The operation's format decides how texels are read and must agree with the declaration in
    // component type, not in the format itself. Two different formats that both have U32
    // components pass; U32 against FP32 is refused, since the texel type would not fit the image
    // type.
    access.ComponentType = TextureFormatExtensions::GetComponentType(operation.Format);
    if (TextureFormatExtensions::GetComponentType(definition.Format) != access.ComponentType) {
        Refuse(operation, "its format \"" + EnumText::Of(operation.Format) +
                              "\" has other components than the declared format \"" +
                              EnumText::Of(definition.Format) + "\".");
    }
    access.Declaration = CodeGenContext::Find(context.Images, key, "the image");
    access.Pointer = access.Declaration.Image;
    // The chain picks one image of the array. The resulting pointer is marked because invocations
    // may use different indexes at the same time; without the decoration a driver may assume that
    // they all use the same one.
    if (access.Declaration.IsIndexed) {
        SpvInstruction* index = NextSource(context, operation, cursor, AggregateType::S32);
        access.Pointer = context.AccessChain(access.Declaration.ImagePointerType, access.Pointer, index);
        MarkNonUniform(context, access.Pointer);
    }
    return access;
}

SpvInstruction* ImageCoordinates(CodeGenContext& context, const AstTextureOperation& operation, int32_t& cursor) {
    // The layer of an array image is one more integer coordinate at the end. A 2D array image
    // reads three sources: x, y and the layer.
    int32_t count = SamplerTypeExtensions::Dimensions(operation.Type);
    if (HasFlag(operation.Type, SamplerType::Array)) {
        ++count;
    }
    return SourceVector(context, operation, cursor, AggregateType::S32, count);
}

// Loads and stores of a multisample image need a sample index, which the
// operations do not carry.
void RefuseMultisample(const AstTextureOperation& operation) {
    if (HasFlag(operation.Type, SamplerType::Multisample)) {
        Refuse(operation, "a multisample image is read and written only with a sample index.");
    }
}

SpvInstruction* LoadImage(CodeGenContext& context, const ImageAccess& access) {
    // Reads and writes need the loaded image, while atomics work on the pointer and do not come
    // through here. An image from an indexed array is marked again, as the decoration on the
    // pointer does not pass to the value loaded through it.
    SpvInstruction* image = context.Load(access.Declaration.ImageType, access.Pointer);
    if (access.Declaration.IsIndexed) {
        MarkNonUniform(context, image);
    }
    return image;
}

SpvInstruction* ZeroOf(CodeGenContext& context, AggregateType type) {
    // A constant must have exactly the type it is used with, so signed and unsigned zeros differ
    // even though their bits are the same. Types other than the two integers get a float zero.
    switch (type) {
    case AggregateType::S32:
        return context.ConstantS32(0);
    case AggregateType::U32:
        return context.ConstantU32(0);
    default:
        return ConstantFloat(context, 0.0f);
    }
}

// The texture's sampled image, loaded ahead of a query, and the image in it.
SpvInstruction* QueriedImage(CodeGenContext& context, const AstTextureOperation& operation, int32_t& cursor) {
    const SamplerDeclaration& declaration =
        CodeGenContext::Find(context.Samplers, operation.GetTextureSetAndBinding(), "the texture");
    // Queries work on the image alone, so the sampler part is taken off after the load. The load
    // also consumes any array indexes, which leaves the cursor at the query's own sources, such as
    // the level of a size query.
    SpvInstruction* sampled = GenerateSampledImageLoad(context, operation, declaration, cursor);
    return context.Image(declaration.ImageType, sampled);
}

// A limit of all ones is the case the plain atomics already handle: 0xFFFFFFFF plus 1 wraps to 0,
// and 0 minus 1 wraps to 0xFFFFFFFF. As a signed 32-bit constant that limit reads -1.
bool IsAllOnes(const StructuredIr::IAstNode* node) {
    const auto* operand = StructuredIr::AstCast<AstOperand>(node);
    return operand != nullptr && operand->Type == OperandType::Constant && operand->Value == -1;
}

// Increment and decrement count within 0 to a limit: an increment of the
// limit or more gives 0, a decrement of 0 or of more than the limit gives the
// limit (compared unsigned). No atomic instruction does that for a limit
// other than all ones, so a compare-and-swap loop retries until no other
// invocation wrote the texel in between. Returns the texel's old value.
SpvInstruction* WrappingAtomic(CodeGenContext& context, AggregateType componentType, SpvInstruction* pointer,
                               SpvInstruction* limit, bool isIncrement) {
    SpvInstruction* type = context.GetType(componentType);
    SpvInstruction* boolType = context.TypeBool();
    SpvInstruction* scope = context.ConstantU32(AtomicScopeDevice);
    SpvInstruction* semantics = context.ConstantU32(AtomicSemanticsNone);
    // Zero and one take the component type of the texel, since the result of the arithmetic goes
    // back into the texel. The comparisons further down are unsigned in either case, so a signed
    // texel of -1 counts as the largest value.
    SpvInstruction* zero = ZeroOf(context, componentType);
    SpvInstruction* one = componentType == AggregateType::S32 ? context.ConstantS32(1) : context.ConstantU32(1);

    // Each invocation keeps whether its swap held and the old value it
    // swapped in variables of its own, and the loop ends for a whole subgroup
    // at once: some drivers give an invocation that left a loop early the
    // values a later iteration computed for the others.
    SpvInstruction* boolPointer = context.TypePointer(StorageClass::Private, boolType);
    SpvInstruction* donePointer = context.Variable(boolPointer, StorageClass::Private);
    context.AddGlobalVariable(donePointer);
    SpvInstruction* valuePointer = context.TypePointer(StorageClass::Private, type);
    SpvInstruction* oldPointer = context.Variable(valuePointer, StorageClass::Private);
    context.AddGlobalVariable(oldPointer);
    // The flag is cleared by a store and not by an initializer, because a private variable keeps
    // its value for the whole invocation. If this code stands inside a loop of the shader, the
    // second pass would otherwise find the flag set and skip the atomic.
    SpvInstruction* notYet = context.ConstantFalse(boolType);
    context.Store(donePointer, notYet);

    // The labels of the merge and continue blocks are made ahead of their blocks because the loop
    // header has to name both. The blocks themselves are placed at the end.
    SpvInstruction* merge = context.Label();
    SpvInstruction* continueTarget = context.Label();
    SpvInstruction* header = context.NewBlock();
    // The loop merge has to stand directly before the branch that ends the header block, so the
    // header holds no other work and the body starts in a block of its own.
    context.LoopMerge(merge, continueTarget, Spv::Specification::LoopControlMask::MaskNone);
    SpvInstruction* body = context.Label();
    context.Branch(body);
    context.AddLabel(body);
    // An invocation whose swap has held stays in the loop until the others are done. This test
    // takes it past the attempt, as a second swap would count the texel up or down twice.
    SpvInstruction* doneBefore = context.Load(boolType, donePointer);
    SpvInstruction* attempt = context.Label();
    SpvInstruction* attempted = context.Label();
    context.SelectionMerge(attempted, Spv::Specification::SelectionControlMask::MaskNone);
    context.BranchConditional(doneBefore, attempted, attempt);
    context.AddLabel(attempt);
    // An atomic read of the texel: or-ing 0 leaves it as it is.
    SpvInstruction* old = context.AtomicOr(type, pointer, scope, semantics, zero);
    SpvInstruction* next;
    if (isIncrement) {
        // With a limit of 5, an old value of 4 gives 5, while 5 and 7 both give 0. The sum is
        // computed in every case and the select drops it at the limit, so no further branch is
        // needed.
        SpvInstruction* atLimit = context.UGreaterThanEqual(boolType, old, limit);
        SpvInstruction* plusOne = context.IAdd(type, old, one);
        next = context.Select(type, atLimit, zero, plusOne);
    } else {
        // With a limit of 5, an old value of 3 gives 2, while 0 and 7 both give 5. Zero needs its
        // own test because 0 minus 1 wraps to the largest value instead of going below the limit.
        SpvInstruction* isZero = context.IEqual(boolType, old, zero);
        SpvInstruction* aboveLimit = context.UGreaterThan(boolType, old, limit);
        SpvInstruction* restart = context.LogicalOr(boolType, isZero, aboveLimit);
        SpvInstruction* minusOne = context.ISub(type, old, one);
        next = context.Select(type, restart, limit, minusOne);
    }
    // The new value is written only if the texel still holds old; the result is what it held at
    // that moment. If another invocation changed 4 to 5 in between, found is 5, differs from old,
    // and the next iteration starts again from a fresh read.
    SpvInstruction* found = context.AtomicCompareExchange(type, pointer, scope, semantics, semantics, next, old);
    SpvInstruction* swapped = context.IEqual(boolType, found, old);
    // The old value is stored on failed attempts as well, which does no harm: the next attempt
    // overwrites it. After the successful one nothing writes it again, so it ends as the value the
    // swap replaced.
    context.Store(oldPointer, old);
    context.Store(donePointer, swapped);
    context.Branch(attempted);
    context.AddLabel(attempted);
    // The flag is loaded anew because this block is reached on two paths, with and without an
    // attempt. The vote then sends the subgroup out of the loop together, or through the continue
    // block for another round.
    SpvInstruction* done = context.Load(boolType, donePointer);
    SpvInstruction* subgroup = context.ConstantU32(SubgroupScope);
    SpvInstruction* allDone = context.GroupNonUniformAll(boolType, subgroup, done);
    context.BranchConditional(allDone, merge, continueTarget);
    // The continue block does nothing but jump back to the header. It exists because a structured
    // loop in SPIR-V needs a continue target, and the jump back has to come from there.
    context.AddLabel(continueTarget);
    context.Branch(header);
    context.AddLabel(merge);
    // Read from the variable and not from the id of the last atomic read, which was made in a
    // block that not every path passes through.
    return context.Load(type, oldPointer);
}

} // namespace

// ---- Shared helpers ----------------------------------------------------------------

void MarkNonUniform(CodeGenContext& context, SpvInstruction* value) {
    // Without host support no decoration is written and no capability is declared, so the module
    // stays loadable and the index is used as it is. Callers may therefore call this without
    // asking first.
    if (!context.HostCapabilities.SupportsNonUniformIndexing) {
        return;
    }
    // Extension and capabilities are declared with the first marked value of the module, and the
    // flag at the end keeps later calls from repeating them. Both array capabilities are declared
    // together, whether the first value belongs to a texture or to an image.
    if (!context.NonUniformDeclared) {
        // Unsized resource arrays may have brought the extension already.
        if (!context.RuntimeDescriptorArrayDeclared) {
            context.AddExtension("SPV_EXT_descriptor_indexing");
        }
        context.AddCapability(Capability::ShaderNonUniform);
        context.AddCapability(Capability::SampledImageArrayNonUniformIndexing);
        context.AddCapability(Capability::StorageImageArrayNonUniformIndexing);
    }
    // The decoration applies to one id only. Code that indexes a resource array has to mark each
    // step: the element pointer, the loaded object and the sampled image combined from it.
    context.Decorate(value, Decoration::NonUniform);
    context.NonUniformDeclared = true;
}

SpvInstruction* GetSwizzledResult(CodeGenContext& context, SpvInstruction* value, AggregateType swizzledType,
                                  int32_t mask) {
    // A mask of 0 would select nothing and leave a vector without components, and bits above the
    // fourth name components that a texel does not have. The accepted range is 1 to 15.
    if (mask <= 0 || mask > 0xF) {
        throw Common::InvalidOperationException("Component mask " + std::to_string(mask) +
                                                " does not select among the four components of a texel.");
    }
    SpvInstruction* type = context.GetType(swizzledType);
    // For a vector type the set bits give the components in rising order: mask 0b1010 selects
    // components 1 and 3. The number of set bits has to match the component count of swizzledType,
    // as it becomes the length of the shuffle.
    if (HasAny(swizzledType, AggregateType::ElementCountMask)) {
        std::array<LiteralInteger*, 4> components{};
        std::size_t count = 0;
        for (int32_t j = 0; j < 4; ++j) {
            if ((mask & (1 << j)) != 0) {
                components[count] = LiteralInteger::FromInt32(j);
                ++count;
            }
        }
        // The shuffle instruction takes two vectors and numbers their components in one row. The
        // same value is passed for both, and as the indexes stay at 3 or below only the first is
        // used.
        return context.VectorShuffle(type, value, value, std::span<LiteralInteger* const>(components.data(), count));
    }
    // For a scalar type the lowest set bit decides: mask 0b0100 has two trailing zeros and gives
    // component 2. The mask cannot be 0 here, which would count 32 zeros.
    return Extract(context, type, value, std::countr_zero(static_cast<uint32_t>(mask)));
}

SpvInstruction* GenerateSampledImageLoad(CodeGenContext& context, const AstTextureOperation& operation,
                                         const SamplerDeclaration& declaration, int32_t& cursor) {
    // Produces the sampled image that the sampling instructions take, from a combined variable or
    // from a texture and a sampler joined here. It advances the caller's cursor by one source for
    // each indexed declaration, so it has to run before any other source is read.
    const TextureDefinition& texture =
        TextureDefinitionOf(context, operation, operation.GetTextureSetAndBinding(), /*isImage=*/false);
    if (texture.Type == SamplerType::None) {
        Refuse(operation, "its binding holds a sampler, not a texture.");
    }
    // A negative sampler binding means that the operation names no sampler. That has to agree with
    // the declaration: a separate texture cannot be loaded as a sampled image, and a combined one
    // already contains its sampler.
    const bool hasSampler = operation.SamplerBinding >= 0;
    if (texture.Separate != hasSampler) {
        Refuse(operation, hasSampler ? "it names a separate sampler for a texture that has its own."
                                     : "its texture is declared without sampler and none is named.");
    }

    SpvInstruction* variable = declaration.Image;
    // The texture's array index is the first source, before that of the sampler. An operation with
    // both indexed reads the texture index from source 0 and the sampler index from source 1.
    if (declaration.IsIndexed) {
        SpvInstruction* index = NextSource(context, operation, cursor, AggregateType::S32);
        variable = context.AccessChain(declaration.ImagePointerType, variable, index);
        MarkNonUniform(context, variable);
    }
    if (!hasSampler) {
        SpvInstruction* sampled = context.Load(declaration.SampledImageType, variable);
        if (declaration.IsIndexed) {
            MarkNonUniform(context, sampled);
        }
        return sampled;
    }

    // For a separate texture the variable holds only the image, so it is loaded with the image
    // type and joined with its sampler afterwards.
    SpvInstruction* image = context.Load(declaration.ImageType, variable);
    if (declaration.IsIndexed) {
        MarkNonUniform(context, image);
    }
    const SetBindingPair samplerKey = operation.GetSamplerSetAndBinding();
    // Samplers share the table of the textures and are told apart by the type None. A texture
    // found under the sampler's binding has no sampler to offer, so it is refused.
    const TextureDefinition& samplerDefinition = TextureDefinitionOf(context, operation, samplerKey, false);
    if (samplerDefinition.Type != SamplerType::None) {
        Refuse(operation, "its separate sampler's binding holds a texture.");
    }
    const SamplerDeclaration& sampler = CodeGenContext::Find(context.Samplers, samplerKey, "the sampler");
    SpvInstruction* samplerVariable = sampler.Image;
    if (sampler.IsIndexed) {
        SpvInstruction* index = NextSource(context, operation, cursor, AggregateType::S32);
        samplerVariable = context.AccessChain(sampler.ImagePointerType, samplerVariable, index);
        MarkNonUniform(context, samplerVariable);
    }
    SpvInstruction* loadedSampler = context.Load(sampler.ImageType, samplerVariable);
    if (sampler.IsIndexed) {
        MarkNonUniform(context, loadedSampler);
    }
    // The combined value is new and inherits no decoration, so it is marked if either part came
    // from an indexed array. The result must be used in the same block, as SPIR-V does not let a
    // sampled image cross into another one.
    SpvInstruction* sampled = context.SampledImage(declaration.SampledImageType, image, loadedSampler);
    if (declaration.IsIndexed || sampler.IsIndexed) {
        MarkNonUniform(context, sampled);
    }
    return sampled;
}

// ---- Textures ----------------------------------------------------------------------

OperationResult GenerateTextureSample(CodeGenContext& context, AstOperation& node) {
    // First the flags are checked for combinations without an instruction, then the sources are
    // read in their fixed order, then the image operands are collected in mask order. Reading and
    // collecting are kept apart because the two orders differ: the bias, for example, is read
    // after the offsets but is the first operand.
    AstTextureOperation& operation = TextureOperationOf(node);
    const TextureFlags flags = operation.Flags;
    const SamplerType type = operation.Type;
    const bool isFetch = HasFlag(flags, TextureFlags::IntCoords);
    const bool isGather = HasFlag(flags, TextureFlags::Gather);
    const bool hasDerivatives = HasFlag(flags, TextureFlags::Derivatives);
    bool hasBias = HasFlag(flags, TextureFlags::LodBias);
    bool hasLod = HasFlag(flags, TextureFlags::LodLevel);
    const bool hasOffset = HasFlag(flags, TextureFlags::Offset);
    const bool hasOffsets = HasFlag(flags, TextureFlags::Offsets);
    const bool isArray = HasFlag(type, SamplerType::Array);
    const bool isMultisample = HasFlag(type, SamplerType::Multisample);
    const bool isShadow = HasFlag(type, SamplerType::Shadow);
    const bool isCube = IsDimension(type, SamplerType::TextureCube);
    const bool isBuffer = IsDimension(type, SamplerType::TextureBuffer);
    const int32_t dims = SamplerTypeExtensions::Dimensions(type);

    // What the image instructions accept, checked before anything is emitted.
    CheckShape(context, operation, SamplerType::Mask | SamplerType::Array | SamplerType::Multisample);
    if (isFetch) {
        if (isCube) {
            Refuse(operation, "a cube texture has no texel fetch.");
        }
        if (isGather || hasDerivatives || hasBias) {
            Refuse(operation, "a texel fetch takes no gather, derivatives or bias.");
        }
    } else {
        if (isBuffer) {
            Refuse(operation, "a buffer texture is only fetched, never sampled.");
        }
        if (isMultisample) {
            Refuse(operation, "a multisample texture is only fetched, never sampled.");
        }
        if (isShadow && IsDimension(type, SamplerType::Texture3D)) {
            Refuse(operation, "a 3D texture has no depth comparison.");
        }
    }
    if (isGather) {
        if (!IsDimension(type, SamplerType::Texture2D) && !isCube) {
            Refuse(operation, "only 2D and cube textures are gathered.");
        }
        if (hasLod || hasBias || hasDerivatives) {
            Refuse(operation, "a gather takes no level of detail, bias or derivatives.");
        }
    }
    if (hasBias && (hasLod || hasDerivatives)) {
        Refuse(operation, "a bias cannot join an explicit level of detail or derivatives.");
    }
    if (hasLod && hasDerivatives && !isMultisample) {
        Refuse(operation, "a level of detail cannot join derivatives.");
    }
    if (hasOffset || hasOffsets) {
        if (isCube) {
            Refuse(operation, "a cube texture takes no texel offset.");
        }
        if (hasOffsets && !hasOffset && (!isGather || dims != 2)) {
            Refuse(operation, "four texel offsets are taken only by a gather of a 2D texture.");
        }
    }

    const SamplerDeclaration& declaration =
        CodeGenContext::Find(context.Samplers, operation.GetTextureSetAndBinding(), "the texture");
    int32_t cursor = 0;
    SpvInstruction* image = GenerateSampledImageLoad(context, operation, declaration, cursor);

    // A 2D array has dims 2 and pCount 3. Derivatives and offsets use dims and the coordinates
    // pCount, because the layer has neither a gradient nor an offset.
    const int32_t pCount = isArray ? dims + 1 : dims;
    const AggregateType coordinateType = isFetch ? AggregateType::S32 : AggregateType::FP32;

    // Coordinates, the array layer (an integer) last.
    SpvInstruction* coordinates = nullptr;
    // A single coordinate stays a scalar. Otherwise the parts are collected first and joined
    // afterwards, as the layer needs its own conversion and cannot go through SourceVector.
    if (pCount <= 1) {
        coordinates = NextSource(context, operation, cursor, coordinateType);
    } else {
        std::array<SpvInstruction*, 4> parts{};
        for (int32_t i = 0; i < pCount; ++i) {
            SpvInstruction* part;
            if (isArray && i == dims) {
                // The layer is read as an integer even when sampling, so its bits are not taken
                // for a float. All parts of a coordinate vector must have one type, hence the
                // conversion to float for sampling; a fetch takes integers throughout.
                part = NextSource(context, operation, cursor, AggregateType::S32);
                if (!isFetch) {
                    SpvInstruction* floatType = FloatType(context);
                    part = context.ConvertSToF(floatType, part);
                }
            } else {
                part = NextSource(context, operation, cursor, coordinateType);
            }
            parts[static_cast<std::size_t>(i)] = part;
        }
        SpvInstruction* vectorType = VectorType(context, coordinateType, pCount);
        coordinates = context.CompositeConstruct(
            vectorType, std::span<SpvInstruction* const>(parts.data(), static_cast<std::size_t>(pCount)));
    }

    // A NaN coordinate samples as 0.
    if (!isFetch) {
        SpvInstruction* valueType;
        SpvInstruction* conditionType;
        SpvInstruction* zero;
        if (pCount <= 1) {
            // The condition of the select must have as many components as the values it chooses
            // between, so a scalar coordinate uses a plain bool and a vector of pCount a bool
            // vector. Each component is replaced on its own: a NaN in x leaves y as it was.
            // Integer coordinates of a fetch cannot be NaN.
            valueType = FloatType(context);
            conditionType = context.TypeBool();
            zero = ConstantFloat(context, 0.0f);
        } else {
            valueType = VectorType(context, AggregateType::FP32, pCount);
            conditionType = VectorType(context, AggregateType::Bool, pCount);
            SpvInstruction* scalarZero = ConstantFloat(context, 0.0f);
            std::array<SpvInstruction*, 4> zeros{scalarZero, scalarZero, scalarZero, scalarZero};
            zero = context.ConstantComposite(
                valueType, std::span<SpvInstruction* const>(zeros.data(), static_cast<std::size_t>(pCount)));
        }
        SpvInstruction* isNan = context.IsNan(conditionType, coordinates);
        coordinates = context.Select(valueType, isNan, zero, coordinates);
    }

    SpvInstruction* reference = nullptr;
    if (isShadow) {
        reference = NextSource(context, operation, cursor, AggregateType::FP32);
        if (isArray) {
            // Array depth textures compare against a 16-bit reference.
            SpvInstruction* floatType = FloatType(context);
            SpvInstruction* zero = ConstantFloat(context, 0.0f);
            SpvInstruction* one = ConstantFloat(context, 1.0f);
            // The reference is clamped to 0 to 1, scaled to 0 to 65535, rounded to the nearest
            // whole unit and scaled back. A reference of 0.5 gives 32767.5, then 32768 after
            // adding the half and taking the floor, and ends at about 0.500008. The clamp comes
            // first so that no value falls outside the 16-bit range.
            SpvInstruction* clamped = context.GlslFClamp(floatType, reference, zero, one);
            SpvInstruction* maximum = ConstantFloat(context, 65535.0f);
            SpvInstruction* scaled = context.FMul(floatType, clamped, maximum);
            SpvInstruction* half = ConstantFloat(context, 0.5f);
            SpvInstruction* rounded = context.FAdd(floatType, scaled, half);
            SpvInstruction* units = context.GlslFloor(floatType, rounded);
            SpvInstruction* unit = ConstantFloat(context, DepthUnit16);
            reference = context.FMul(floatType, units, unit);
        }
    }

    SpvInstruction* dPdx = nullptr;
    SpvInstruction* dPdy = nullptr;
    if (hasDerivatives) {
        // All components of dPdx come before those of dPdy: for a 2D texture that is two sources
        // for x, then two for y. The number depends on dims, so an array texture has none for its
        // layer.
        dPdx = SourceVector(context, operation, cursor, AggregateType::FP32, dims);
        dPdy = SourceVector(context, operation, cursor, AggregateType::FP32, dims);
    }

    SpvInstruction* sampleIndex = nullptr;
    SpvInstruction* lod = nullptr;
    if (isMultisample) {
        // The sample index takes the place of the level of detail and is read for a multisample
        // texture whatever the flags say, because the fetch cannot do without it.
        sampleIndex = NextSource(context, operation, cursor, AggregateType::S32);
    } else if (hasLod) {
        // Follows the coordinates in type: a fetch names a whole level as an integer, while a
        // sample takes a float that may lie between two levels, such as 1.5.
        lod = NextSource(context, operation, cursor, coordinateType);
    }

    SpvInstruction* offset = nullptr;
    std::array<SpvInstruction*, 4> offsets{};
    if (hasOffset) {
        // A single offset wins if both flags are set, and the four are then neither read nor
        // passed on. The same order is used for the operands below, and the two have to agree.
        offset = OffsetVector(context, operation, cursor, dims);
    } else if (hasOffsets) {
        for (SpvInstruction*& each : offsets) {
            each = OffsetVector(context, operation, cursor, dims);
        }
    }

    SpvInstruction* bias = nullptr;
    if (hasBias) {
        bias = NextSource(context, operation, cursor, AggregateType::FP32);
    }

    // Implicit levels of detail exist only in fragment shaders; elsewhere the
    // level is the bias, or 0.
    if (!isGather && !isFetch && !hasLod && !hasDerivatives && !isMultisample &&
        context.Definitions.Stage != ShaderStage::Fragment) {
        // In a vertex shader a sample with a bias of 1.5 becomes an explicit level of 1.5, and one
        // without a bias becomes level 0. Clearing hasBias keeps the value from being passed a
        // second time as a Bias operand, which the explicit instructions do not accept.
        lod = hasBias ? bias : ConstantFloat(context, 0.0f);
        hasLod = true;
        hasBias = false;
    }

    SpvInstruction* component = nullptr;
    // A gather with a depth reference compares depth and has no component to choose, so its
    // sources contain none. For the others the number is the last source read, after the offsets.
    if (isGather && !isShadow) {
        const int32_t value = NextConstant(operation, cursor, "its gather component");
        if (value < 0 || value > 3) {
            Refuse(operation, "gather component " + std::to_string(value) + " is none of the four components.");
        }
        component = context.ConstantS32(value);
    }

    // From here on the operands are added from the lowest mask bit to the highest: Bias, Lod,
    // Grad, the offsets, Sample. A new kind of operand has to be put in at the place of its bit.
    ImageOperands operands;
    if (hasBias) {
        operands.Add(ImageOperandsMask::Bias, bias);
    }
    // A buffer texture has a single level, and its fetch takes no level operand.
    if (hasLod && !isMultisample && !isBuffer) {
        operands.Add(ImageOperandsMask::Lod, lod);
    }
    if (hasDerivatives) {
        operands.Add(ImageOperandsMask::Grad, dPdx, dPdy);
    }
    if (hasOffset) {
        operands.Add(ImageOperandsMask::ConstOffset, offset);
    } else if (hasOffsets) {
        // ConstOffsets takes a single operand, an array of four pairs, so the vectors read above
        // are wrapped in one constant. The pair type has a fixed size because the checks admit
        // four offsets only with two dimensions.
        SpvInstruction* pairType = VectorType(context, AggregateType::S32, 2);
        SpvInstruction* four = context.ConstantU32(4);
        SpvInstruction* arrayType = context.TypeArray(pairType, four);
        SpvInstruction* constant = context.ConstantComposite(arrayType, offsets);
        operands.Add(ImageOperandsMask::ConstOffsets, constant);
    }
    if (isMultisample) {
        operands.Add(ImageOperandsMask::Sample, sampleIndex);
    }

    // A depth comparison yields one number, but a gather with comparison yields four, one for each
    // texel of the footprint, and so keeps the vector type.
    const bool isScalarResult = isShadow && !isGather;
    SpvInstruction* resultType =
        isScalarResult ? FloatType(context) : VectorType(context, AggregateType::FP32, 4);

    if (isFetch) {
        // A fetch uses no sampler and takes the image itself, so the image is taken out of the
        // sampled image here. The other instructions need the sampled image whole.
        image = context.Image(declaration.ImageType, image);
    }

    SpvInstruction* result;
    // The order of the tests matters: gathers are settled before the shadow branches, so those
    // only see ordinary samples. Explicit forms are chosen by a level or derivatives, and hasLod
    // already includes the level filled in outside fragment shaders.
    if (isFetch) {
        result = context.ImageFetch(resultType, image, coordinates, operands.Mask(), operands.Operands());
    } else if (isGather && isShadow) {
        result = context.ImageDrefGather(resultType, image, coordinates, reference, operands.Mask(),
                                         operands.Operands());
    } else if (isGather) {
        result = context.ImageGather(resultType, image, coordinates, component, operands.Mask(), operands.Operands());
    } else if (isShadow && (hasLod || hasDerivatives)) {
        result = context.ImageSampleDrefExplicitLod(resultType, image, coordinates, reference, operands.Mask(),
                                                    operands.Operands());
    } else if (isShadow) {
        result = context.ImageSampleDrefImplicitLod(resultType, image, coordinates, reference, operands.Mask(),
                                                    operands.Operands());
    } else if (hasDerivatives || hasLod) {
        result = context.ImageSampleExplicitLod(resultType, image, coordinates, operands.Mask(), operands.Operands());
    } else {
        result = context.ImageSampleImplicitLod(resultType, image, coordinates, operands.Mask(), operands.Operands());
    }

    const AggregateType swizzledType = operation.GetVectorType(AggregateType::FP32);
    if (isScalarResult) {
        // A depth comparison gives one value; an operation that wants more
        // components gets it in each of them.
        if (swizzledType == AggregateType::FP32) {
            return OperationResult(AggregateType::FP32, result);
        }
        // The number of set bits in the component mask is the number of copies: mask 0b0111 gives
        // a vector of three equal values. The general swizzle cannot be used, as it expects a
        // result of four components.
        const int32_t count = std::popcount(static_cast<uint32_t>(operation.Index));
        std::array<SpvInstruction*, 4> copies{result, result, result, result};
        SpvInstruction* vectorType = context.GetType(swizzledType);
        SpvInstruction* widened = context.CompositeConstruct(
            vectorType, std::span<SpvInstruction* const>(copies.data(), static_cast<std::size_t>(count)));
        return OperationResult(swizzledType, widened);
    }
    SpvInstruction* swizzled = GetSwizzledResult(context, result, swizzledType, operation.Index);
    return OperationResult(swizzledType, swizzled);
}

OperationResult GenerateLod(CodeGenContext& context, AstOperation& node) {
    AstTextureOperation& operation = TextureOperationOf(node);
    // Only the dimension has to agree with the declaration. The query reads no layer, so an array
    // texture may be queried by an operation that does not carry the array bit.
    CheckShape(context, operation, SamplerType::Mask);
    // The level follows from how the coordinates change between neighbouring pixels, which the
    // other stages do not have.
    if (context.Definitions.Stage != ShaderStage::Fragment) {
        Refuse(operation, "the level of detail is known only to fragment shaders.");
    }
    if (IsDimension(operation.Type, SamplerType::TextureBuffer) ||
        HasFlag(DeclaredTextureType(context, operation), SamplerType::Multisample)) {
        Refuse(operation, "a buffer or multisample texture has no level of detail.");
    }
    // The query returns a pair: component 0 is the level that would be accessed, component 1 the
    // computed level before it is limited to the existing ones. Here Index is a component number
    // and not a mask as in a sample.
    if (operation.Index < 0 || operation.Index > 1) {
        Refuse(operation, "component " + std::to_string(operation.Index) +
                              " is outside the two-component level of detail.");
    }
    const SamplerDeclaration& declaration =
        CodeGenContext::Find(context.Samplers, operation.GetTextureSetAndBinding(), "the texture");
    int32_t cursor = 0;
    SpvInstruction* image = GenerateSampledImageLoad(context, operation, declaration, cursor);
    // The layer is left out even for an array texture, because the query instruction takes only
    // the coordinates within a layer. The count is thus 2 for a 2D array.
    const int32_t count = SamplerTypeExtensions::Dimensions(operation.Type);
    SpvInstruction* coordinates = SourceVector(context, operation, cursor, AggregateType::FP32, count);
    SpvInstruction* pairType = VectorType(context, AggregateType::FP32, 2);
    SpvInstruction* levels = context.ImageQueryLod(pairType, image, coordinates);
    SpvInstruction* floatType = FloatType(context);
    SpvInstruction* level = Extract(context, floatType, levels, operation.Index);
    return OperationResult(AggregateType::FP32, level);
}

OperationResult GenerateTextureQuerySamples(CodeGenContext& context, AstOperation& node) {
    AstTextureOperation& operation = TextureOperationOf(node);
    const SamplerType declared = DeclaredTextureType(context, operation);
    // The declared type decides here, not the operation's own. SPIR-V allows the sample query only
    // on 2D multisample images, whose arrays pass as well because the dimension test ignores the
    // array bit.
    if (!HasFlag(declared, SamplerType::Multisample) || !IsDimension(declared, SamplerType::Texture2D)) {
        Refuse(operation, "only a multisample 2D texture has a sample count, not " + TypeText(declared) + ".");
    }
    int32_t cursor = 0;
    SpvInstruction* image = QueriedImage(context, operation, cursor);
    SpvInstruction* intType = context.TypeS32();
    SpvInstruction* samples = context.ImageQuerySamples(intType, image);
    return OperationResult(AggregateType::S32, samples);
}

OperationResult GenerateTextureQuerySize(CodeGenContext& context, AstOperation& node) {
    AstTextureOperation& operation = TextureOperationOf(node);
    // The declared type: a query does not know the texture's exact type.
    const SamplerType declared = DeclaredTextureType(context, operation);
    const bool isBuffer = declared == SamplerType::TextureBuffer;
    const bool isMultisample = HasFlag(declared, SamplerType::Multisample);
    // A cube is addressed by three coordinates but has a size of two, width and height. With the
    // layer count added, a cube array has three components, as a 2D array does.
    int32_t count = IsDimension(declared, SamplerType::TextureCube) ? 2 : SamplerTypeExtensions::Dimensions(declared);
    if (HasFlag(declared, SamplerType::Array)) {
        ++count;
    }
    // Index 3 asks for the number of levels instead of a size. It cannot clash with a size
    // component, since a size has at most three of them, numbered 0 to 2.
    if (operation.Index == 3) {
        if (IsDimension(declared, SamplerType::TextureBuffer) || isMultisample) {
            Refuse(operation, "a buffer or multisample texture has no mipmap levels.");
        }
    } else if (operation.Index < 0 || operation.Index >= count) {
        Refuse(operation, "component " + std::to_string(operation.Index) + " is outside the size of a " +
                              TypeText(declared) + " texture.");
    }

    int32_t cursor = 0;
    SpvInstruction* image = QueriedImage(context, operation, cursor);
    SpvInstruction* intType = context.TypeS32();
    // This returns before the level source is read, as the level count belongs to the whole
    // texture and not to one level.
    if (operation.Index == 3) {
        SpvInstruction* levels = context.ImageQueryLevels(intType, image);
        return OperationResult(AggregateType::S32, levels);
    }
    SpvInstruction* sizeType = count == 1 ? intType : VectorType(context, AggregateType::S32, count);
    SpvInstruction* size;
    // Buffer and multisample textures have no levels, so their query takes none and a level among
    // the sources stays unread. The other textures need one, as each level has its own size.
    if (isMultisample || isBuffer) {
        size = context.ImageQuerySize(sizeType, image);
    } else {
        SpvInstruction* lod = NextSource(context, operation, cursor, AggregateType::S32);
        size = context.ImageQuerySizeLod(sizeType, image, lod);
    }
    // A size of one component is already a scalar, and extracting from it would be invalid. The
    // check above has made sure that Index is 0 in that case.
    if (count == 1) {
        return OperationResult(AggregateType::S32, size);
    }
    SpvInstruction* component = Extract(context, intType, size, operation.Index);
    return OperationResult(AggregateType::S32, component);
}

// ---- Storage images ----------------------------------------------------------------

OperationResult GenerateImageLoad(CodeGenContext& context, AstOperation& node) {
    AstTextureOperation& operation = TextureOperationOf(node);
    RefuseMultisample(operation);
    int32_t cursor = 0;
    // The access comes before the coordinates because it may consume the image's array index from
    // the front of the sources.
    const ImageAccess access = BeginImageAccess(context, operation, cursor);
    SpvInstruction* image = LoadImage(context, access);
    SpvInstruction* coordinates = ImageCoordinates(context, operation, cursor);
    // The read is generated with four components whatever the format holds, and the mask in Index
    // then picks the wanted ones. The component type is that of the format, so an integer image
    // gives integers and no conversion to float takes place.
    SpvInstruction* texelType = VectorType(context, access.ComponentType, 4);
    SpvInstruction* texel = context.ImageRead(texelType, image, coordinates, ImageOperandsMask::MaskNone, {});
    const AggregateType swizzledType = operation.GetVectorType(access.ComponentType);
    SpvInstruction* swizzled = GetSwizzledResult(context, texel, swizzledType, operation.Index);
    return OperationResult(swizzledType, swizzled);
}

OperationResult GenerateImageStore(CodeGenContext& context, AstOperation& node) {
    AstTextureOperation& operation = TextureOperationOf(node);
    RefuseMultisample(operation);
    int32_t cursor = 0;
    const ImageAccess access = BeginImageAccess(context, operation, cursor);
    SpvInstruction* image = LoadImage(context, access);
    SpvInstruction* coordinates = ImageCoordinates(context, operation, cursor);
    // The components that the sources leave out are 0.
    std::array<SpvInstruction*, 4> components{};
    for (SpvInstruction*& each : components) {
        // A store with one value left in its sources writes that value, 0, 0, 0. The values start
        // after the index and the coordinates, so a missing coordinate would shift a value into
        // its place. The zeros have the texel's type, as all four parts must agree.
        each = cursor < operation.SourcesCount() ? NextSource(context, operation, cursor, access.ComponentType)
                                                 : ZeroOf(context, access.ComponentType);
    }
    SpvInstruction* texelType = VectorType(context, access.ComponentType, 4);
    SpvInstruction* texel = context.CompositeConstruct(texelType, components);
    context.ImageWrite(image, coordinates, texel, ImageOperandsMask::MaskNone, {});
    return OperationResult::Invalid();
}

OperationResult GenerateImageAtomic(CodeGenContext& context, AstOperation& node) {
    AstTextureOperation& operation = TextureOperationOf(node);
    const TextureDefinition& definition =
        TextureDefinitionOf(context, operation, operation.GetTextureSetAndBinding(), /*isImage=*/true);
    // The declared format is tested, because SPIR-V atomics on a texel need a single 32-bit
    // integer component. Signed or unsigned is decided after that by the operation's format, which
    // the image access compares with the declaration.
    if (definition.Format != TextureFormat::R32Uint && definition.Format != TextureFormat::R32Sint) {
        Refuse(operation, "atomics need an image of format \"R32Uint\" or \"R32Sint\", not \"" +
                              EnumText::Of(definition.Format) + "\".");
    }
    const AggregateType componentType = TextureFormatExtensions::GetComponentType(operation.Format);
    SpvInstruction* elementType = context.GetType(componentType);
    // A pointer to a single texel has the storage class Image, unlike the pointer to the image
    // variable from which it is made.
    SpvInstruction* texelPointerType = context.TypePointer(StorageClass::Image, elementType);

    int32_t cursor = 0;
    const ImageAccess access = BeginImageAccess(context, operation, cursor);
    SpvInstruction* coordinates = ImageCoordinates(context, operation, cursor);
    // The node is remembered before the cursor moves past it, because the increment and decrement
    // below need to know whether the limit is a constant. The generated value no longer shows
    // that.
    StructuredIr::IAstNode* valueNode = cursor < operation.SourcesCount() ? operation.GetSource(cursor) : nullptr;
    SpvInstruction* value = NextSource(context, operation, cursor, componentType);
    SpvInstruction* sample = context.ConstantU32(0);
    // Takes the pointer to the image variable and not a loaded image, since the atomic has to act
    // on the texel in memory. The sample operand must be 0 for an image with one sample per texel.
    SpvInstruction* pointer = context.ImageTexelPointer(texelPointerType, access.Pointer, coordinates, sample);
    SpvInstruction* scope = context.ConstantU32(AtomicScopeDevice);
    SpvInstruction* semantics = context.ConstantU32(AtomicSemanticsNone);

    const bool isSigned = componentType == AggregateType::S32;
    SpvInstruction* result;
    // The operation is a value within AtomicMask and not a set of separate flags, so the other
    // flags are masked off before comparing. A value that matches no case is generated as an
    // addition.
    switch (operation.Flags & TextureFlags::AtomicMask) {
    case TextureFlags::Minimum:
        // Only minimum and maximum depend on the sign: between -1 and 1 the signed minimum is -1,
        // while the unsigned one is 1, as -1 stands for 0xFFFFFFFF. The other operations give the
        // same bits either way.
        result = isSigned ? context.AtomicSMin(elementType, pointer, scope, semantics, value)
                          : context.AtomicUMin(elementType, pointer, scope, semantics, value);
        break;
    case TextureFlags::Maximum:
        result = isSigned ? context.AtomicSMax(elementType, pointer, scope, semantics, value)
                          : context.AtomicUMax(elementType, pointer, scope, semantics, value);
        break;
    case TextureFlags::Increment:
    case TextureFlags::Decrement: {
        const bool isIncrement = (operation.Flags & TextureFlags::AtomicMask) == TextureFlags::Increment;
        // Helper invocations of a fragment shader have atomics without
        // effect, whose swaps never hold, so they would never leave the loop:
        // there the limit is not kept.
        if (IsAllOnes(valueNode) || context.Definitions.Stage == ShaderStage::Fragment) {
            // These instructions take no value operand, so the limit that was read is not passed
            // on. With a limit of all ones the natural wrap of 32 bits gives the same result as
            // the loop.
            result = isIncrement ? context.AtomicIIncrement(elementType, pointer, scope, semantics)
                                 : context.AtomicIDecrement(elementType, pointer, scope, semantics);
        } else {
            result = WrappingAtomic(context, componentType, pointer, value, isIncrement);
        }
        break;
    }
    case TextureFlags::BitwiseAnd:
        result = context.AtomicAnd(elementType, pointer, scope, semantics, value);
        break;
    case TextureFlags::BitwiseOr:
        result = context.AtomicOr(elementType, pointer, scope, semantics, value);
        break;
    case TextureFlags::BitwiseXor:
        result = context.AtomicXor(elementType, pointer, scope, semantics, value);
        break;
    case TextureFlags::Swap:
        result = context.AtomicExchange(elementType, pointer, scope, semantics, value);
        break;
    case TextureFlags::CAS: {
        // The first value is the comparator, the second the new value.
        SpvInstruction* newValue = NextSource(context, operation, cursor, componentType);
        // The value read first is the comparator, so it goes last here, after the new value. If
        // the texel holds 3, a comparator of 3 and a new value of 9 write 9 and return 3; with any
        // other comparator the texel stays 3.
        result = context.AtomicCompareExchange(elementType, pointer, scope, semantics, semantics, newValue, value);
        break;
    }
    default:
        result = context.AtomicIAdd(elementType, pointer, scope, semantics, value);
        break;
    }
    // Each branch leaves the texel's value from before the operation in result, also the loop for
    // the wrapping forms, so the caller need not tell them apart.
    return OperationResult(componentType, result);
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Instructions
