#include "tool/Translate.h"

#include <cstdlib>
#include <span>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Translation/Translator.h"
#include "tool/Accessor.h"
#include "tool/Console.h"
#include "tool/ErrorText.h"
#include "tool/FileSystem.h"
#include "tool/ResultFile.h"

namespace SwshDezuv {

using namespace Tarnvale::Graphics::Shader;
using Tarnvale::Common::ArgumentException;
using Tarnvale::Common::InvalidOperationException;

namespace {

// The key as a message shows it: control characters as \u escapes, so that
// the whole key stays on the message's first line, which is all an error
// text keeps.
std::string ShownKey(std::string_view key) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string shown;
    for (char c : key) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            shown += "\\u00";
            shown += Hex[byte >> 4];
            shown += Hex[byte & 0xF];
        } else {
            shown += c;
        }
    }
    return shown;
}

// The key names both result files, so it must be one plain file name of the
// output folder. Control characters are refused too: the key is echoed in the
// one-line replies and error lines.
void CheckKey(const std::optional<std::string_view>& key) {
    if (!key) {
        throw ArgumentException("The job has no \"key\".");
    }
    bool plain = !key->empty() && *key != "." && *key != "..";
    for (char c : *key) {
        auto byte = static_cast<unsigned char>(c);
        plain = plain && c != '/' && c != '\\' && c != ':' && byte >= 0x20 && byte != 0x7F;
    }
    if (!plain) {
        throw ArgumentException("The key \"" + ShownKey(*key) +
                                "\" is not a plain file name: it must not be empty, \".\" or \"..\", nor hold '/', "
                                "'\\', ':' or control characters.");
    }
}

std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

} // namespace

ShaderProgram TranslateShader(IGpuAccessor& gpuAccessor, TranslationOptions options) {
    Translation::TranslatorContext context = Translation::Translator::DecodeShader(0, gpuAccessor, options);
    return context.Translate(/*vertexAsCompute=*/false);
}

std::optional<std::string> Translate(const Json::JsonNode& job, const std::filesystem::path& outputFolder) {
    return Translate(job, outputFolder, TranslateShader);
}

std::optional<std::string> Translate(const Json::JsonNode& job, const std::filesystem::path& outputFolder,
                                     const TranslationStep& step) {
    // Deliberately outside the guard: a job whose key cannot even be read
    // cannot be reported under its key.
    std::optional<std::string_view> key = job.Get("key").OptionalString();
    try {
        CheckKey(key);
        std::optional<std::string_view> codePath = job.Get("code").OptionalString();
        if (!codePath) {
            throw ArgumentException("The job has no \"code\" file.");
        }
        std::vector<uint8_t> code = ReadAllBytes(PathFromUtf8(*codePath));
        Accessor accessor(std::move(code), job);

        TranslationFlags flags = TranslationFlags::None;
        if (job.Get("debug").OptionalBool().value_or(true)) {
            flags |= TranslationFlags::DebugMode;
        }
        if (job.Get("stage").OptionalString() == "cs") {
            flags |= TranslationFlags::Compute;
        }
        TranslationOptions options(TargetLanguage::Spirv, TargetApi::Vulkan, flags);
        ShaderProgram program = step(accessor, options);
        if (!program.BinaryCode) {
            throw InvalidOperationException("The translator produced no SPIR-V module.");
        }

        std::string keyText(*key);
        // A failure between the two files must not leave the new module
        // beside the description of an older one.
        RemoveFileIfPresent(outputFolder / (keyText + ".res.json"));
        ReplaceFile(outputFolder, keyText + ".spv", *program.BinaryCode);

        std::vector<int32_t> texQueried(accessor.TexQueried().begin(), accessor.TexQueried().end());
        std::vector<int32_t> imgQueried(accessor.ImgQueried().begin(), accessor.ImgQueried().end());
        ResultDescription description;
        description.Key = *key;
        description.Stage = job.Get("stage").OptionalString();
        description.Notes = accessor.Notes();
        description.Info = &program.Info;
        description.TexQueried = texQueried;
        description.ImgQueried = imgQueried;
        std::string resultText = FormatResultFile(description);
        ReplaceFile(outputFolder, keyText + ".res.json", AsBytes(resultText));
        return std::nullopt;
    } catch (...) {
        CaughtError error = DescribeCurrentError();
        if (std::getenv("RODA_STACK") != nullptr) {
            WriteLines(stderr, error.Trace.empty() ? "   at (empty stack)" : error.Trace);
        }
        return ErrorText(error);
    }
}

} // namespace SwshDezuv
