#pragma once
// Where a Load, Store or atomic operation goes. The operation's first source
// names the target inside that storage; the following sources index into it.

#include <cstdint>
#include <string_view>

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

// X(name, value): one row per kind, in value order.
#define TARNVALE_IR_STORAGE_KINDS(X) \
    X(None, 0)            /* no memory access */ \
    X(Input, 1)           /* IoVariable, then vertex, location and component indices */ \
    X(InputPerPatch, 2)   /* as Input, tessellation per-patch inputs */ \
    X(Output, 3)          /* IoVariable, then indices as for Input */ \
    X(OutputPerPatch, 4)  /* as Output, tessellation per-patch outputs */ \
    X(ConstantBuffer, 5)  /* binding, then field index and element indices */ \
    X(StorageBuffer, 6)   /* binding, then field index and element index */ \
    X(LocalMemory, 7)     /* memory id, then the element index of an array */ \
    X(SharedMemory, 8)    /* as LocalMemory */ \
    X(SharedMemory8, 9)   /* shared memory accessed as bytes */ \
    X(SharedMemory16, 10) /* shared memory accessed as 16-bit halves */ \
    X(GlobalMemory, 11)   /* low and high halves of a 64-bit byte address */ \
    X(GlobalMemoryS8, 12) /* a byte with sign extension */ \
    X(GlobalMemoryS16, 13) /* 16 bits with sign extension */ \
    X(GlobalMemoryU8, 14) /* a byte with zero extension */ \
    X(GlobalMemoryU16, 15) /* 16 bits with zero extension */

// One byte, so that it packs into an operation beside its flags.
enum class StorageKind : uint8_t {
#define TARNVALE_X(name, value) name = value,
    TARNVALE_IR_STORAGE_KINDS(TARNVALE_X)
#undef TARNVALE_X
};

inline constexpr int32_t StorageKindCount = 16;

// The member name of a kind, or the empty text for a value that is no member.
constexpr std::string_view StorageKindName(StorageKind kind) noexcept {
    switch (kind) {
#define TARNVALE_X(name, value) \
    case StorageKind::name:     \
        return #name;
        TARNVALE_IR_STORAGE_KINDS(TARNVALE_X)
#undef TARNVALE_X
    }
    return {};
}

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
