#pragma once
// One job, from its JSON object to its two result files in the output folder:
// <key>.spv (the SPIR-V module) and <key>.res.json (its resource description).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/ShaderProgram.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"
#include "tool/Json/JsonNode.h"

namespace SwshDezuv {

// The translation itself: decoding and translating the shader that the
// accessor serves. The production tool always uses TranslateShader; tests
// substitute their own step to exercise the tool around a translator result.
using TranslationStep = std::function<Tarnvale::Graphics::Shader::ShaderProgram(
    Tarnvale::Graphics::Shader::IGpuAccessor& gpuAccessor, Tarnvale::Graphics::Shader::TranslationOptions options)>;

// Decodes at address 0 and translates without vertex-as-compute.
Tarnvale::Graphics::Shader::ShaderProgram TranslateShader(Tarnvale::Graphics::Shader::IGpuAccessor& gpuAccessor,
                                                          Tarnvale::Graphics::Shader::TranslationOptions options);

// Runs one job; returns nothing on success, else the job's error text ("Kind:
// first line of the message"). The job's "key" is read before any error is
// caught: a "key" that is present but not a string, or a job object that
// repeats a member name, raises out of this call. Under the environment
// variable RODA_STACK the stack trace of a failing job goes to standard error
// first.
std::optional<std::string> Translate(const Json::JsonNode& job, const std::filesystem::path& outputFolder);
std::optional<std::string> Translate(const Json::JsonNode& job, const std::filesystem::path& outputFolder,
                                     const TranslationStep& step);

} // namespace SwshDezuv
