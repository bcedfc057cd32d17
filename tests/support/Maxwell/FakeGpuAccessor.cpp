#include "support/Maxwell/FakeGpuAccessor.h"

#include <algorithm>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "support/Maxwell/GraphicsHeader.h"
#include "support/Maxwell/MaxwellAssembler.h"

namespace TestSupport::Maxwell {

using namespace Tarnvale::Graphics::Shader;

FakeGpuAccessor::FakeGpuAccessor(const Program& program) : Code(program.Bytes()) {}

FakeGpuAccessor::FakeGpuAccessor(const GraphicsHeaderOptions& header, const Program& program)
    : Code(GraphicsShaderBytes(header, program)) {}

std::span<const uint64_t> FakeGpuAccessor::GetCode(uint64_t address, int32_t minimumSize) {
    static_cast<void>(minimumSize);
    if (address > Code.size()) {
        throw Tarnvale::Common::ArgumentOutOfRangeException("Code address " + std::to_string(address) +
                                                            " is beyond the end of the code.");
    }
    // One copy of the code per byte alignment, shared by every address with
    // that alignment: copying from each address asked for would make decoding
    // quadratic in the code size.
    const size_t shift = static_cast<size_t>(address % 8);
    std::vector<uint64_t>& words = views_[shift];
    if (words.empty()) {
        const size_t count = (Code.size() - shift) / 8;
        words.assign(count, 0);
        for (size_t i = 0; i < count; i++) {
            for (size_t b = 0; b < 8; b++) {
                words[i] |= uint64_t{Code[shift + 8 * i + b]} << (8 * b);
            }
        }
    }
    // The whole words from the address on: an address within the last word
    // gives none.
    const size_t first = static_cast<size_t>(address / 8);
    return std::span<const uint64_t>(words).subspan(std::min(first, words.size()));
}

int32_t FakeGpuAccessor::ConstantBuffer1Read(int32_t offset) {
    if (offset < 0 || offset % 4 != 0 || static_cast<size_t>(offset / 4) >= ConstantBuffer1.size()) {
        return 0;
    }
    return static_cast<int32_t>(ConstantBuffer1[static_cast<size_t>(offset / 4)]);
}

SamplerType FakeGpuAccessor::QuerySamplerType(int32_t handle, int32_t cbufSlot) {
    static_cast<void>(cbufSlot);
    const auto found = SamplerTypes.find(handle);
    return found != SamplerTypes.end() ? found->second : SamplerType::Texture2D;
}

TextureFormat FakeGpuAccessor::QueryTextureFormat(int32_t handle, int32_t cbufSlot) {
    static_cast<void>(handle);
    static_cast<void>(cbufSlot);
    return Format;
}

} // namespace TestSupport::Maxwell
