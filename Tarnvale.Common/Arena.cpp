#include "Tarnvale.Common/Arena.h"

#include <algorithm>

namespace Tarnvale::Common {

Arena::~Arena() {
    for (auto it = destructors_.rbegin(); it != destructors_.rend(); ++it) {
        it->destroy(it->object);
    }
}

void* Arena::AllocateInNewChunk(std::size_t size, std::size_t alignment) {
    if (size == 0) {
        size = 1;
        // A zero-size request may still fit in the current chunk.
        auto current = reinterpret_cast<std::uintptr_t>(cursor_);
        std::uintptr_t aligned = (current + alignment - 1) & ~(static_cast<std::uintptr_t>(alignment) - 1);
        if (cursor_ != nullptr && aligned + size <= reinterpret_cast<std::uintptr_t>(end_)) {
            cursor_ = reinterpret_cast<std::byte*>(aligned + size);
            bytesAllocated_ += size;
            return reinterpret_cast<void*>(aligned);
        }
    }
    // Large requests get a chunk of their own so that the current chunk's
    // remaining space is not wasted.
    std::size_t chunkSize = std::max(ChunkSize, size + alignment);
    // Not value-initialised: every byte is constructed over before use.
    chunks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[chunkSize]));
    std::byte* chunk = chunks_.back().get();
    auto start = reinterpret_cast<std::uintptr_t>(chunk);
    std::uintptr_t alignedStart = (start + alignment - 1) & ~(static_cast<std::uintptr_t>(alignment) - 1);
    bytesAllocated_ += size;
    if (size + alignment > ChunkSize / 4) {
        // The current chunk keeps serving small requests.
        return reinterpret_cast<void*>(alignedStart);
    }
    cursor_ = reinterpret_cast<std::byte*>(alignedStart + size);
    end_ = chunk + chunkSize;
    return reinterpret_cast<void*>(alignedStart);
}

void Arena::RegisterDestructor(void* object, void (*destroy)(void*)) {
    destructors_.push_back({object, destroy});
}

} // namespace Tarnvale::Common
