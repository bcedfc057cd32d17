/*
 * Writes everything a GLSL source needs ahead of its function bodies: version and extension lines,
 * resource blocks, stage layouts, inputs and outputs, and the helper functions the program asks
 * for. Declare drives the file-local functions in a fixed order, and each of them appends its
 * lines to the context's text. Names and array forms chosen here must match what the expression
 * generators print later. DeclareLocals is separate and works on one function at a time, while
 * GetVarTypeName supplies type names to nearly all of these steps.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/Declarations.h"

#include <algorithm>

#include "Tarnvale.Common/EmbeddedResources.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/InstGen.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"
#include "Tarnvale.Graphics.Shader/SamplerType.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstBlockVisitor.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Tarnvale.Graphics.Shader/Translation/AttributeUsage.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Glsl {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using StructuredIr::IoDefinition;
using Translation::TransformFeedbackOutput;

namespace {

// These paths are lookup keys into the embedded resources, not files opened at run time; a path
// with no resource behind it makes AppendHelperFunction throw.
constexpr std::string_view HelperMultiplyHighS32 =
    "Tarnvale.Graphics.Shader/CodeGen/Glsl/HelperFunctions/MultiplyHighS32.glsl";
constexpr std::string_view HelperMultiplyHighU32 =
    "Tarnvale.Graphics.Shader/CodeGen/Glsl/HelperFunctions/MultiplyHighU32.glsl";
constexpr std::string_view HelperSwizzleAdd = "Tarnvale.Graphics.Shader/CodeGen/Glsl/HelperFunctions/SwizzleAdd.glsl";
constexpr std::string_view HelperMinMaxF32 = "Tarnvale.Graphics.Shader/CodeGen/Glsl/HelperFunctions/MinMaxF32.glsl";
constexpr std::string_view HelperMinMaxF64 = "Tarnvale.Graphics.Shader/CodeGen/Glsl/HelperFunctions/MinMaxF64.glsl";

std::string ToString(int32_t value) { return std::to_string(value); }

// Length 4 gives "[4]", 0 gives the unsized "[]", and 1 gives nothing, because a single resource
// is declared and used without an index.
std::string ArraySuffix(int32_t arrayLength) {
    if (arrayLength > 1) {
        return "[" + NumberFormatter::FormatInt(arrayLength) + "]";
    }
    if (arrayLength == 0) {
        return "[]";
    }
    return {};
}

// The search goes on behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty, since an empty one matches at each position and
// the loop would not end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t position = 0;
    while ((position = text.find(from, position)) != std::string::npos) {
        text.replace(position, from.size(), to);
        position += to.size();
    }
}

// Both a missing table and an index outside it raise the index exception, so callers can pass a
// computed index unchecked.
const TransformFeedbackOutput& TfOutput(const Translation::ShaderDefinitions& definitions, int32_t index) {
    if (!definitions.TransformFeedbackOutputs || index < 0 ||
        static_cast<std::size_t>(index) >= definitions.TransformFeedbackOutputs->size()) {
        Common::ThrowIndexOutOfRange();
    }
    return (*definitions.TransformFeedbackOutputs)[static_cast<std::size_t>(index)];
}

// The letter becomes part of a variable name, as in "out_attr1_z" for component 2 of location 1.
char ComponentLetter(int32_t component) {
    if (component < 0 || component > 3) {
        Common::ThrowIndexOutOfRange();
    }
    return "xyzw"[component];
}

// A count of 1 is a plain float, and so is a count outside 2 to 4.
std::string VectorTypeOfCount(int32_t count) {
    switch (count) {
    case 2: return "vec2";
    case 3: return "vec3";
    case 4: return "vec4";
    default: return "float";
    }
}

// Serves constant buffers ("uniform") and storage buffers ("buffer") alike. The block itself is
// named with a leading "_" and the instance without it, so a buffer "data" is declared as block
// "_data" and its fields are reached as "data.field".
void DeclareBuffers(CodeGenContext& context,
                    const StructuredIr::ShaderProperties::Table<int32_t, StructuredIr::BufferDefinition>& buffers,
                    std::string_view keyword) {
    for (const auto& [binding, buffer] : buffers) {
        static_cast<void>(binding);
        std::string layout = buffer.Layout != 0 ? "std430" : "std140";
        // Descriptor sets exist only in Vulkan GLSL; the OpenGL form has the binding alone.
        std::string set = context.TargetApi == TargetApi::Vulkan ? "set = " + ToString(buffer.Set) + ", " : "";
        context.AppendLine("layout (" + set + "binding = " + ToString(buffer.Binding) + ", " + layout + ") " +
                           std::string(keyword) + " _" + buffer.Name);
        context.EnterScope();
        if (buffer.Type != nullptr) {
            for (const StructuredIr::StructureField& field : buffer.Type->Fields) {
                if (!HasFlag(field.Type, AggregateType::Array)) {
                    context.AppendLine(Declarations::GetVarTypeName(context, field.Type) + " " + field.Name + ";");
                } else {
                    // The array bit is stripped first because GetVarTypeName throws on it; the
                    // length goes behind the field name instead.
                    std::string typeName = Declarations::GetVarTypeName(context, field.Type & ~AggregateType::Array);
                    // A length of 0 or less leaves the array unsized, so its length comes from the
                    // bound buffer. GLSL allows this only for the last member of a storage block.
                    std::string size = field.ArrayLength > 0 ? "[" + ToString(field.ArrayLength) + "];" : "[];";
                    context.AppendLine(typeName + " " + field.Name + size);
                }
            }
        }
        context.LeaveScope(" " + buffer.Name + ";");
        context.AppendLine();
    }
}

// Local and shared memories become global variables that differ only in the "shared" keyword. An
// array of 16 U32 elements named "mem" is printed as "shared uint mem[16];" when it is shared.
void DeclareMemories(CodeGenContext& context,
                     const StructuredIr::ShaderProperties::Table<int32_t, StructuredIr::MemoryDefinition>& memories,
                     bool isShared) {
    std::string prefix = isShared ? "shared " : "";
    for (const auto& [id, memory] : memories) {
        static_cast<void>(id);
        std::string typeName = Declarations::GetVarTypeName(context, memory.Type & ~AggregateType::Array);
        std::string suffix = ";";
        if (HasFlag(memory.Type, AggregateType::Array)) {
            suffix = memory.ArrayLength > 0 ? "[" + ToString(memory.ArrayLength) + "];" : "[];";
        }
        context.AppendLine(prefix + typeName + " " + memory.Name + suffix);
    }
}

void DeclareSamplers(CodeGenContext& context) {
    for (const auto& [key, definition] : context.Properties.Textures()) {
        static_cast<void>(key);
        std::string set = context.TargetApi == TargetApi::Vulkan ? ", set = " + ToString(definition.Set) : "";
        // A separate texture is declared with a texture type and holds no sampler state; the other
        // form is a combined sampler.
        std::string typeName = definition.Separate ? SamplerTypeExtensions::GlslTextureTypeName(definition.Type)
                                                   : SamplerTypeExtensions::GlslSamplerTypeName(definition.Type);
        context.AppendLine("layout (binding = " + ToString(definition.Binding) + set + ") uniform " + typeName + " " +
                           definition.Name + ArraySuffix(definition.ArrayLength) + ";");
    }
}

// An increment or decrement that wraps within 0 to a limit (an increment of
// the limit or more gives 0, a decrement of 0 or of more than the limit gives
// the limit, compared unsigned) is no single image atomic: a compare-and-swap
// loop retries until no other invocation wrote the texel in between, and ends
// for the whole subgroup at once (some drivers give an invocation that left a
// loop early the values a later iteration computed for the others). Returns
// the texel's old value. Made for each integer image the shader may write.
bool HasWrappingAtomic(const CodeGenContext& context, const TextureDefinition& definition) {
    // The same test decides whether Declare enables the vote extension and whether the function is
    // written, so the two cannot disagree. Only 32-bit single-channel integer formats pass, the
    // ones GLSL image atomics accept.
    return (definition.Format == TextureFormat::R32Uint || definition.Format == TextureFormat::R32Sint) &&
           HasFlag(definition.Flags, TextureUsageFlags::ImageStore) &&
           context.Definitions.Stage != ShaderStage::Fragment;
}

// Writes one function per qualifying image, since the image is named directly in its body. It has
// to follow the declaration of that image, which is why DeclareImages calls it straight after.
void DeclareWrappingAtomic(CodeGenContext& context, const TextureDefinition& definition) {
    if (!HasWrappingAtomic(context, definition)) {
        return;
    }
    const AggregateType componentType = TextureFormatExtensions::GetComponentType(definition.Format);
    // An array layer takes one more coordinate: two dimensions plus a layer give 3 and so "ivec3",
    // while one dimension without a layer gives a plain "int".
    int32_t coordsCount = SamplerTypeExtensions::Dimensions(definition.Type);
    if (HasFlag(definition.Type, SamplerType::Array)) {
        ++coordsCount;
    }
    const std::string coordsType = coordsCount == 1 ? "int" : "ivec" + ToString(coordsCount);
    const std::string type = componentType == AggregateType::S32 ? "int" : "uint";
    // An arrayed image needs the element passed in, so the function gains a leading index
    // parameter. Callers must supply it under the same condition.
    const bool indexed = definition.ArrayLength != 1;
    const std::string image = definition.Name + (indexed ? "[index]" : "");
    context.AppendLine();
    context.AppendLine(type + " " + InstGenMemory::WrappingAtomicName(definition.Name) + "(" +
                       (indexed ? "int index, " : "") + coordsType + " coords, " + type +
                       " limit, bool isIncrement)");
    context.EnterScope();
    // An invocation that has finished stays in the loop but skips the body, which keeps its old
    // value from being overwritten while others still retry.
    context.AppendLine("bool done = false;");
    context.AppendLine(type + " old = " + type + "(0);");
    context.AppendLine("while (true)");
    context.EnterScope();
    context.AppendLine("if (!done)");
    context.EnterScope();
    // An atomic OR with 0 leaves the texel unchanged and returns its present value, so the read is
    // itself atomic.
    context.AppendLine(type + " current = imageAtomicOr(" + image + ", coords, " + type + "(0));");
    context.AppendLine("uint value = uint(current);");
    context.AppendLine("uint bound = uint(limit);");
    // With a limit of 5, an increment turns 4 into 5 and 5 into 0; a decrement turns 3 into 2, and
    // both 0 and 7 into 5. Working in uint gives signed images the same unsigned comparison, so -1
    // counts as a value above the limit.
    context.AppendLine("uint next = isIncrement ? (value >= bound ? 0u : value + 1u) : "
                       "(value == 0u || value > bound ? bound : value - 1u);");
    context.AppendLine("old = current;");
    // The swap returns what the texel held. Only if that equals the value read before was next
    // stored; otherwise another invocation came in between and the round is repeated.
    context.AppendLine("done = imageAtomicCompSwap(" + image + ", coords, current, " + type + "(next)) == current;");
    context.LeaveScope();
    // Each form of the vote belongs to an extension that Declare enables: the KHR one for Vulkan
    // when such an image exists, the ARB one for all shaders.
    context.AppendLine(context.TargetApi == TargetApi::Vulkan ? "if (subgroupAll(done))" : "if (allInvocationsARB(done))");
    context.EnterScope();
    context.AppendLine("break;");
    context.LeaveScope();
    context.LeaveScope();
    context.AppendLine("return old;");
    context.LeaveScope();
    context.AppendLine();
}

// Searches one statement or expression tree, going through an assignment to its source. Other
// nodes that are not operations cannot hold an image access and end the search.
bool ReadsImage(const StructuredIr::IAstNode* node, SetBindingPair image) {
    if (const auto* assignment = StructuredIr::AstCast<StructuredIr::AstAssignment>(node); assignment != nullptr) {
        return ReadsImage(assignment->Source(), image);
    }
    const auto* operation = StructuredIr::AstCast<StructuredIr::AstOperation>(node);
    if (operation == nullptr) {
        return false;
    }
    if (const auto* texOp = StructuredIr::AstCast<StructuredIr::AstTextureOperation>(node); texOp != nullptr) {
        // The mask removes modifier bits from the instruction, so that a load or atomic is
        // recognised whatever bits are set beside it. A store is not counted as a read.
        const Instruction code = texOp->Inst & Instruction::Mask;
        const SetBindingPair key = texOp->GetTextureSetAndBinding();
        if ((code == Instruction::ImageLoad || code == Instruction::ImageAtomic) && key.SetIndex == image.SetIndex &&
            key.Binding == image.Binding) {
            return true;
        }
    }
    // An image operation on another image, or a store, may still have a read of this one among its
    // operands, so the sources are searched in each case.
    for (int32_t i = 0; i < operation->SourcesCount(); ++i) {
        if (ReadsImage(operation->GetSource(i), image)) {
            return true;
        }
    }
    return false;
}

// Whether any function of the shader loads the image or makes an atomic on it.
bool ReadsImage(const StructuredIr::StructuredProgramInfo& info, SetBindingPair image) {
    for (const StructuredIr::StructuredFunction* function : info.Functions) {
        // The visitor hands out the nodes of the function's blocks, and the overload for a single
        // node then searches inside each.
        StructuredIr::AstBlockVisitor visitor(function->MainBlock);
        for (const StructuredIr::IAstNode* node : visitor.Visit()) {
            if (ReadsImage(node, image)) {
                return true;
            }
        }
    }
    return false;
}

// Prints the qualifiers in the order layout, memory qualifiers, type and name. The set and format
// parts are empty strings where they do not apply, which keeps a single line template for all
// cases.
void DeclareImages(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info) {
    for (const auto& [key, definition] : context.Properties.Images()) {
        std::string set = context.TargetApi == TargetApi::Vulkan ? ", set = " + ToString(definition.Set) : "";
        std::string_view formatName = TextureFormatExtensions::ToGlslFormat(definition.Format);
        std::string format = formatName.empty() ? "" : ", " + std::string(formatName);
        std::string typeName = SamplerTypeExtensions::GetGlslImageTypeName(
            definition.Type, TextureFormatExtensions::GetComponentType(definition.Format));
        std::string coherent = HasFlag(definition.Flags, TextureUsageFlags::ImageCoherent) ? "coherent " : "";
        // An image without a format can be read only through an extension
        // that not every driver has (llvmpipe lacks it); one that is only
        // written needs none when it says so.
        if (formatName.empty() && !ReadsImage(info, key)) {
            coherent += "writeonly ";
        }
        context.AppendLine("layout (binding = " + ToString(definition.Binding) + set + format + ") uniform " +
                           coherent + typeName + " " + definition.Name + ArraySuffix(definition.ArrayLength) + ";");
        // Depends on the image's name being declared by the line above.
        DeclareWrappingAtomic(context, definition);
    }
}

// Gives a qualifier with its trailing blank, or an empty string, so that it can be put straight in
// front of "in". Stages other than fragment, and shaders without interpolation data, get the empty
// string; a location outside the table throws.
std::string InterpolationQualifier(const CodeGenContext& context, int32_t location) {
    if (context.Definitions.Stage != ShaderStage::Fragment || !context.Definitions.ImapTypes) {
        return {};
    }
    if (location < 0 || static_cast<std::size_t>(location) >= context.Definitions.ImapTypes->size()) {
        Common::ThrowIndexOutOfRange();
    }
    // One qualifier covers the whole location, so the first component in use decides for all four.
    // Perspective interpolation is the GLSL default and needs no word.
    switch ((*context.Definitions.ImapTypes)[static_cast<std::size_t>(location)].GetFirstUsedType()) {
    case Translation::PixelImap::Constant: return "flat ";
    case Translation::PixelImap::ScreenLinear: return "noperspective ";
    default: return {};
    }
}

// Names follow "in_attr" and the location, with a component letter where the components are
// declared one by one. The component argument matters only with transform feedback.
void DeclareInputAttribute(CodeGenContext& context, int32_t location, int32_t component) {
    const Translation::ShaderDefinitions& definitions = context.Definitions;
    std::string arr = Declarations::IsArrayAttributeGlsl(definitions.Stage, false) ? "[]" : "";
    std::string interp = InterpolationQualifier(context, location);
    std::string name = "in_attr" + ToString(location);
    // With transform feedback the stage before writes its outputs split into components or
    // shortened vectors, so the fragment inputs are split by the same component counts to keep the
    // two interfaces matching.
    if (definitions.TransformFeedbackEnabled && definitions.Stage == ShaderStage::Fragment) {
        if (definitions.HasTransformFeedbackOutputs(false) &&
            definitions.GetTransformFeedbackOutputComponents(location, component) == 1) {
            context.AppendLine("layout (location = " + ToString(location) + ", component = " + ToString(component) +
                               ") " + interp + "in float " + name + "_" + ComponentLetter(component) + arr + ";");
        } else {
            int32_t count = definitions.GetTransformFeedbackOutputComponents(location, 0);
            context.AppendLine("layout (location = " + ToString(location) + ") in " + VectorTypeOfCount(count) + " " +
                               name + ";");
        }
        return;
    }
    // PassthroughAttributes holds one bit per location: location 3 tests bit 3, value 8. The mask
    // of 31 keeps the shift within the width of the type. The qualifier also needs host support,
    // as the extension behind it is enabled only then.
    std::string pass = (context.AttributeUsage.PassthroughAttributes & (1u << (static_cast<uint32_t>(location) & 31))) != 0 &&
                               context.HostCapabilities.SupportsGeometryShaderPassthrough
                           ? "passthrough, "
                           : "";
    std::string typeName =
        Declarations::GetVarTypeName(context, definitions.GetUserDefinedType(location, false), false);
    context.AppendLine("layout (" + pass + "location = " + ToString(location) + ") " + interp + "in " + typeName +
                       " " + name + arr + ";");
}

// The counterpart of the input form. Capture layouts are written only for the last stage before
// the fragment shader; other stages get a plain declaration.
void DeclareOutputAttribute(CodeGenContext& context, int32_t location, int32_t component) {
    const Translation::ShaderDefinitions& definitions = context.Definitions;
    std::string arr = Declarations::IsArrayAttributeGlsl(definitions.Stage, true) ? "[]" : "";
    std::string name = "out_attr" + ToString(location);
    if (definitions.TransformFeedbackEnabled && definitions.StageBeforeFragment) {
        // Builds the capture part of a layout from one entry of the feedback table. An entry that
        // is not valid gives no text, so the output is declared but not captured.
        auto xfb = [&](int32_t index) -> std::string {
            const TransformFeedbackOutput& output = TfOutput(definitions, index);
            if (!output.Valid) {
                return {};
            }
            return ", xfb_buffer = " + ToString(output.Buffer) + ", xfb_offset = " + ToString(output.Offset) +
                   ", xfb_stride = " + ToString(output.Stride);
        };
        // A component count of 1 gives the component its own float variable. Location 1, component
        // 2 reads entry 32 + 4 + 2 = 38 and is named "out_attr1_z".
        if (definitions.HasTransformFeedbackOutputs(true) &&
            definitions.GetTransformFeedbackOutputComponents(location, component) == 1) {
            context.AppendLine("layout (location = " + ToString(location) + ", component = " + ToString(component) +
                               xfb(32 + 4 * location + component) + ") out float " + name + "_" +
                               ComponentLetter(component) + arr + ";");
        } else {
            // A vector carries a single offset, taken from the entry of its first component; the
            // components behind it are captured directly after it.
            int32_t count = definitions.GetTransformFeedbackOutputComponents(location, 0);
            context.AppendLine("layout (location = " + ToString(location) + xfb(32 + 4 * location) + ") out " +
                               VectorTypeOfCount(count) + " " + name + arr + ";");
        }
        return;
    }
    // Only fragment outputs have a type of their own, as a colour target may hold integers; the
    // outputs of other stages are full float vectors.
    std::string typeName = definitions.Stage == ShaderStage::Fragment
                               ? Declarations::GetVarTypeName(context, definitions.GetFragmentOutputColorType(location),
                                                              false)
                               : "vec4";
    // GetVarTypeName leaves out "precise" under reduced precision, and "invariant" on this one
    // output keeps its value the same across programs that compute it alike. A vertex output is
    // not an array, so the missing suffix changes nothing.
    if (context.HostCapabilities.ReducedPrecision && definitions.Stage == ShaderStage::Vertex && location == 0) {
        context.AppendLine("layout (location = 0) invariant out " + typeName + " out_attr0;");
    } else {
        context.AppendLine("layout (location = " + ToString(location) + ") out " + typeName + " " + name + arr + ";");
    }
}

// The sort is stable, so components that share a location stay in the order the program lists
// them. The list is taken by value and the caller's own stays as it was.
std::vector<IoDefinition> SortedByLocation(std::vector<IoDefinition> definitions) {
    std::stable_sort(definitions.begin(), definitions.end(),
                     [](const IoDefinition& a, const IoDefinition& b) { return a.Location < b.Location; });
    return definitions;
}

void DeclareInputAttributes(CodeGenContext& context, const std::vector<IoDefinition>& inputs) {
    // Indexed access needs one array over all locations, because separate variables cannot be
    // chosen by a run-time index. The array takes locations 0 to 15, and the single declarations
    // are left out since they would overlap it.
    if (context.Definitions.InputsIndexed) {
        std::string suffix = context.Definitions.Stage == ShaderStage::Geometry ? "[]" : "";
        context.AppendLine("layout (location = 0) in vec4 in_attr" + suffix + "[16];");
        context.AppendLine();
        return;
    }
    std::vector<IoDefinition> sorted = SortedByLocation(inputs);
    for (const IoDefinition& input : sorted) {
        DeclareInputAttribute(context, input.Location, input.Component);
    }
    if (!sorted.empty()) {
        context.AppendLine();
    }
}

void DeclareOutputAttributes(CodeGenContext& context, const std::vector<IoDefinition>& outputs) {
    // As with the inputs, a single array replaces all separate outputs.
    if (context.Definitions.OutputsIndexed) {
        context.AppendLine("layout (location = 0) out vec4 out_attr[16];");
        context.AppendLine();
        return;
    }
    std::vector<IoDefinition> sorted = SortedByLocation(outputs);
    std::size_t first = 0;
    // Dual-source blending feeds two colours to one target, so both share a location and differ in
    // the index. With a first location of 0 they are "out_attr0" and "out_attr1". Both are
    // declared even when the shader lists fewer outputs, with location 0 for an empty list.
    if (context.Definitions.Stage == ShaderStage::Fragment && context.Definitions.GraphicsState.DualSourceBlendEnable) {
        int32_t location = sorted.empty() ? 0 : sorted[0].Location;
        context.AppendLine("layout (location = " + ToString(location) + ", index = 0) out vec4 out_attr" +
                           ToString(location) + ";");
        context.AppendLine("layout (location = " + ToString(location) + ", index = 1) out vec4 out_attr" +
                           ToString(location + 1) + ";");
        // The first two entries are covered by the pair above; declaring them again would define
        // their names twice. The minimum keeps the start within a shorter list.
        first = std::min<std::size_t>(2, sorted.size());
    }
    for (std::size_t i = first; i < sorted.size(); ++i) {
        DeclareOutputAttribute(context, sorted[i].Location, sorted[i].Component);
    }
    if (first < sorted.size()) {
        context.AppendLine();
    }
}

// Only inputs are sorted; outputs keep the order in which the program lists them. The list is
// taken by value because it is sorted in place.
void DeclarePerPatch(CodeGenContext& context, std::vector<IoDefinition> definitions, bool isOutput) {
    if (!isOutput) {
        definitions = SortedByLocation(std::move(definitions));
    }
    for (const IoDefinition& definition : definitions) {
        // The layout uses the mapped location while the name keeps the program's own number, so
        // the two may differ in one line.
        int32_t location = Translation::AttributeUsage::GetPerPatchAttributeLocation(definition.Location);
        context.AppendLine("layout (location = " + ToString(location) + ") patch " + (isOutput ? "out" : "in") +
                           " vec4 patch_attr_" + ToString(definition.Location) + ";");
    }
    if (!definitions.empty()) {
        context.AppendLine();
    }
}

// Keeps the program's order. An empty result makes the declaring functions print nothing, unless
// indexing or dual-source blending calls for fixed declarations.
std::vector<IoDefinition> Select(const StructuredIr::StructuredProgramInfo& info, StorageKind kind,
                                 IoVariable variable) {
    std::vector<IoDefinition> selected;
    for (const IoDefinition& definition : info.IoDefinitions) {
        if (definition.StorageKind == kind && definition.IoVariable == variable) {
            selected.push_back(definition);
        }
    }
    return selected;
}

// Vertex and fragment shaders reach the default case and get no layout here; the fragment layouts
// are written later, after the attributes.
void DeclareStageLayout(CodeGenContext& context) {
    const Translation::ShaderDefinitions& definitions = context.Definitions;
    const GpuGraphicsState& state = definitions.GraphicsState;
    switch (definitions.Stage) {
    case ShaderStage::Compute:
        context.AppendLine("layout (local_size_x = " + NumberFormatter::FormatInt(definitions.ComputeLocalSizeX) +
                           ", local_size_y = " + NumberFormatter::FormatInt(definitions.ComputeLocalSizeY) +
                           ", local_size_z = " + NumberFormatter::FormatInt(definitions.ComputeLocalSizeZ) + ") in;");
        context.AppendLine();
        break;
    case ShaderStage::TessellationControl:
        // The same field is the output vertex count for tessellation control and the invocation
        // count for geometry, since in both it is how often the shader runs per primitive.
        context.AppendLine("layout (vertices = " + ToString(definitions.ThreadsPerInputPrimitive) + ") out;");
        context.AppendLine();
        break;
    case ShaderStage::TessellationEvaluation: {
        const bool vulkan = context.TargetApi == TargetApi::Vulkan;
        // The winding is reversed for Vulkan: a clockwise state is printed as "cw" for OpenGL and
        // as "ccw" for Vulkan.
        const bool clockwise = state.TessellationClockwise != vulkan;
        context.AppendLine("layout (" + std::string(TessPatchTypeExtensions::Glsl(state.TessellationPatchType)) +
                           ", " + std::string(TessSpacingExtensions::Glsl(state.TessellationSpacing)) + ", " +
                           (clockwise ? "cw" : "ccw") + ") in;");
        context.AppendLine();
        break;
    }
    case ShaderStage::Geometry: {
        std::string topology(InputTopologyExtensions::GlslString(state.Topology));
        context.AppendLine("layout (invocations = " + ToString(definitions.ThreadsPerInputPrimitive) + ", " +
                           topology + ") in;");
        // A passthrough shader forwards its primitive unchanged and so has no output topology or
        // vertex limit to state. The condition is the one under which Declare enables the
        // extension that this layout needs.
        if (definitions.GpPassthrough && context.HostCapabilities.SupportsGeometryShaderPassthrough) {
            context.AppendLine("layout (passthrough) in gl_PerVertex");
            context.EnterScope();
            context.AppendLine("vec4 gl_Position;");
            context.AppendLine("float gl_PointSize;");
            context.AppendLine("float gl_ClipDistance[];");
            context.LeaveScope(";");
        } else {
            context.AppendLine("layout (" + std::string(OutputTopologyExtensions::GlslString(definitions.OutputTopology)) +
                               ", max_vertices = " + ToString(definitions.MaxOutputVertices) + ") out;");
        }
        context.AppendLine();
        break;
    }
    default:
        break;
    }
}

} // namespace

// The order of the steps is fixed by GLSL: the version comes first, extensions precede all other
// declarations, and a name must be declared before a function uses it, which is why the helper
// functions come last.
void Declarations::Declare(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info) {
    const Translation::ShaderDefinitions& definitions = context.Definitions;
    const Translation::HostCapabilities& host = context.HostCapabilities;

    context.AppendLine(context.TargetApi == TargetApi::Vulkan ? "#version 460 core" : "#version 450 core");
    context.AppendLine("#extension GL_ARB_gpu_shader_int64 : enable");
    // This choice must agree with AppendHelperFunction, which puts either the ARB or the KHR names
    // of the subgroup built-ins into the helper sources.
    if (host.SupportsShaderBallot) {
        context.AppendLine("#extension GL_ARB_shader_ballot : enable");
    } else {
        context.AppendLine("#extension GL_KHR_shader_subgroup_basic : enable");
        context.AppendLine("#extension GL_KHR_shader_subgroup_ballot : enable");
        context.AppendLine("#extension GL_KHR_shader_subgroup_shuffle : enable");
    }
    context.AppendLine("#extension GL_ARB_shader_group_vote : enable");
    context.AppendLine("#extension GL_EXT_shader_image_load_formatted : enable");
    context.AppendLine("#extension GL_EXT_texture_shadow_lod : enable");
    // For the wrapping image atomics; lavapipe has no subgroup-vote form of
    // the ARB extension's vote.
    bool wrappingAtomics = false;
    // The extension lines have to be complete before DeclareImages runs, so the images are looked
    // through once ahead of time.
    for (const auto& [key, definition] : context.Properties.Images()) {
        static_cast<void>(key);
        wrappingAtomics = wrappingAtomics || HasWrappingAtomic(context, definition);
    }
    if (wrappingAtomics && context.TargetApi == TargetApi::Vulkan) {
        context.AppendLine("#extension GL_KHR_shader_subgroup_vote : enable");
    }
    if (definitions.Stage == ShaderStage::Compute) {
        context.AppendLine("#extension GL_ARB_compute_shader : enable");
    } else if (definitions.Stage == ShaderStage::Fragment) {
        // The two interlock extensions are alternatives, and the ARB one wins where the host has
        // both. With neither, no line is written.
        if (host.SupportsFragmentShaderInterlock) {
            context.AppendLine("#extension GL_ARB_fragment_shader_interlock : enable");
        } else if (host.SupportsFragmentShaderOrderingIntel) {
            context.AppendLine("#extension GL_INTEL_fragment_shader_ordering : enable");
        }
    } else {
        if (definitions.Stage == ShaderStage::Vertex) {
            context.AppendLine("#extension GL_ARB_shader_draw_parameters : enable");
        }
        context.AppendLine("#extension GL_ARB_shader_viewport_layer_array : enable");
    }
    if (definitions.GpPassthrough && host.SupportsGeometryShaderPassthrough) {
        context.AppendLine("#extension GL_NV_geometry_shader_passthrough : enable");
    }
    // Only for a shader that writes the mask: with the extension enabled,
    // glslangValidator gives a tessellation-control shader's gl_out block a
    // viewport-mask member without the capability it needs, which spirv-val
    // refuses.
    bool usesViewportMask = false;
    for (const IoDefinition& definition : info.IoDefinitions) {
        usesViewportMask = usesViewportMask || definition.IoVariable == IoVariable::ViewportMask;
    }
    if (host.SupportsViewportMask && usesViewportMask) {
        context.AppendLine("#extension GL_NV_viewport_array2 : enable");
    }
    context.AppendLine("#pragma optionNV(fastmath off)");
    context.AppendLine();
    context.AppendLine("const int undef = 0;");
    context.AppendLine();

    DeclareBuffers(context, context.Properties.ConstantBuffers(), "uniform");
    DeclareBuffers(context, context.Properties.StorageBuffers(), "buffer");
    DeclareMemories(context, context.Properties.LocalMemories(), false);
    DeclareMemories(context, context.Properties.SharedMemories(), true);
    DeclareSamplers(context);
    DeclareImages(context, info);
    DeclareStageLayout(context);

    // Compute shaders have no attributes, so the whole block applies to graphics stages only.
    if (definitions.Stage != ShaderStage::Compute) {
        DeclareInputAttributes(context, Select(info, StorageKind::Input, IoVariable::UserDefined));
        // Fragment colours are recorded under an I/O variable of their own, so selecting
        // user-defined outputs would find none of them.
        IoVariable outputVariable =
            definitions.Stage == ShaderStage::Fragment ? IoVariable::FragmentOutputColor : IoVariable::UserDefined;
        DeclareOutputAttributes(context, Select(info, StorageKind::Output, outputVariable));
        DeclarePerPatch(context, Select(info, StorageKind::InputPerPatch, IoVariable::UserDefined), false);
        DeclarePerPatch(context, Select(info, StorageKind::OutputPerPatch, IoVariable::UserDefined), true);

        // Entry 28 holds the capture data of gl_Position, which is built in and can get its
        // offsets only by redeclaring its block. The size test comes before the access, because
        // the table may be missing or shorter.
        if (definitions.TransformFeedbackEnabled && definitions.StageBeforeFragment &&
            definitions.TransformFeedbackOutputs && definitions.TransformFeedbackOutputs->size() > 28 &&
            (*definitions.TransformFeedbackOutputs)[28].Valid) {
            const TransformFeedbackOutput& position = (*definitions.TransformFeedbackOutputs)[28];
            context.AppendLine("layout (xfb_buffer = " + ToString(position.Buffer) + ", xfb_offset = " +
                               ToString(position.Offset) + ", xfb_stride = " + ToString(position.Stride) +
                               ") out gl_PerVertex");
            context.EnterScope();
            context.AppendLine("vec4 gl_Position;");
            // Tessellation control writes one position per output vertex, so its block is an array
            // with the fixed name gl_out; the other stages have an unnamed block.
            context.LeaveScope(definitions.Stage == ShaderStage::TessellationControl ? " gl_out[];" : ";");
        }

        if (definitions.Stage == ShaderStage::Fragment) {
            if (definitions.GraphicsState.EarlyFragmentTests) {
                context.AppendLine("layout (early_fragment_tests) in;");
                context.AppendLine();
            }
            // Redeclaring gl_FragCoord moves its origin from the lower left, the OpenGL default,
            // to the upper left.
            if (definitions.GraphicsState.OriginUpperLeft) {
                context.AppendLine("layout (origin_upper_left) in vec4 gl_FragCoord;");
                context.AppendLine();
            }
        }
    }

    // Each helper is written only if its bit is set, so a shader that uses none carries none of
    // their text.
    if (HasFlag(info.HelperFunctionsMask, StructuredIr::HelperFunctionsMask::MultiplyHighS32)) {
        AppendHelperFunction(context, HelperMultiplyHighS32);
    }
    if (HasFlag(info.HelperFunctionsMask, StructuredIr::HelperFunctionsMask::MultiplyHighU32)) {
        AppendHelperFunction(context, HelperMultiplyHighU32);
    }
    if (HasFlag(info.HelperFunctionsMask, StructuredIr::HelperFunctionsMask::SwizzleAdd)) {
        AppendHelperFunction(context, HelperSwizzleAdd);
    }
    if (HasFlag(info.HelperFunctionsMask, StructuredIr::HelperFunctionsMask::MinMaxF32)) {
        AppendHelperFunction(context, HelperMinMaxF32);
    }
    if (HasFlag(info.HelperFunctionsMask, StructuredIr::HelperFunctionsMask::MinMaxF64)) {
        AppendHelperFunction(context, HelperMinMaxF64);
    }
}

void Declarations::DeclareLocals(CodeGenContext& context, const StructuredIr::StructuredFunction& function) {
    for (const StructuredIr::AstOperand* local : function.Locals) {
        // Registering the local gives it the name that later expressions look up, so this must run
        // before any expression that uses the local is printed. Calling it twice for the same
        // function throws at its first local.
        std::string name = context.OperandManager.DeclareLocal(local);
        context.AppendLine(GetVarTypeName(context, local->VarType) + " " + name + ";");
    }
}

// Maps a type to its GLSL name. FP32 with Vector4 is 0x303: the count bits give 0x300 >> 8 = 3,
// the suffix is "4", and the result is "vec4", or "precise vec4" when precision is asked for and
// not reduced.
std::string Declarations::GetVarTypeName(const CodeGenContext& context, AggregateType type, bool precise) {
    const bool usePrecise = precise && !context.HostCapabilities.ReducedPrecision;
    const AggregateType count = type & AggregateType::ElementCountMask;
    const AggregateType element = type & AggregateType::ElementTypeMask;
    // Bits outside element type and count, such as Array, have no name here and lead to the
    // exception, so callers remove the array bit first.
    if ((type & ~(AggregateType::ElementCountMask | AggregateType::ElementTypeMask)) == AggregateType::Invalid) {
        int32_t size = static_cast<int32_t>(count) >> static_cast<int32_t>(AggregateType::ElementCountShift);
        std::string suffix = size == 0 ? "" : std::to_string(size + 1);
        switch (element) {
        // There is no vector of void; with a size set, the case breaks out to the exception.
        case AggregateType::Void:
            if (size == 0) {
                return "void";
            }
            break;
        case AggregateType::Bool: return size == 0 ? "bool" : "bvec" + suffix;
        case AggregateType::FP32:
            return std::string(usePrecise ? "precise " : "") + (size == 0 ? "float" : "vec" + suffix);
        case AggregateType::FP64: return size == 0 ? "double" : "dvec" + suffix;
        case AggregateType::S32: return size == 0 ? "int" : "ivec" + suffix;
        case AggregateType::U32: return size == 0 ? "uint" : "uvec" + suffix;
        default: break;
        }
    }
    throw Common::ArgumentException("Invalid variable type \"" + AggregateTypeName(type) + "\".");
}

// Reads a helper's source, fills in the names that depend on the host and appends it as a block
// with a blank line behind it. A missing source throws rather than leaving out a function that the
// shader calls.
void Declarations::AppendHelperFunction(CodeGenContext& context, std::string_view path) {
    // The resources must be registered before the lookup, which searches them by path.
    RegisterEmbeddedResources();
    std::optional<std::string> source = Common::EmbeddedResources::ReadAllText(path);
    if (!source) {
        throw Common::InvalidOperationException("The helper function source \"" + std::string(path) +
                                                "\" is not built into the library.");
    }
    std::string text = std::move(*source);
    // Tabs become four blanks, to match the indentation of the generated lines.
    ReplaceAll(text, "\t", "    ");
    const bool ballot = context.HostCapabilities.SupportsShaderBallot;
    // The helper sources carry placeholders for the built-ins that differ between the two subgroup
    // extensions. The ballot flag selects the same extension as in Declare, so the names put in
    // here are defined.
    ReplaceAll(text, "$SUBGROUP_INVOCATION$", ballot ? "gl_SubGroupInvocationARB" : "gl_SubgroupInvocationID");
    ReplaceAll(text, "$SUBGROUP_BROADCAST$", ballot ? "readInvocationARB" : "subgroupBroadcast");
    context.AppendLine(text);
    context.AppendLine();
}

// These stages see several vertices at once, so each attribute is an array with one element per
// vertex. On the output side only tessellation control writes per-vertex arrays; evaluation and
// geometry shaders write one vertex at a time.
bool Declarations::IsArrayAttributeGlsl(ShaderStage stage, bool isOutput) {
    if (isOutput) {
        return stage == ShaderStage::TessellationControl;
    }
    return stage == ShaderStage::TessellationControl || stage == ShaderStage::TessellationEvaluation ||
           stage == ShaderStage::Geometry;
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Glsl
