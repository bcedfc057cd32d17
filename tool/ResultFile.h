#pragma once
// The resource description of one translated shader, <key>.res.json: what the
// module binds (constant and storage buffers, textures, images), what the
// accessor noted while answering the translator, and which texture and image
// slots the translator asked about.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Tarnvale.Graphics.Shader/ShaderProgramInfo.h"

namespace SwshDezuv {

struct ResultDescription {
    std::string_view Key;
    std::optional<std::string_view> Stage; // the job's "stage", if it has one
    std::span<const std::string> Notes;    // in the order recorded, repeats kept
    const Tarnvale::Graphics::Shader::ShaderProgramInfo* Info = nullptr;
    // Written ascending, each slot once, whatever the order given here.
    std::span<const int32_t> TexQueried;
    std::span<const int32_t> ImgQueried;
};

// The full text of the result file, in the tool's fixed JSON layout.
std::string FormatResultFile(const ResultDescription& description);

} // namespace SwshDezuv
