#include "Tarnvale.Common/Arena.h"

#include <algorithm>

namespace Tarnvale::Common {

Arena::~Arena() {
    for (auto it = destructors_.rbegin(); it != destructors_.rend(); ++it) {
        it->destroy(it->object);
    }
}

void* Arena::AllocateInNewChunk(std::size_t size, std::size_t alignment, Cursor& run) {
    if (size == 0) {
        size = 1;
        // A zero-size request may still fit in the current chunk.
        auto current = reinterpret_cast<std::uintptr_t>(run.Next);
        std::uintptr_t aligned = (current + alignment - 1) & ~(static_cast<std::uintptr_t>(alignment) - 1);
        if (run.Next != nullptr && aligned + size <= reinterpret_cast<std::uintptr_t>(run.End)) {
            run.Next = reinterpret_cast<std::byte*>(aligned + size);
            bytesAllocated_ += size;
            return reinterpret_cast<void*>(aligned);
        }
    }
    // Large requests get a chunk of their own so that the current chunk's
    // remaining space is not wasted.
    std::size_t chunkSize = std::max(run.ChunkBytes, size + alignment);
    // Not value-initialised: every byte is constructed over before use.
    chunks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[chunkSize]));
    std::byte* chunk = chunks_.back().get();
    auto start = reinterpret_cast<std::uintptr_t>(chunk);
    std::uintptr_t alignedStart = (start + alignment - 1) & ~(static_cast<std::uintptr_t>(alignment) - 1);
    bytesAllocated_ += size;
    if (size + alignment > run.ChunkBytes / 4) {
        // The current chunk keeps serving small requests.
        return reinterpret_cast<void*>(alignedStart);
    }
    run.Next = reinterpret_cast<std::byte*>(alignedStart + size);
    run.End = chunk + chunkSize;
    run.ChunkBytes = std::min(run.ChunkBytes * 2, ChunkSize);
    return reinterpret_cast<void*>(alignedStart);
}

void Arena::RegisterDestructor(void* object, void (*destroy)(void*)) {
    destructors_.push_back({object, destroy});
}

} // namespace Tarnvale::Common
