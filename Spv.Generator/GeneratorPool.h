#pragma once
// GeneratorPool: a chunked pool of builder objects that is rewound, not
// freed, after each module.
//
// The pool owns every object it made; objects are never freed one by one and
// keep whatever contents their last user left, so every user re-initialises
// an object it takes. Objects handed out stay valid (and at the same address)
// for the pool's whole life; after Rewind they count as free and are handed
// out again, first to last.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"

namespace Spv::Generator {

template <typename T>
class GeneratorPool {
public:
    // The chunk list starts with room for 2 x initialChunkCapacity chunks;
    // each chunk holds chunkSize objects. The first chunk is made now.
    GeneratorPool(int32_t initialChunkCapacity, int32_t chunkSize) : chunkSize_(chunkSize) {
        if (initialChunkCapacity < 0) {
            throw Tarnvale::Common::ArgumentOutOfRangeException(
                "The initial chunk capacity of a pool must not be negative.");
        }
        if (chunkSize <= 0) {
            throw Tarnvale::Common::ArgumentOutOfRangeException("The chunk size of a pool must be positive.");
        }
        chunks_.reserve(static_cast<std::size_t>(initialChunkCapacity) * 2);
        AddChunkIfNeeded();
    }

    GeneratorPool(const GeneratorPool&) = delete;
    GeneratorPool& operator=(const GeneratorPool&) = delete;

    // The next free object, with the contents its last user left.
    T* Allocate() {
        ++itemIndex_;
        if (itemIndex_ == chunkSize_) {
            AddChunkIfNeeded();
            itemIndex_ = 0;
        }
        return chunk_ + itemIndex_;
    }

    // Moves to the next chunk, making it if this pool has never been that far.
    void AddChunkIfNeeded() {
        ++chunkIndex_;
        if (static_cast<std::size_t>(chunkIndex_) == chunks_.size()) {
            chunks_.push_back(std::make_unique<T[]>(static_cast<std::size_t>(chunkSize_)));
        }
        chunk_ = chunks_[static_cast<std::size_t>(chunkIndex_)].get();
    }

    // Frees every object at once: the next Allocate returns the first object
    // of the first chunk again.
    void Rewind() noexcept {
        lastUseChunks_ = static_cast<std::size_t>(chunkIndex_) + 1;
        chunkIndex_ = 0;
        itemIndex_ = -1;
        chunk_ = chunks_.front().get();
    }

    // Frees the chunks that the use before the last Rewind did not reach, so
    // that a pool kept for later modules holds what the last module needed,
    // not all that the largest one so far did. Only a rewound pool, whose
    // objects are all free, can be trimmed; otherwise InvalidOperationException.
    void Trim() {
        if (chunkIndex_ != 0 || itemIndex_ != -1) {
            throw Tarnvale::Common::InvalidOperationException("Only a rewound pool can be trimmed.");
        }
        if (chunks_.size() > lastUseChunks_) {
            chunks_.resize(lastUseChunks_);
        }
    }

    int32_t ChunkSize() const noexcept { return chunkSize_; }
    std::size_t ChunkCount() const noexcept { return chunks_.size(); }

private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    // The current chunk's objects.
    T* chunk_ = nullptr;
    int32_t chunkIndex_ = -1;
    // The chunks the use before the last Rewind reached.
    std::size_t lastUseChunks_ = 1;
    int32_t itemIndex_ = -1;
    int32_t chunkSize_;
};

} // namespace Spv::Generator
