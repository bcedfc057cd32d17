// Inputs, outputs and the gl_PerVertex blocks: one Input or Output variable
// per used definition, with its per-vertex or per-invocation array wrapping
// and its decorations, recorded in the context's IO maps.

#include <climits>
#include <cstdint>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/Declarations.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/IoMap.h"
#include "Tarnvale.Graphics.Shader/GpuGraphicsState.h"
#include "Tarnvale.Graphics.Shader/Translation/AttributeUsage.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Declarations {

using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using Spv::Generator::Instruction;
using Spv::Generator::LiteralInteger;
using StructuredIr::IoDefinition;
using Translation::PixelImap;
using BuiltIn = Spv::Specification::BuiltIn;
using Decoration = Spv::Specification::Decoration;
using StorageClass = Spv::Specification::StorageClass;

namespace {

// The number of input vertices of the stage's per-vertex input arrays.
int32_t InputVertexArrayLength(const CodeGenContext& context) {
    // The result fixes the length of the SPIR-V array type, so the per-vertex inputs and the input
    // gl_PerVertex block both take it from here and agree.
    if (context.Definitions.Stage == ShaderStage::Geometry) {
        return InputTopologyExtensions::InputVertexCount(context.Definitions.InputTopology());
    }
    // Tessellation stages: the largest patch.
    return 32;
}

// An OpTypeArray takes its length as the id of a constant, not as a literal, so the constant has
// to exist before the type is requested.
Instruction* ArrayOf(CodeGenContext& context, Instruction* elementType, int32_t length) {
    Instruction* lengthConstant = context.ConstantU32(static_cast<uint32_t>(length));
    return context.TypeArray(elementType, lengthConstant);
}

// The operand of these decorations is a literal word, so locations, strides and built-in numbers
// all pass through the same conversion; enum values are cast by the caller.
void DecorateWith(CodeGenContext& context, Instruction* target, Decoration decoration, int32_t value) {
    LiteralInteger* literal = LiteralInteger::FromInt32(value);
    context.Decorate(target, decoration, literal);
}

// Same as DecorateWith, but the decoration lands on one member of a struct type, so every variable
// of that type shares it.
void MemberDecorateWith(CodeGenContext& context, Instruction* structType, int32_t member, Decoration decoration,
                        int32_t value) {
    LiteralInteger* memberLiteral = LiteralInteger::FromInt32(member);
    LiteralInteger* valueLiteral = LiteralInteger::FromInt32(value);
    context.MemberDecorate(structType, memberLiteral, decoration, valueLiteral);
}

// The scalar or vector of n components of the type's element.
AggregateType WithComponents(AggregateType type, int32_t components) {
    // The mask drops the shape of the incoming type, so a four-component float asked for 2
    // components becomes a float Vector2. A count of 1, or one outside 2 to 4, yields the bare
    // scalar.
    const AggregateType element = type & AggregateType::ElementTypeMask;
    switch (components) {
    case 2:
        return element | AggregateType::Vector2;
    case 3:
        return element | AggregateType::Vector3;
    case 4:
        return element | AggregateType::Vector4;
    default:
        return element;
    }
}

// The transform-feedback decorations of a captured member of gl_PerVertex.
void DecorateTfo(IoVariable variable, int32_t member, CodeGenContext& context, Instruction* structType) {
    const Translation::ShaderDefinitions& definitions = context.Definitions;
    if (!definitions.HasTransformFeedbackOutputs()) {
        return;
    }
    // Members of the block have no location of their own, so captures of them are looked up under
    // location 0 and component 0. A member that is not captured keeps no decoration.
    const Translation::TransformFeedbackOutput* output = definitions.TransformFeedbackVariables.TryGet(
        Translation::ShaderDefinitions::TransformFeedbackVariable(variable, 0, 0));
    if (output == nullptr) {
        return;
    }
    MemberDecorateWith(context, structType, member, Decoration::XfbBuffer, output->Buffer);
    MemberDecorateWith(context, structType, member, Decoration::XfbStride, output->Stride);
    MemberDecorateWith(context, structType, member, Decoration::Offset, output->Offset);
}

PixelImap UserInputInterpolation(const CodeGenContext& context, int32_t location) {
    const auto& imapTypes = context.Definitions.ImapTypes;
    // The tests run in this order for a reason: the table must be present before its size is read,
    // and a negative location must be rejected before the cast turns it into a huge index.
    if (!imapTypes || location < 0 || static_cast<std::size_t>(location) >= imapTypes->size()) {
        return PixelImap::None;
    }
    return (*imapTypes)[static_cast<std::size_t>(location)].GetFirstUsedType();
}

} // namespace

// Works out what depends on the whole set of definitions or on the stage, leaves each variable to
// DeclareInputOrOutput, and ends with the gl_PerVertex blocks.
void DeclareInputsAndOutputs(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info) {
    const Translation::ShaderDefinitions& definitions = context.Definitions;
    const bool isFragment = definitions.Stage == ShaderStage::Fragment;

    // The lowest colour location must be known before any colour is declared, because the
    // dual-source index is counted from it; hence a pass of its own. With colours at 2 and 3 it
    // becomes 2. INT32_MAX stands for no dual-source colour found.
    int32_t firstColorLocation = INT32_MAX;
    if (isFragment && definitions.GraphicsState.DualSourceBlendEnable) {
        for (const IoDefinition& definition : info.IoDefinitions) {
            if (definition.IoVariable == IoVariable::FragmentOutputColor && definition.Location < firstColorLocation) {
                firstColorLocation = definition.Location;
            }
        }
    }

    for (const IoDefinition& definition : info.IoDefinitions) {
        PixelImap interpolation = PixelImap::None;
        if (!isFragment) {
            // These live in the gl_PerVertex blocks.
            if (definition.IoVariable == IoVariable::ClipDistance || definition.IoVariable == IoVariable::PointSize ||
                definition.IoVariable == IoVariable::Position) {
                // Declaring them here too would give the module a second variable for the same
                // built-in, next to the block member.
                continue;
            }
        } else if (definition.IoVariable == IoVariable::UserDefined) {
            interpolation = UserInputInterpolation(context, definition.Location);
        } else {
            // Integer fragment inputs cannot be interpolated and must be flat. Layer (S32)
            // therefore gets Constant, which becomes Flat later, while FragmentCoord (float) keeps
            // None. The value is ignored for outputs.
            const AggregateType element = IoMap::GetSpirvBuiltIn(definition.IoVariable).Type &
                                          AggregateType::ElementTypeMask;
            if (element == AggregateType::S32 || element == AggregateType::U32) {
                interpolation = PixelImap::Constant;
            }
        }
        // Direction and patch scope are split into two independent flags; a kind that is neither
        // of the output ones is declared as an input.
        const bool isOutput =
            definition.StorageKind == StorageKind::Output || definition.StorageKind == StorageKind::OutputPerPatch;
        const bool isPerPatch = definition.StorageKind == StorageKind::InputPerPatch ||
                                definition.StorageKind == StorageKind::OutputPerPatch;
        DeclareInputOrOutput(context, definition, isOutput, isPerPatch, interpolation, firstColorLocation);
    }

    // This runs whatever the definitions contain, since the loop above skips the block's
    // variables; the function itself returns early for stages without such blocks.
    DeclarePerVertexBlock(context);
}

namespace {

// Per-patch and per-vertex attributes of one direction share the locations;
// a module in which both claim one is invalid.
void CheckPerPatchLocation(CodeGenContext& context, int32_t index, int32_t patchLocation, bool isOutput) {
    // The index is the attribute's own number and patchLocation the location it was mapped to, so
    // the message can name both.
    const Translation::ShaderDefinitions& definitions = context.Definitions;
    const StorageKind perVertexKind = isOutput ? StorageKind::Output : StorageKind::Input;
    // Indexed accesses declare locations 0-15 as one array.
    const bool indexed = isOutput ? definitions.OutputsIndexed : definitions.InputsIndexed;
    // With indexed access, patch location 5 clashes even if no attribute 5 is listed, because the
    // array covers it. Location 16 lies past the array and clashes only if the definitions contain
    // a per-vertex attribute there.
    const bool clashes = (indexed && patchLocation < 16) ||
                         context.Info.IoDefinitions.Contains(
                             IoDefinition(perVertexKind, IoVariable::UserDefined, patchLocation, 0));
    if (clashes) {
        throw Common::InvalidOperationException("Per-patch attribute " + std::to_string(index) +
                                                " and user attribute " + std::to_string(patchLocation) +
                                                " cannot share location " + std::to_string(patchLocation) + ".");
    }
}

} // namespace

// The order is type, array wrapping, variable, decorations, registration. The type must be final
// before the variable is created, because the variable's pointer type embeds it.
void DeclareInputOrOutput(CodeGenContext& context, const IoDefinition& definition, bool isOutput, bool isPerPatch,
                          PixelImap interpolation, int32_t firstColorLocation) {
    const Translation::ShaderDefinitions& definitions = context.Definitions;
    const ShaderStage stage = definitions.Stage;
    const IoVariable variable = definition.IoVariable;
    const int32_t location = definition.Location;

    AggregateType type;
    // This stays at its default, whose IsBuiltIn() is false, for user attributes and fragment
    // colours; that is what sends them to the location branches further down.
    IoMap::BuiltInInfo builtIn;
    if (variable == IoVariable::UserDefined) {
        type = definitions.GetUserDefinedType(location, isOutput);
    } else if (variable == IoVariable::FragmentOutputColor) {
        type = definitions.GetFragmentOutputColorType(location);
    } else {
        builtIn = IoMap::GetSpirvBuiltIn(variable);
        // A variable without a row in the built-in table has no usable type, so generation stops
        // here. The enum's number stands in when it has no name.
        if (!builtIn.IsBuiltIn()) {
            std::string name(IntermediateRepresentation::IoVariableName(variable));
            if (name.empty()) {
                name = std::to_string(static_cast<int32_t>(variable));
            }
            throw Common::InvalidOperationException("Unknown variable " + name + ".");
        }
        type = builtIn.Type;
    }

    // A captured user attribute is declared with as many components as are
    // captured together from its location; one alone becomes a scalar with
    // its own component decoration.
    bool isScalarCapture = false;
    // For example, if component 1 of location 4 is captured alone, the variable becomes a scalar
    // with Location 4 and Component 1; if three components are captured together, it becomes a
    // three-component vector without a Component decoration.
    if (variable == IoVariable::UserDefined && definitions.HasTransformFeedbackOutputs(isOutput)) {
        const int32_t components = definitions.GetTransformFeedbackOutputComponents(location, definition.Component);
        type = WithComponents(type, components);
        isScalarCapture = components == 1;
    }

    // The length matters only for types with the array flag: ClipDistance becomes eight floats,
    // while Position gets 1 and stays a plain vector.
    Instruction* variableType = context.GetType(type, IoMap::GetSpirvBuiltInArrayLength(variable));

    bool isPassthrough = false;
    // The vertex dimension is wrapped around the outside, so an access indexes the vertex first
    // and then the attribute's own elements. Per-patch values exist once per patch and get no such
    // dimension.
    if (!isPerPatch && IoMap::IsPerVertex(variable, stage, isOutput)) {
        variableType = ArrayOf(context, variableType, InputVertexArrayLength(context));
        isPassthrough = definitions.GpPassthrough && context.HostCapabilities.SupportsGeometryShaderPassthrough;
    }
    // Tessellation control outputs have one element per output vertex. IsPerVertex is false for
    // outputs, so this wrapping and the one above never both apply.
    if (stage == ShaderStage::TessellationControl && isOutput && !isPerPatch) {
        variableType = ArrayOf(context, variableType, definitions.ThreadsPerInputPrimitive);
    }

    const StorageClass storageClass = isOutput ? StorageClass::Output : StorageClass::Input;
    // SPIR-V requires the storage class of the pointer type and that of the variable to be the
    // same, so both use one value.
    Instruction* pointerType = context.TypePointer(storageClass, variableType);
    Instruction* spirvVariable = context.Variable(pointerType, storageClass);

    if (isPassthrough) {
        context.Decorate(spirvVariable, Decoration::PassthroughNV);
    }
    // Built-ins are identified by the BuiltIn decoration and get no Location. The tessellation
    // levels, when per patch, need Patch as well.
    if (builtIn.IsBuiltIn()) {
        if (isPerPatch) {
            context.Decorate(spirvVariable, Decoration::Patch);
        }
        // DeclareInputsAndOutputs passes Position on only in the fragment stage; in the other
        // stages member 0 of gl_PerVertex carries Invariant instead.
        if (variable == IoVariable::Position) {
            context.Decorate(spirvVariable, Decoration::Invariant);
        }
        DecorateWith(context, spirvVariable, Decoration::BuiltIn, static_cast<int32_t>(builtIn.BuiltIn));
    } else if (isPerPatch) {
        context.Decorate(spirvVariable, Decoration::Patch);
        if (variable == IoVariable::UserDefined) {
            // Per-patch attributes are numbered separately from per-vertex ones, so the number is
            // mapped to a real location and checked for a clash before it is used.
            const int32_t patchLocation = Translation::AttributeUsage::GetPerPatchAttributeLocation(location);
            CheckPerPatchLocation(context, location, patchLocation, isOutput);
            DecorateWith(context, spirvVariable, Decoration::Location, patchLocation);
        }
    } else if (variable == IoVariable::UserDefined) {
        DecorateWith(context, spirvVariable, Decoration::Location, location);
        // Without Component, two scalars captured separately from one location would both sit at
        // component 0 and overlap.
        if (isScalarCapture) {
            DecorateWith(context, spirvVariable, Decoration::Component, definition.Component);
        }
        // Each bit stands for one location, so location 5 tests bit 5. The mask keeps the shift
        // count below 32, as a larger one is undefined for a 32-bit value.
        const bool passesThrough = (context.AttributeUsage.PassthroughAttributes >>
                                    (static_cast<uint32_t>(location) & 31u)) & 1u;
        // The isPassthrough test keeps the variable from being decorated with PassthroughNV twice,
        // as the whole-shader case has already done it above.
        if (!isOutput && !isPassthrough && passesThrough &&
            context.HostCapabilities.SupportsGeometryShaderPassthrough) {
            context.Decorate(spirvVariable, Decoration::PassthroughNV);
        }
    } else if (variable == IoVariable::FragmentOutputColor) {
        // The subtraction is done in 64 bits because it also runs when firstColorLocation is still
        // INT32_MAX, where a negative location such as -2 would overflow 32 bits.
        const int64_t index = int64_t{location} - int64_t{firstColorLocation};
        if (stage != ShaderStage::Fragment || !definitions.GraphicsState.DualSourceBlendEnable) {
            DecorateWith(context, spirvVariable, Decoration::Location, location);
        } else if (index >= 0 && index < 2) {
            // Dual-source blending: the first two colours are the two sources
            // of one location.
            DecorateWith(context, spirvVariable, Decoration::Location, firstColorLocation);
            // With a first location of 2, colour 2 gets Location 2 and Index 0, and colour 3 gets
            // Location 2 and Index 1. Colour 4 would have index 2 and so keeps its own location in
            // the branch below.
            DecorateWith(context, spirvVariable, Decoration::Index, static_cast<int32_t>(index));
        } else {
            DecorateWith(context, spirvVariable, Decoration::Location, location);
        }
    }

    if (!isOutput) {
        // Any other mode adds no decoration, which SPIR-V takes as perspective-correct
        // interpolation.
        if (interpolation == PixelImap::Constant) {
            context.Decorate(spirvVariable, Decoration::Flat);
        } else if (interpolation == PixelImap::ScreenLinear) {
            context.Decorate(spirvVariable, Decoration::NoPerspective);
        }
    } else if (definitions.HasTransformFeedbackOutputs()) {
        // Unlike the block members, a capture here is found by its real location and component,
        // and the decorations go on the variable rather than on a struct type.
        const Translation::TransformFeedbackOutput* output = definitions.TransformFeedbackVariables.TryGet(
            Translation::ShaderDefinitions::TransformFeedbackVariable(variable, location, definition.Component));
        if (output != nullptr) {
            DecorateWith(context, spirvVariable, Decoration::XfbBuffer, output->Buffer);
            DecorateWith(context, spirvVariable, Decoration::XfbStride, output->Stride);
            DecorateWith(context, spirvVariable, Decoration::Offset, output->Offset);
        }
    }

    context.AddGlobalVariable(spirvVariable);
    // Per-patch variables have maps of their own, so a lookup must choose the map by patch scope
    // as well as by direction.
    if (isPerPatch) {
        (isOutput ? context.OutputsPerPatch : context.InputsPerPatch).Add(definition, spirvVariable);
    } else {
        (isOutput ? context.Outputs : context.Inputs).Add(definition, spirvVariable);
    }
}

void DeclarePerVertexBlock(CodeGenContext& context) {
    const Translation::ShaderDefinitions& definitions = context.Definitions;
    const ShaderStage stage = definitions.Stage;
    // Other stages, such as fragment and compute, have no gl_PerVertex block.
    if (stage != ShaderStage::Vertex && stage != ShaderStage::TessellationControl &&
        stage != ShaderStage::TessellationEvaluation && stage != ShaderStage::Geometry) {
        return;
    }

    // Vertex shaders read attributes rather than the output of an earlier stage, so they have an
    // output block only.
    if (stage != ShaderStage::Vertex) {
        // Input and output each get their own struct type, because passthrough is decorated on the
        // input members and transform feedback on the output members; one shared type would carry
        // both.
        Instruction* inputStruct = CreatePerVertexStructType(context);
        Instruction* inputArray = ArrayOf(context, inputStruct, InputVertexArrayLength(context));
        Instruction* inputPointer = context.TypePointer(StorageClass::Input, inputArray);
        Instruction* input = context.Variable(inputPointer, StorageClass::Input);
        context.Name(input, "gl_in");
        context.AddGlobalVariable(input);
        // The whole block is recorded under Position alone. PointSize and ClipDistance have no
        // entry of their own and are reached through this one with their member index.
        context.Inputs.Add(IoDefinition(StorageKind::Input, IoVariable::Position), input);
        if (stage == ShaderStage::Geometry && definitions.GpPassthrough &&
            context.HostCapabilities.SupportsGeometryShaderPassthrough) {
            // The bound is the number of members that CreatePerVertexStructType builds; the two
            // must change together.
            for (int32_t member = 0; member < 4; ++member) {
                LiteralInteger* memberLiteral = LiteralInteger::FromInt32(member);
                context.MemberDecorate(inputStruct, memberLiteral, Decoration::PassthroughNV);
            }
        }
    }

    Instruction* outputStruct = CreatePerVertexStructType(context);
    // The numbers are member positions in CreatePerVertexStructType and must follow its order. The
    // cull distances, member 3, get no capture decorations.
    DecorateTfo(IoVariable::Position, 0, context, outputStruct);
    DecorateTfo(IoVariable::PointSize, 1, context, outputStruct);
    DecorateTfo(IoVariable::ClipDistance, 2, context, outputStruct);
    // A tessellation control shader writes one block per output vertex, so its output is an array;
    // the other stages write a single block.
    Instruction* outputType = stage == ShaderStage::TessellationControl
                                  ? ArrayOf(context, outputStruct, definitions.ThreadsPerInputPrimitive)
                                  : outputStruct;
    Instruction* outputPointer = context.TypePointer(StorageClass::Output, outputType);
    Instruction* output = context.Variable(outputPointer, StorageClass::Output);
    context.AddGlobalVariable(output);
    context.Outputs.Add(IoDefinition(StorageKind::Output, IoVariable::Position), output);
}

// Builds a fresh block type on each call. The member order is a contract with
// IoMap::GetPerVertexStructFieldIndex, with DecorateTfo's callers and with the decorations below.
Instruction* CreatePerVertexStructType(CodeGenContext& context) {
    Instruction* floatType = context.TypeFloat(32);
    Instruction* vec4Type = context.TypeVector(floatType, 4);
    // The length 8 matches what IoMap::GetSpirvBuiltInArrayLength gives for ClipDistance, which is
    // used when that variable is declared outside the block.
    Instruction* clipDistanceType = ArrayOf(context, floatType, 8);
    Instruction* cullDistanceType = ArrayOf(context, floatType, 1);
    Instruction* members[] = {vec4Type, floatType, clipDistanceType, cullDistanceType};
    // The forced id keeps the input and output structs apart although their members are identical;
    // otherwise decorations meant for one could reach the other.
    Instruction* structType = context.TypeStruct(/*forceIdAllocation=*/true, members);

    context.Name(structType, "gl_PerVertex");
    static constexpr const char* MemberNames[] = {"gl_Position", "gl_PointSize", "gl_ClipDistance",
                                                  "gl_CullDistance"};
    for (int32_t member = 0; member < 4; ++member) {
        LiteralInteger* memberLiteral = LiteralInteger::FromInt32(member);
        context.MemberName(structType, memberLiteral, MemberNames[member]);
    }
    // SPIR-V requires Block on a struct whose members are built-ins.
    context.Decorate(structType, Decoration::Block);
    LiteralInteger* positionMember = LiteralInteger::FromInt32(0);
    context.MemberDecorate(structType, positionMember, Decoration::Invariant);
    // These decorations, not the debug names above, are what make the members built-ins.
    MemberDecorateWith(context, structType, 0, Decoration::BuiltIn, static_cast<int32_t>(BuiltIn::Position));
    MemberDecorateWith(context, structType, 1, Decoration::BuiltIn, static_cast<int32_t>(BuiltIn::PointSize));
    MemberDecorateWith(context, structType, 2, Decoration::BuiltIn, static_cast<int32_t>(BuiltIn::ClipDistance));
    MemberDecorateWith(context, structType, 3, Decoration::BuiltIn, static_cast<int32_t>(BuiltIn::CullDistance));
    return structType;
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Declarations
