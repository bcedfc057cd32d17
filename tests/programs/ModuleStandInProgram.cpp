// brimcast with a stand-in for the translation step that hands back the job's
// code file as the module: the execution tests run ready-made SPIR-V modules
// through the real tool, so that the runner and the host read a result file
// that the tool's own writer made. Everything but the step is the production
// tool.
//
// The job's "stand_in" member describes the module's resources in the result
// file's form: {"cbufs": [{"binding", "slot"}...], "sbufs": [{"binding",
// "slot", "cb_slot", "cb_offset", "flags"}...]}, and optionally "textures"
// and "images" with the members of the result file's entries. The stand-in
// takes their bindings from the accessor in ascending order, as a
// translation would, and fails when the accessor's counter hands out another
// number than the one described.

#include <algorithm>
#include <string>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/TextureFormat.h"
#include "tool/Accessor.h"
#include "tool/Main.h"

namespace {

using namespace Tarnvale::Graphics::Shader;
using SwshDezuv::Json::JsonNode;

enum class Kind { Constant, Storage, Texture, Image };

struct Wanted {
    Kind Of = Kind::Constant;
    std::size_t Index = 0; // in its list
    int32_t Binding = 0;
};

TextureFormat FormatNamed(const std::string& name) {
    for (int32_t value = 0; value < TextureFormatCount; ++value) {
        if (TextureFormatName(static_cast<TextureFormat>(value)) == name) {
            return static_cast<TextureFormat>(value);
        }
    }
    return static_cast<TextureFormat>(std::stoi(name));
}

TextureDescriptor DescribeTexture(const JsonNode& entry) {
    TextureDescriptor descriptor;
    descriptor.Binding = entry.Get("binding").AsInt32();
    descriptor.Type = static_cast<SamplerType>(entry.Get("type").AsInt32());
    descriptor.Format = FormatNamed(std::string(entry.Get("format").AsString()));
    descriptor.CbufSlot = entry.Get("cbuf_slot").AsInt32();
    descriptor.Handle = entry.Get("handle").AsInt32();
    descriptor.ArrayLength = entry.Get("array").AsInt32();
    descriptor.Separate = entry.Get("separate").AsBool();
    descriptor.Flags = static_cast<TextureUsageFlags>(entry.Get("flags").AsInt32());
    return descriptor;
}

BufferDescriptor Describe(const JsonNode& entry, bool storage) {
    BufferDescriptor descriptor;
    descriptor.Binding = entry.Get("binding").AsInt32();
    descriptor.Slot = static_cast<uint8_t>(entry.Get("slot").AsInt32());
    if (storage) {
        descriptor.CbufSlot = static_cast<uint8_t>(entry.Get("cb_slot").AsInt32());
        descriptor.CbufOffset = static_cast<uint16_t>(entry.Get("cb_offset").AsInt32());
        descriptor.Flags = static_cast<BufferUsageFlags>(entry.Get("flags").AsInt32());
    }
    return descriptor;
}

ShaderProgram StandInTranslate(IGpuAccessor& gpuAccessor, TranslationOptions /*options*/) {
    auto& accessor = dynamic_cast<SwshDezuv::Accessor&>(gpuAccessor);
    const JsonNode& standIn = accessor.Job().Get("stand_in");
    if (!standIn.IsObject()) {
        throw Tarnvale::Common::ArgumentException("The stand-in translator needs the job's \"stand_in\" object.");
    }
    std::vector<BufferDescriptor> constantBuffers;
    std::vector<BufferDescriptor> storageBuffers;
    std::vector<TextureDescriptor> textures;
    std::vector<TextureDescriptor> images;
    std::vector<Wanted> wanted;
    for (const JsonNode* entry : standIn.Get("cbufs").Elements()) {
        constantBuffers.push_back(Describe(*entry, false));
        wanted.push_back({Kind::Constant, constantBuffers.size() - 1, constantBuffers.back().Binding});
    }
    for (const JsonNode* entry : standIn.Get("sbufs").Elements()) {
        storageBuffers.push_back(Describe(*entry, true));
        wanted.push_back({Kind::Storage, storageBuffers.size() - 1, storageBuffers.back().Binding});
    }
    if (!standIn.Get("textures").IsNull()) {
        for (const JsonNode* entry : standIn.Get("textures").Elements()) {
            textures.push_back(DescribeTexture(*entry));
            wanted.push_back({Kind::Texture, textures.size() - 1, textures.back().Binding});
        }
    }
    if (!standIn.Get("images").IsNull()) {
        for (const JsonNode* entry : standIn.Get("images").Elements()) {
            images.push_back(DescribeTexture(*entry));
            wanted.push_back({Kind::Image, images.size() - 1, images.back().Binding});
        }
    }
    std::stable_sort(wanted.begin(), wanted.end(),
                     [](const Wanted& a, const Wanted& b) { return a.Binding < b.Binding; });
    for (const Wanted& buffer : wanted) {
        SetBindingPair given;
        switch (buffer.Of) {
        case Kind::Constant:
            given = gpuAccessor.CreateConstantBufferBinding();
            break;
        case Kind::Storage:
            given = gpuAccessor.CreateStorageBufferBinding();
            break;
        case Kind::Texture:
            given = gpuAccessor.CreateTextureBinding(textures[buffer.Index].ArrayLength);
            break;
        case Kind::Image:
            given = gpuAccessor.CreateImageBinding(images[buffer.Index].ArrayLength);
            break;
        }
        if (given.Binding != buffer.Binding) {
            throw Tarnvale::Common::ArgumentException("The stand-in was given binding " +
                                                      std::to_string(given.Binding) + " where the job describes " +
                                                      std::to_string(buffer.Binding) + ".");
        }
        switch (buffer.Of) {
        case Kind::Constant:
            constantBuffers[buffer.Index].Set = given.SetIndex;
            break;
        case Kind::Storage:
            storageBuffers[buffer.Index].Set = given.SetIndex;
            break;
        case Kind::Texture:
            textures[buffer.Index].Set = given.SetIndex;
            break;
        case Kind::Image:
            images[buffer.Index].Set = given.SetIndex;
            break;
        }
    }
    ShaderProgramInfo info(std::move(constantBuffers), std::move(storageBuffers), std::move(textures),
                           std::move(images), ShaderStage::Compute, 1, 0,
                           0, false, false, false, false, 0, 0);
    return ShaderProgram(std::move(info), TargetLanguage::Spirv, accessor.Code());
}

} // namespace

int main(int argc, char** argv) { return SwshDezuv::RunProcess(argc, argv, StandInTranslate); }
