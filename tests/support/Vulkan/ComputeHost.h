#pragma once
// Runs one translated compute module the way a consumer of brimcast's result
// files does: it lays out set 0 from <key>.res.json (the support buffer at
// binding 0, the constant buffers and the storage buffers at their bindings),
// gives every storage buffer a GPU address and writes that address and the
// buffer's size into the constant-buffer words the description names, creates
// the textures and images the description lists with the case's texels and
// samplers (TextureData.h), builds the pipeline with the module's own
// workgroup size, dispatches a grid and reads the storage buffers and images
// back.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/Vulkan/ResourceDescription.h"
#include "support/Vulkan/SupportBufferData.h"
#include "support/Vulkan/TextureData.h"

namespace TestSupport::Vulkan {

// Contents of one constant buffer, by the slot the shader code reads it as.
// Words past the end read as 0; the buffer is the 64 KiB the module declares.
// The host writes storage-buffer addresses and sizes over words left 0; a
// non-zero word in their place is refused.
struct ConstantBufferInput {
    int32_t Slot = 0;
    std::vector<uint32_t> Words{};
};

// One storage buffer, named as the shader code finds it: the constant-buffer
// slot and word offset of its address's low word (the "sbufs" entry's
// cb_slot and cb_offset).
struct StorageBufferInput {
    int32_t CbSlot = 0;
    int32_t CbOffset = 0;
    // The GPU address the shader code sees; when not given the host picks
    // one, aligned to 64 KiB, above 4 GiB and clear of the other buffers.
    std::optional<uint64_t> Address = std::nullopt;
    // The words of the bound buffer before the dispatch. The buffer starts
    // at Address, or, with unaligned storage buffers, at Address rounded down
    // to the storage-buffer offset alignment; so does Expected.
    std::vector<uint32_t> Initial{};
    // The words after the dispatch; not given: Initial, unchanged.
    std::optional<std::vector<uint32_t>> Expected = std::nullopt;
    // What each expected word holds, named in a failure at the first
    // differing word; may be shorter than the buffer or empty.
    std::vector<std::string> WordNames{};
};

struct DispatchGrid {
    uint32_t X = 1;
    uint32_t Y = 1;
    uint32_t Z = 1;
};

struct ExecutionInputs {
    std::vector<ConstantBufferInput> ConstantBuffers{};
    std::vector<StorageBufferInput> StorageBuffers{};
    DispatchGrid Grid{};
    SupportBufferValues Support{};
    // Every texture and image the module binds, each element of an array.
    std::vector<TextureInput> Textures{};
    std::vector<TextureInput> Images{};
};

// How the translation was set up for storage buffers: the job's
// "sbuf_align", when it gave one, is the alignment of unaligned storage
// buffers (a power of two, at least 4).
struct StorageBufferMode {
    std::optional<int32_t> UnalignedAlignment;
};

struct StorageBufferOutput {
    int32_t Binding = 0;
    uint64_t Address = 0;
    std::vector<uint32_t> Words;
};

struct ExecutionOutput {
    // One per ExecutionInputs::StorageBuffers entry, in that order.
    std::vector<StorageBufferOutput> StorageBuffers;
    // One per ExecutionInputs::Images entry, in that order (empty words for
    // a multisample image, which is not read back).
    std::vector<ImageOutput> Images;
};

// Everything of a run that does not depend on the device, for hosts of other
// APIs: the description and the case checked against each other, every
// storage buffer placed in the GPU address space and the constant-buffer
// words made with their addresses.
struct PreparedStorageBuffer {
    int32_t Binding = 0;
    std::size_t Input = 0; // index into ExecutionInputs::StorageBuffers
    uint64_t Address = 0;
};

struct PreparedBuffers {
    // The support buffer's bytes (binding 0).
    std::vector<uint8_t> Support;
    // Per "cbufs" entry of the description, its binding and words.
    std::vector<std::pair<int32_t, std::vector<uint32_t>>> ConstantBuffers;
    // Per "sbufs" entry of the description, in its order.
    std::vector<PreparedStorageBuffer> StorageBuffers;
};

// ArgumentException or NotImplementedException as Execute raises them.
PreparedBuffers PrepareBuffers(const ResourceDescription& resources, const ExecutionInputs& inputs,
                               const StorageBufferMode& mode = {});

// Runs the module once. A description, inputs or module that do not fit
// together are ArgumentExceptions; Vulkan failures and any validation-layer
// report are InvalidOperationExceptions with the layer's messages.
ExecutionOutput Execute(std::span<const uint32_t> module, const ResourceDescription& resources,
                        const ExecutionInputs& inputs, const StorageBufferMode& mode = {});

// "c0[0x110]": the constant-buffer slot and byte offset of a storage
// buffer's address, as failures name the buffer.
std::string StorageBufferName(int32_t cbSlot, int32_t cbOffset);

} // namespace TestSupport::Vulkan
