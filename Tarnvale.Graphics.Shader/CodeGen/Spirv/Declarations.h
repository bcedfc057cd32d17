#pragma once
// Declarations: the SPIR-V global variables of everything a program uses
// (buffers, memories, textures, samplers, images, inputs and outputs) with
// their types, names and decorations, recorded in the context under the
// translator's resource keys for the instruction generators; and the
// parameters and local variables of each function.
//
// The declarations run once per module, before any function is declared;
// every resource table is walked in its insertion order, which fixes the
// order of the module's names and decorations.

#include <cstdint>
#include <span>

#include "Spv.Generator/Instruction.h"
#include "Spv.Generator/Specification.h"
#include "Tarnvale.Graphics.Shader/AggregateType.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Tarnvale.Graphics.Shader/SamplerType.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/IoDefinition.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Tarnvale.Graphics.Shader/TextureFormat.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderHeader.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Declarations {

using BufferTable = StructuredIr::ShaderProperties::Table<int32_t, StructuredIr::BufferDefinition>;
using MemoryTable = StructuredIr::ShaderProperties::Table<int32_t, StructuredIr::MemoryDefinition>;
using TextureTable = StructuredIr::ShaderProperties::Table<SetBindingPair, TextureDefinition>;

// Constant buffers, storage buffers, local and shared memories, textures,
// images, then the inputs and outputs.
void DeclareAll(CodeGenContext& context, StructuredIr::StructuredProgramInfo& info);

// One OpFunctionParameter (a Function-class pointer) per argument: the inputs
// from index 0, then the outputs.
void DeclareParameters(CodeGenContext& context, const StructuredIr::StructuredFunction& function);
void DeclareParameters(CodeGenContext& context, std::span<const AggregateType> types, int32_t firstIndex);

// One Function-class variable per local, to be emitted right after the
// function's first label.
void DeclareLocals(CodeGenContext& context, const StructuredIr::StructuredFunction& function);

void DeclareMemories(CodeGenContext& context, const MemoryTable& memories,
                     CodeGenContext::Map<int32_t, Spv::Generator::Instruction*>& target,
                     Spv::Specification::StorageClass storageClass);
// Uniform blocks, or with isStorage buffer blocks, in storage class Uniform.
void DeclareBuffers(CodeGenContext& context, const BufferTable& buffers, bool isStorage);
void DeclareSamplers(CodeGenContext& context, const TextureTable& textures);
void DeclareImages(CodeGenContext& context, const TextureTable& images);

// ArgumentException for a type without dimension.
Spv::Specification::Dim GetDim(SamplerType type);
// ArgumentException for a value that is no format.
Spv::Specification::ImageFormat GetImageFormat(TextureFormat format);

// ---- Inputs and outputs (IoDeclarations.cpp) ------------------------------------

// Every used input and output, then the gl_PerVertex blocks.
void DeclareInputsAndOutputs(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info);
void DeclareInputOrOutput(CodeGenContext& context, const StructuredIr::IoDefinition& definition, bool isOutput,
                          bool isPerPatch, Translation::PixelImap interpolation, int32_t firstColorLocation);
// The input and output gl_PerVertex blocks of the vertex-pipeline stages.
void DeclarePerVertexBlock(CodeGenContext& context);
// A new gl_PerVertex structure type, never shared with another declaration.
Spv::Generator::Instruction* CreatePerVertexStructType(CodeGenContext& context);

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Declarations
