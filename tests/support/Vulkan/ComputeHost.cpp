/*
 * Runs one compute shader module on the test device and returns what it left in its storage
 * buffers and images. Execute calls Run and turns reports of the validation layer into an
 * exception. Run checks the description, gives storage buffers places in an imaginary GPU address
 * space, writes those addresses into the constant buffers, then binds, dispatches, waits and
 * copies back. PrepareBuffers does the checks, the placing and the constant words alone, without a
 * device. Several lists are matched by index, so their common order, that of the description, has
 * to be kept.
 */
#include "support/Vulkan/ComputeHost.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "Tarnvale.Common/Exceptions.h"
#include "support/Vulkan/ComputeDevice.h"
#include "support/Vulkan/HostObjects.h"
#include "support/Vulkan/SpirvModule.h"
#include "support/Vulkan/TextureResources.h"

namespace TestSupport::Vulkan {

namespace {

using Tarnvale::Common::ArgumentException;
using Tarnvale::Common::Exception;
using Tarnvale::Common::InvalidOperationException;

// The constant buffers a translated module declares: 4096 four-component
// vectors of 32-bit words.
constexpr uint32_t ConstantBufferWords = 4096 * 4;
// 16384 words of 4 bytes, which is 65536 bytes.
constexpr uint64_t ConstantBufferBytes = ConstantBufferWords * 4;

// Where the host starts handing out storage-buffer addresses: above 4 GiB, so
// that the high word of every address matters.
constexpr uint64_t FirstAddress = 0x0000'0005'0000'0000ull;
// Addresses the host picks are multiples of this, and at least this much space lies between a
// picked buffer and the end of the one that moved the cursor, so a small overrun in a module does
// not land in a neighbour.
constexpr uint64_t AddressGranule = 0x1'0000ull;

// Long enough for any test dispatch on a loaded machine; a module that loops
// forever fails instead of hanging the test.
constexpr uint64_t DispatchTimeoutNs = 20'000'000'000ull;

// Without leading zeros: 80 gives "0x50". The longest text is 18 characters and the terminator,
// which fits.
std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIX64, value);
    return text;
}

// Padded to eight digits, unlike Hex, since it shows a whole 32-bit word: 5 gives "0x00000005".
std::string Word(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// The alignment must not be 0, and the sum must not pass 64 bits; the caller checks for the
// latter. AlignUp(0x500010010, 0x10000) is 0x500020000, and a value already aligned stays as it
// is.
uint64_t AlignUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

HostBuffer MakeBuffer(ComputeDevice& device, Cleanup& cleanup, std::span<const uint8_t> contents,
                      VkBufferUsageFlags usage) {
    return MakeHostBuffer(device, cleanup, contents, usage);
}

// A view of the same memory in the host's byte order, not a copy: the vector has to outlive it and
// keep its size.
std::span<const uint8_t> Bytes(const std::vector<uint32_t>& words) {
    return {reinterpret_cast<const uint8_t*>(words.data()), words.size() * sizeof(uint32_t)};
}

// A storage buffer of the description matched with the case's contents.
struct PlacedStorageBuffer {
    // Points into the description's own vector, which must stay alive and unchanged; its position
    // there also serves as the sort key.
    const StorageBufferEntry* Entry = nullptr;
    std::size_t Input = 0; // index into ExecutionInputs::StorageBuffers
    // The address the module is told. It may lie past BoundStart when the mode allows unaligned
    // buffers.
    uint64_t Address = 0;
    uint64_t BoundStart = 0; // GPU address of the bound buffer's first byte
    // Size of the whole bound buffer, counted from BoundStart and not from Address.
    uint64_t Bytes = 0;
};

// Descriptor set 0 has one number space for all kinds of resource, so buffers, textures and images
// are checked against one map. Binding 0 is in it from the start.
void CheckBindings(const ResourceDescription& resources) {
    std::map<int32_t, std::string> taken{{0, "the support buffer"}};
    auto take = [&](int32_t binding, const std::string& what) {
        // emplace leaves an existing entry alone, so on a clash `at` still names the first owner
        // for the message.
        auto [at, added] = taken.emplace(binding, what);
        if (!added) {
            throw ArgumentException("Binding " + std::to_string(binding) + " is given to both " + at->second +
                                    " and " + what + ".");
        }
    };
    for (const ConstantBufferEntry& entry : resources.ConstantBuffers) {
        take(entry.Binding, "constant buffer slot " + std::to_string(entry.Slot));
    }
    for (const StorageBufferEntry& entry : resources.StorageBuffers) {
        take(entry.Binding, "storage buffer " + StorageBufferName(entry.CbSlot, entry.CbOffset));
    }
    for (bool image : {false, true}) {
        // A length of 0 or less counts as one element. An array of 3 at binding 4 takes 4, 5 and
        // 6.
        for (const TextureEntry& entry : image ? resources.Images : resources.Textures) {
            // An array takes one binding per element.
            for (int32_t element = 0; element < std::max(entry.ArrayLength, 1); ++element) {
                // Compared by subtraction because the sum itself could overflow a signed integer:
                // binding INT32_MAX passes for element 0 and is refused for element 1.
                if (entry.Binding > INT32_MAX - element) {
                    throw ArgumentException("The bindings of " + TextureName(image, entry.Handle, entry.CbufSlot, 0) +
                                            " run past the largest binding.");
                }
                take(entry.Binding + element, TextureName(image, entry.Handle, entry.CbufSlot, element));
            }
        }
    }
}

void CheckStage(const ResourceDescription& resources) {
    // A description without a stage is refused as well, not taken for a compute shader.
    if (!resources.Stage.has_value() || *resources.Stage != "cs") {
        throw ArgumentException("The description of \"" + resources.Key + "\" is not of a compute shader (its "
                                "\"stage\" is " +
                                (resources.Stage.has_value() ? "\"" + *resources.Stage + "\"" : "null") + ").");
    }
}

// Checks the workgroup size the module declares and the number of workgroups the case asks for, as
// going past a device limit is invalid use of Vulkan.
void CheckDispatch(const ComputeDevice& device, const ComputeEntryPoint& entry, const DispatchGrid& grid) {
    const VkPhysicalDeviceLimits& limits = device.Limits();
    const std::array<uint32_t, 3> groups{grid.X, grid.Y, grid.Z};
    // Multiplied in 64 bits and compared after the loop, because every axis can be within its own
    // limit while the product is not: 64 x 64 x 1 is 4096 invocations, too many for a device that
    // allows 1024.
    uint64_t invocations = 1;
    for (std::size_t i = 0; i < 3; ++i) {
        const char axis = static_cast<char>('x' + i);
        if (entry.WorkgroupSize[i] == 0 || entry.WorkgroupSize[i] > limits.maxComputeWorkGroupSize[i]) {
            throw ArgumentException("The module's workgroup size " + std::string(1, axis) + " is " +
                                    std::to_string(entry.WorkgroupSize[i]) + "; the device allows 1 to " +
                                    std::to_string(limits.maxComputeWorkGroupSize[i]) + ".");
        }
        invocations *= entry.WorkgroupSize[i];
        // Vulkan accepts a count of 0 but then runs nothing, which would leave the buffers as they
        // were; here it is an error.
        if (groups[i] == 0 || groups[i] > limits.maxComputeWorkGroupCount[i]) {
            throw ArgumentException("The grid's " + std::string(1, axis) + " is " + std::to_string(groups[i]) +
                                    "; the device allows 1 to " +
                                    std::to_string(limits.maxComputeWorkGroupCount[i]) + " workgroups.");
        }
    }
    if (invocations > limits.maxComputeWorkGroupInvocations) {
        throw ArgumentException("The module's workgroup has " + std::to_string(invocations) +
                                " invocations; the device allows " +
                                std::to_string(limits.maxComputeWorkGroupInvocations) + ".");
    }
}

// Checks the case against the description, then gives each described buffer an address and a
// range, and returns them in the description's order. An address the case gives is kept; the
// others are picked above what is placed already.
std::vector<PlacedStorageBuffer> PlaceStorageBuffers(const ResourceDescription& resources,
                                                     const ExecutionInputs& inputs, const StorageBufferMode& mode) {
    if (mode.UnalignedAlignment.has_value()) {
        int32_t alignment = *mode.UnalignedAlignment;
        // The test against 4 comes first and turns away negative numbers, so the cast to unsigned
        // only sees positive ones.
        if (alignment < 4 || !std::has_single_bit(static_cast<uint32_t>(alignment))) {
            throw ArgumentException("The storage-buffer alignment " + std::to_string(alignment) +
                                    " is not a power of two of at least 4.");
        }
    }
    for (std::size_t i = 0; i < inputs.StorageBuffers.size(); ++i) {
        const StorageBufferInput& input = inputs.StorageBuffers[i];
        std::string name = StorageBufferName(input.CbSlot, input.CbOffset);
        for (std::size_t j = 0; j < i; ++j) {
            if (inputs.StorageBuffers[j].CbSlot == input.CbSlot && inputs.StorageBuffers[j].CbOffset == input.CbOffset) {
                throw ArgumentException("The case describes storage buffer " + name + " twice.");
            }
        }
        // One half of a match in both directions: here each buffer of the case must be in the
        // description, and the placing loop demands the reverse.
        bool bound = std::any_of(resources.StorageBuffers.begin(), resources.StorageBuffers.end(),
                                 [&](const StorageBufferEntry& entry) {
                                     return entry.CbSlot == input.CbSlot && entry.CbOffset == input.CbOffset;
                                 });
        if (!bound) {
            throw ArgumentException("The case describes storage buffer " + name +
                                    ", which the module does not bind.");
        }
        // Vulkan has no buffers of size 0, and the placing below needs at least one byte at the
        // address.
        if (input.Initial.empty()) {
            throw ArgumentException("Storage buffer " + name + " has no initial words.");
        }
        if (input.Expected.has_value() && input.Expected->size() != input.Initial.size()) {
            throw ArgumentException("Storage buffer " + name + " has " + std::to_string(input.Initial.size()) +
                                    " initial words but " + std::to_string(input.Expected->size()) +
                                    " expected words.");
        }
    }

    std::vector<PlacedStorageBuffer> placed;
    // The next address to hand out. It only moves up.
    uint64_t cursor = FirstAddress;
    // Buffers with a given address first, so that the picked ones can avoid them.
    for (int pass = 0; pass < 2; ++pass) {
        for (const StorageBufferEntry& entry : resources.StorageBuffers) {
            std::string name = StorageBufferName(entry.CbSlot, entry.CbOffset);
            auto input = std::find_if(inputs.StorageBuffers.begin(), inputs.StorageBuffers.end(),
                                      [&](const StorageBufferInput& candidate) {
                                          return candidate.CbSlot == entry.CbSlot &&
                                                 candidate.CbOffset == entry.CbOffset;
                                      });
            if (input == inputs.StorageBuffers.end()) {
                throw ArgumentException("The module binds storage buffer " + name + " (binding " +
                                        std::to_string(entry.Binding) + "), which the case does not describe.");
            }
            // Pass 0 takes the buffers with a given address and pass 1 those without, so an entry
            // is placed in exactly one of them.
            if (input->Address.has_value() != (pass == 0)) {
                continue;
            }
            PlacedStorageBuffer buffer;
            buffer.Entry = &entry;
            buffer.Input = static_cast<std::size_t>(input - inputs.StorageBuffers.begin());
            buffer.Bytes = input->Initial.size() * 4ull;
            buffer.Address = input->Address.value_or(cursor);
            // Without the mode the alignment is 1, the mask below keeps every bit, and the buffer
            // is bound exactly at its address.
            uint64_t alignment = mode.UnalignedAlignment.has_value() ? static_cast<uint64_t>(*mode.UnalignedAlignment)
                                                                     : 1;
            // Rounds down to the alignment. With 16, address 0x500000014 is bound from
            // 0x500000010, and the case's initial words start there, 4 bytes before the address
            // the module reads.
            buffer.BoundStart = buffer.Address & ~(alignment - 1);
            // Can fail only for a given address without the unaligned mode, as that mode's
            // alignment is at least 4.
            if (buffer.BoundStart % 4 != 0) {
                throw ArgumentException("Storage buffer " + name + " starts at " + Hex(buffer.BoundStart) +
                                        ", which is not a multiple of 4.");
            }
            // At least one byte must remain from the address on. This also keeps the subtraction
            // `Bytes - (Address - BoundStart)`, used below and for the size word, from wrapping.
            if (buffer.Address - buffer.BoundStart >= buffer.Bytes) {
                throw ArgumentException("Storage buffer " + name + " ends before its address " + Hex(buffer.Address) +
                                        ".");
            }
            // Written as a subtraction so that the test cannot overflow itself; after it, the sum
            // for `end` is known to fit.
            if (buffer.BoundStart > UINT64_MAX - buffer.Bytes) {
                throw ArgumentException("Storage buffer " + name + " runs past the end of the address space.");
            }
            if (buffer.Bytes - (buffer.Address - buffer.BoundStart) > UINT32_MAX) {
                throw ArgumentException("Storage buffer " + name + " is larger than its 32-bit size word can say.");
            }
            uint64_t end = buffer.BoundStart + buffer.Bytes;
            for (const PlacedStorageBuffer& other : placed) {
                // Both ranges exclude their end, so buffers that merely touch are allowed.
                if (buffer.BoundStart < other.BoundStart + other.Bytes && other.BoundStart < end) {
                    throw ArgumentException("Storage buffers " + name + " and " +
                                            StorageBufferName(other.Entry->CbSlot, other.Entry->CbOffset) +
                                            " overlap in the GPU address space.");
                }
            }
            // The condition leaves room for both the gap and the rounding, so AlignUp cannot
            // overflow. A 16-byte buffer at 0x500000000 ends at 0x500000010 and moves the cursor
            // to 0x500020000. If the cursor has to stay where it is, a collision is still caught
            // by the overlap test.
            if (end <= UINT64_MAX - 2 * AddressGranule) {
                cursor = std::max(cursor, AlignUp(end + AddressGranule, AddressGranule));
            }
            placed.push_back(buffer);
        }
    }
    // Back in the description's order.
    std::sort(placed.begin(), placed.end(), [&](const PlacedStorageBuffer& a, const PlacedStorageBuffer& b) {
        // All the pointers are into one vector, so comparing them compares positions. Run relies
        // on this order when it pairs buffers with bindings.
        return a.Entry < b.Entry;
    });
    return placed;
}

// The words of each bound constant buffer: the case's contents, with the
// address, high word and size of every storage buffer whose address the
// module reads from that buffer.
std::vector<std::vector<uint32_t>> ConstantBufferContents(const ResourceDescription& resources,
                                                          const ExecutionInputs& inputs,
                                                          const std::vector<PlacedStorageBuffer>& storage) {
    for (std::size_t i = 0; i < inputs.ConstantBuffers.size(); ++i) {
        const ConstantBufferInput& input = inputs.ConstantBuffers[i];
        for (std::size_t j = 0; j < i; ++j) {
            if (inputs.ConstantBuffers[j].Slot == input.Slot) {
                throw ArgumentException("The case gives constant buffer slot " + std::to_string(input.Slot) +
                                        " twice.");
            }
        }
        // Makes the copy below fit, since each target has exactly this many words.
        if (input.Words.size() > ConstantBufferWords) {
            throw ArgumentException("The case gives constant buffer slot " + std::to_string(input.Slot) + " " +
                                    std::to_string(input.Words.size()) + " words; it holds " +
                                    std::to_string(ConstantBufferWords) + ".");
        }
    }

    std::vector<std::vector<uint32_t>> contents;
    for (const ConstantBufferEntry& entry : resources.ConstantBuffers) {
        // Always the full size; words the case does not give are 0.
        std::vector<uint32_t> words(ConstantBufferWords, 0);
        // Stays null when the case says nothing about this slot, and the host's words then go in
        // unchecked.
        const std::vector<uint32_t>* given = nullptr;
        for (const ConstantBufferInput& input : inputs.ConstantBuffers) {
            if (input.Slot == entry.Slot) {
                given = &input.Words;
                std::copy(input.Words.begin(), input.Words.end(), words.begin());
            }
        }
        for (const PlacedStorageBuffer& buffer : storage) {
            if (buffer.Entry->CbSlot != entry.Slot) {
                continue;
            }
            std::string name = StorageBufferName(buffer.Entry->CbSlot, buffer.Entry->CbOffset);
            // The offset counts words, not bytes. Three words from it have to fit, so 16381 is the
            // last one accepted.
            auto first = static_cast<uint32_t>(buffer.Entry->CbOffset);
            if (first + 2 >= ConstantBufferWords) {
                throw ArgumentException("The address of storage buffer " + name +
                                        " lies past the end of its constant buffer.");
            }
            // What is left from the address to the end: 32 bytes bound from 0x500000010 with
            // address 0x500000014 give 28.
            uint64_t size = buffer.Bytes - (buffer.Address - buffer.BoundStart);
            // Low word, high word, size. Address 0x500020000 is stored as 0x00020000 and
            // 0x00000005.
            const std::array<uint32_t, 3> values{static_cast<uint32_t>(buffer.Address),
                                                 static_cast<uint32_t>(buffer.Address >> 32),
                                                 static_cast<uint32_t>(size)};
            for (uint32_t k = 0; k < 3; ++k) {
                uint32_t index = first + k;
                // A word the case leaves 0 is free for the host.
                if (given != nullptr && index < given->size() && (*given)[index] != 0 &&
                    (*given)[index] != values[k]) {
                    throw ArgumentException("The case gives constant buffer slot " + std::to_string(entry.Slot) +
                                            " word " + std::to_string(index) + " as " + Word((*given)[index]) +
                                            ", where the host puts storage buffer " + name + "'s " +
                                            (k == 2 ? "size" : "address") + " " + Word(values[k]) + ".");
                }
                // Reached when the case left the word 0, did not give it, or gave the very value
                // the host needs.
                words[index] = values[k];
            }
        }
        // One element for each constant buffer of the description, in its order; the callers match
        // them by index.
        contents.push_back(std::move(words));
    }
    return contents;
}

ExecutionOutput Run(ComputeDevice& device, std::span<const uint32_t> module, const ResourceDescription& resources,
                    const ExecutionInputs& inputs, const StorageBufferMode& mode) {
    // The checks that need no device come first, so a faulty case throws before a Vulkan object
    // exists.
    CheckStage(resources);
    CheckBindings(resources);
    ComputeEntryPoint entry = FindComputeEntryPoint(module, "the module of \"" + resources.Key + "\"");
    std::vector<PlacedStorageBuffer> storage = PlaceStorageBuffers(resources, inputs, mode);
    std::vector<std::vector<uint32_t>> constants = ConstantBufferContents(resources, inputs, storage);

    CheckDispatch(device, entry, inputs.Grid);
    // Devices may bind less than the module's fixed 65536 bytes. This is a limit of the device and
    // not a mistake in the case, hence the other exception type.
    if (device.Limits().maxUniformBufferRange < ConstantBufferBytes) {
        throw InvalidOperationException("The device binds at most " +
                                        std::to_string(device.Limits().maxUniformBufferRange) +
                                        " bytes of a uniform buffer; constant buffers take 65536.");
    }
    VkDevice vk = device.Device();
    // Each object made below registers its destruction here right after its creation, so that a
    // throw further down finds it registered.
    Cleanup cleanup(device);

    // Buffers, in binding order of the description: support, constant, storage.
    std::vector<uint8_t> support = FormatSupportBuffer(inputs.Support);
    HostBuffer supportBuffer = MakeBuffer(device, cleanup, support, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT);
    std::vector<HostBuffer> constantBuffers;
    for (const std::vector<uint32_t>& words : constants) {
        constantBuffers.push_back(MakeBuffer(device, cleanup, Bytes(words), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT));
    }
    std::vector<HostBuffer> storageBuffers;
    for (const PlacedStorageBuffer& buffer : storage) {
        const StorageBufferInput& input = inputs.StorageBuffers[buffer.Input];
        // Compares the whole bound range, including bytes before the address, because that is what
        // the descriptor covers.
        if (buffer.Bytes > device.Limits().maxStorageBufferRange) {
            throw ArgumentException("Storage buffer " + StorageBufferName(input.CbSlot, input.CbOffset) +
                                    " is larger than the device binds.");
        }
        storageBuffers.push_back(MakeBuffer(device, cleanup, Bytes(input.Initial), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT));
    }
    // The callback holds a reference to the local `cleanup`, so neither it nor a copy may be used
    // after this function.
    TextureDevice textureDevice{device.PhysicalDevice(), vk,
                                [&cleanup](std::function<void()> action) { cleanup.Add(std::move(action)); }};
    TextureBindings textures(textureDevice, resources, inputs.Textures, inputs.Images, 0, VK_SHADER_STAGE_COMPUTE_BIT);
    StopOnValidationReport(device, "creating the textures and images");

    // Set 0 as the description lays it out.
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    // One descriptor per binding, visible to the compute stage only.
    auto addBinding = [&](int32_t binding, VkDescriptorType type) {
        VkDescriptorSetLayoutBinding layoutBinding{};
        layoutBinding.binding = static_cast<uint32_t>(binding);
        layoutBinding.descriptorType = type;
        layoutBinding.descriptorCount = 1;
        layoutBinding.stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
        bindings.push_back(layoutBinding);
    };
    addBinding(0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER);
    for (const ConstantBufferEntry& constantBuffer : resources.ConstantBuffers) {
        addBinding(constantBuffer.Binding, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER);
    }
    for (const PlacedStorageBuffer& buffer : storage) {
        addBinding(buffer.Entry->Binding, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
    }
    // The entries up to here are buffers and are written by the loop below; those appended next
    // belong to the textures, which write their own.
    const std::size_t bufferBindings = bindings.size();
    bindings.insert(bindings.end(), textures.LayoutBindings().begin(), textures.LayoutBindings().end());
    VkDescriptorSetLayoutCreateInfo setLayoutInfo{};
    setLayoutInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    setLayoutInfo.bindingCount = static_cast<uint32_t>(bindings.size());
    setLayoutInfo.pBindings = bindings.data();
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    CheckVulkan(vkCreateDescriptorSetLayout(vk, &setLayoutInfo, nullptr, &setLayout), "vkCreateDescriptorSetLayout");
    cleanup.Add([vk, setLayout] { vkDestroyDescriptorSetLayout(vk, setLayout, nullptr); });

    const ComputePipeline made =
        MakeComputePipeline(device, cleanup, module, entry.Name, std::span<const VkDescriptorSetLayout>(&setLayout, 1));
    VkPipelineLayout pipelineLayout = made.Layout;
    VkPipeline pipeline = made.Pipeline;

    std::vector<VkDescriptorPoolSize> poolSizes;
    // The extra one is the support buffer.
    poolSizes.push_back({VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, static_cast<uint32_t>(1 + constantBuffers.size())});
    // Vulkan does not allow a pool size with a count of 0, so the type is left out when there are
    // no storage buffers.
    if (!storageBuffers.empty()) {
        poolSizes.push_back({VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, static_cast<uint32_t>(storageBuffers.size())});
    }
    textures.AddPoolSizes(poolSizes);
    VkDescriptorPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    // The one set is never freed on its own; it goes with the pool.
    poolInfo.maxSets = 1;
    poolInfo.poolSizeCount = static_cast<uint32_t>(poolSizes.size());
    poolInfo.pPoolSizes = poolSizes.data();
    VkDescriptorPool pool = VK_NULL_HANDLE;
    CheckVulkan(vkCreateDescriptorPool(vk, &poolInfo, nullptr, &pool), "vkCreateDescriptorPool");
    cleanup.Add([vk, pool] { vkDestroyDescriptorPool(vk, pool, nullptr); });

    VkDescriptorSetAllocateInfo setInfo{};
    setInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    setInfo.descriptorPool = pool;
    setInfo.descriptorSetCount = 1;
    setInfo.pSetLayouts = &setLayout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    CheckVulkan(vkAllocateDescriptorSets(vk, &setInfo, &set), "vkAllocateDescriptorSets");

    // Every binding of `bindings`, in the same order.
    std::vector<VkDescriptorBufferInfo> bufferInfos;
    // Support, constant, storage: the same order in which the layout bindings were added. The loop
    // below pairs them by index, so a change to one order needs the same change to the other.
    bufferInfos.push_back({supportBuffer.Buffer, 0, VK_WHOLE_SIZE});
    for (const HostBuffer& buffer : constantBuffers) {
        bufferInfos.push_back({buffer.Buffer, 0, VK_WHOLE_SIZE});
    }
    for (const HostBuffer& buffer : storageBuffers) {
        bufferInfos.push_back({buffer.Buffer, 0, VK_WHOLE_SIZE});
    }
    std::vector<VkWriteDescriptorSet> writes;
    for (std::size_t i = 0; i < bufferBindings; ++i) {
        VkWriteDescriptorSet write{};
        write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        write.dstSet = set;
        write.dstBinding = bindings[i].binding;
        write.descriptorCount = 1;
        write.descriptorType = bindings[i].descriptorType;
        // Points into `bufferInfos`, which is complete by now; adding to it after this could move
        // its elements and leave the pointers dangling until vkUpdateDescriptorSets has read them.
        write.pBufferInfo = &bufferInfos[i];
        writes.push_back(write);
    }
    vkUpdateDescriptorSets(vk, static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);
    textures.WriteDescriptors(set);
    StopOnValidationReport(device, "vkUpdateDescriptorSets");

    VkCommandPoolCreateInfo commandPoolInfo{};
    commandPoolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    commandPoolInfo.queueFamilyIndex = device.QueueFamily();
    VkCommandPool commandPool = VK_NULL_HANDLE;
    CheckVulkan(vkCreateCommandPool(vk, &commandPoolInfo, nullptr, &commandPool), "vkCreateCommandPool");
    // The command buffer allocated from this pool needs no cleanup of its own.
    cleanup.Add([vk, commandPool] { vkDestroyCommandPool(vk, commandPool, nullptr); });

    VkCommandBufferAllocateInfo commandInfo{};
    commandInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    commandInfo.commandPool = commandPool;
    commandInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    commandInfo.commandBufferCount = 1;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    CheckVulkan(vkAllocateCommandBuffers(vk, &commandInfo, &commands), "vkAllocateCommandBuffers");

    VkCommandBufferBeginInfo beginInfo{};
    beginInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    beginInfo.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    CheckVulkan(vkBeginCommandBuffer(commands, &beginInfo), "vkBeginCommandBuffer");
    // Recorded before the dispatch, so that the module finds the texture contents in place.
    textures.RecordUploads(commands);
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
    vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipelineLayout, 0, 1, &set, 0, nullptr);
    vkCmdDispatch(commands, inputs.Grid.X, inputs.Grid.Y, inputs.Grid.Z);
    // The fence tells that the work is over but does not make the shader's writes visible to the
    // host; this barrier does. Host-coherent memory only spares the explicit invalidation of the
    // mapped range.
    VkMemoryBarrier toHost{};
    toHost.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    toHost.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT;
    toHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &toHost,
                         0, nullptr, 0, nullptr);
    textures.RecordReadbacks(commands, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
    CheckVulkan(vkEndCommandBuffer(commands), "vkEndCommandBuffer");
    StopOnValidationReport(device, "the dispatch's command buffer");

    VkFenceCreateInfo fenceInfo{};
    fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    VkFence fence = VK_NULL_HANDLE;
    CheckVulkan(vkCreateFence(vk, &fenceInfo, nullptr, &fence), "vkCreateFence");
    cleanup.Add([vk, fence] { vkDestroyFence(vk, fence, nullptr); });

    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    CheckVulkan(vkQueueSubmit(device.Queue(), 1, &submit, fence), "vkQueueSubmit");
    VkResult waited = vkWaitForFences(vk, 1, &fence, VK_TRUE, DispatchTimeoutNs);
    // Handled before CheckVulkan, which would throw too but without marking the device.
    if (waited == VK_TIMEOUT) {
        // Set before the throw, so the flag is already up when unwinding starts to destroy the
        // locals.
        device.Abandon();
        throw InvalidOperationException("The dispatch did not finish within " +
                                        std::to_string(DispatchTimeoutNs / 1'000'000'000ull) +
                                        " seconds; the device is abandoned.");
    }
    CheckVulkan(waited, "vkWaitForFences");

    ExecutionOutput output;
    // Ordered as in the case, while `storage` follows the description; `Input` leads from one to
    // the other.
    output.StorageBuffers.resize(inputs.StorageBuffers.size());
    for (std::size_t i = 0; i < storage.size(); ++i) {
        StorageBufferOutput& result = output.StorageBuffers[storage[i].Input];
        result.Binding = storage[i].Entry->Binding;
        result.Address = storage[i].Address;
        result.Words.resize(storage[i].Bytes / 4);
        // Copies from BoundStart, including the words before the address, so the result lines up
        // with the initial words one to one.
        std::memcpy(result.Words.data(), storageBuffers[i].Mapped, storage[i].Bytes);
    }
    // Read while the resources still exist, as `cleanup` ends with this function.
    output.Images = textures.ReadImages();
    return output;
}

// Puts each report on an indented line of its own, in the order of arrival.
std::string JoinMessages(const std::vector<std::string>& messages) {
    std::string text = "The validation layer reported:";
    for (const std::string& message : messages) {
        text += "\n  " + message;
    }
    return text;
}

} // namespace

// Shares its checks and placing with Run, so both give a case the same addresses and constant
// words. No device is involved, so device limits are not checked.
PreparedBuffers PrepareBuffers(const ResourceDescription& resources, const ExecutionInputs& inputs,
                               const StorageBufferMode& mode) {
    CheckStage(resources);
    CheckBindings(resources);
    std::vector<PlacedStorageBuffer> storage = PlaceStorageBuffers(resources, inputs, mode);
    std::vector<std::vector<uint32_t>> constants = ConstantBufferContents(resources, inputs, storage);
    PreparedBuffers prepared;
    prepared.Support = FormatSupportBuffer(inputs.Support);
    for (std::size_t i = 0; i < constants.size(); ++i) {
        // Index i is the same buffer in both lists. The words are moved out, and `constants` is
        // not used afterwards.
        prepared.ConstantBuffers.emplace_back(resources.ConstantBuffers[i].Binding, std::move(constants[i]));
    }
    for (const PlacedStorageBuffer& buffer : storage) {
        // Gives the index of the case's buffer instead of its contents, which the caller finds
        // there.
        prepared.StorageBuffers.push_back({buffer.Entry->Binding, buffer.Input, buffer.Address});
    }
    return prepared;
}

// Takes the offset in words and prints it in bytes: slot 1 and offset 20 give "c1[0x50]".
std::string StorageBufferName(int32_t cbSlot, int32_t cbOffset) {
    return "c" + std::to_string(cbSlot) + "[" + Hex(static_cast<uint64_t>(cbOffset) * 4) + "]";
}

// A run succeeds only if nothing was thrown and nothing was reported: output that was read back
// correctly is still given up when the layer complained.
ExecutionOutput Execute(std::span<const uint32_t> module, const ResourceDescription& resources,
                        const ExecutionInputs& inputs, const StorageBufferMode& mode) {
    // Outside the try block, so an error in creating the device reaches the caller unchanged.
    ComputeDevice& device = ComputeDevice::Get();
    // Reports left from creating the device belong to this first run.
    ExecutionOutput output;
    try {
        output = Run(device, module, resources, inputs, mode);
    } catch (const Exception& error) {
        // What the layer said is usually the reason a Vulkan call failed.
        std::vector<std::string> messages = device.TakeValidationMessages();
        // Run's locals are destroyed before this handler starts, so reports from destroying its
        // objects are among these messages.
        if (messages.empty()) {
            // Rethrows the original object, so its type, ArgumentException for example, is kept.
            throw;
        }
        // With reports at hand the type becomes InvalidOperationException whatever it was, and the
        // first message stays in front.
        throw InvalidOperationException(error.Message() + "\n" + JoinMessages(messages));
    }
    // Asked after Run has returned, so that reports from the destruction of its objects count as
    // well.
    std::vector<std::string> messages = device.TakeValidationMessages();
    if (!messages.empty()) {
        throw InvalidOperationException(JoinMessages(messages));
    }
    return output;
}

} // namespace TestSupport::Vulkan
