// brimcast with a stand-in for the translation step that hands back the job's
// code file as the module: the execution tests run ready-made SPIR-V modules
// through the real tool, so that the runner and the host read a result file
// that the tool's own writer made. Everything but the step is the production
// tool.
//
// The job's "stand_in" member describes the module's buffers in the result
// file's form: {"cbufs": [{"binding", "slot"}...], "sbufs": [{"binding",
// "slot", "cb_slot", "cb_offset", "flags"}...]}. The stand-in takes their
// bindings from the accessor in ascending order, as a translation would, and
// fails when the accessor's counter hands out another number than the one
// described.

#include <algorithm>
#include <string>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "tool/Accessor.h"
#include "tool/Main.h"

namespace {

using namespace Tarnvale::Graphics::Shader;
using SwshDezuv::Json::JsonNode;

struct Wanted {
    bool Storage = false;
    std::size_t Index = 0; // in its list
    int32_t Binding = 0;
};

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
    std::vector<Wanted> wanted;
    for (const JsonNode* entry : standIn.Get("cbufs").Elements()) {
        constantBuffers.push_back(Describe(*entry, false));
        wanted.push_back({false, constantBuffers.size() - 1, constantBuffers.back().Binding});
    }
    for (const JsonNode* entry : standIn.Get("sbufs").Elements()) {
        storageBuffers.push_back(Describe(*entry, true));
        wanted.push_back({true, storageBuffers.size() - 1, storageBuffers.back().Binding});
    }
    std::stable_sort(wanted.begin(), wanted.end(),
                     [](const Wanted& a, const Wanted& b) { return a.Binding < b.Binding; });
    for (const Wanted& buffer : wanted) {
        SetBindingPair given =
            buffer.Storage ? gpuAccessor.CreateStorageBufferBinding() : gpuAccessor.CreateConstantBufferBinding();
        if (given.Binding != buffer.Binding) {
            throw Tarnvale::Common::ArgumentException("The stand-in was given binding " +
                                                      std::to_string(given.Binding) + " where the job describes " +
                                                      std::to_string(buffer.Binding) + ".");
        }
        (buffer.Storage ? storageBuffers : constantBuffers)[buffer.Index].Set = given.SetIndex;
    }
    ShaderProgramInfo info(std::move(constantBuffers), std::move(storageBuffers), {}, {}, ShaderStage::Compute, 1, 0,
                           0, false, false, false, false, 0, 0);
    return ShaderProgram(std::move(info), TargetLanguage::Spirv, accessor.Code());
}

} // namespace

int main(int argc, char** argv) { return SwshDezuv::RunProcess(argc, argv, StandInTranslate); }
