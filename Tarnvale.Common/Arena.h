#pragma once
// Arena: owns every object built for one translation.
//
// Objects are carved out of large chunks and linked to each other by plain
// pointers. Nothing is freed one by one: removing an object from a list or a
// graph leaves it alive, and all objects die together, in reverse order of
// creation, when the arena is destroyed. Pointers into an arena stay valid for
// the arena's whole life.
//
// The translator keeps one arena per translation for all of its IR: operands,
// nodes, blocks and functions link to each other by plain pointers, compare
// by identity, and live until the translation ends. Containers whose order can
// reach the output keep insertion order (OrderedSet, OrderedMap); hash maps
// keyed by pointers are only looked up, never walked.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Tarnvale::Common {

class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();

    // Where an allocation is carved from. Each lane fills chunks of its own,
    // so that objects of one kind made one after another lie next to each
    // other: the IR's nodes (walked in list order by every pass) and its
    // operands do not interleave with each other or with the use sets,
    // arrays and everything else, and a walk over the nodes reads dense,
    // ascending memory instead of a node every few hundred bytes.
    enum class Lane : uint8_t { General, Nodes, Operands };

    // Raw storage of the given size and alignment (a power of two), valid
    // until the arena dies. The common case, room left in the current chunk,
    // is inline: every IR object comes through here.
    void* Allocate(std::size_t size, std::size_t alignment, Lane lane = Lane::General) {
        Cursor& run = lanes_[static_cast<std::size_t>(lane)];
        const auto current = reinterpret_cast<std::uintptr_t>(run.Next);
        const std::uintptr_t aligned = (current + alignment - 1) & ~(static_cast<std::uintptr_t>(alignment) - 1);
        const auto end = reinterpret_cast<std::uintptr_t>(run.End);
        if (size != 0 && aligned <= end && size <= end - aligned) {
            run.Next = reinterpret_cast<std::byte*>(aligned + size);
            bytesAllocated_ += size;
            return reinterpret_cast<void*>(aligned);
        }
        return AllocateInNewChunk(size, alignment, run);
    }

    // Constructs a T in the arena. Its destructor runs when the arena dies,
    // unless T is trivially destructible or promises that its destructor does
    // no work (see ArenaSkipsDestructor).
    template <typename T, typename... Args>
    T* New(Args&&... args) {
        return NewIn<T>(Lane::General, std::forward<Args>(args)...);
    }

    // As New, in the given lane.
    template <typename T, typename... Args>
    T* NewIn(Lane lane, Args&&... args) {
        void* storage = Allocate(sizeof(T), alignof(T), lane);
        T* object;
        if constexpr (std::is_constructible_v<T, Args&&...>) {
            object = ::new (storage) T(std::forward<Args>(args)...);
        } else {
            object = ::new (storage) T{std::forward<Args>(args)...}; // aggregates
        }
        if constexpr (!std::is_trivially_destructible_v<T> && !SkipsDestructor<T>) {
            RegisterDestructor(object, [](void* p) { static_cast<T*>(p)->~T(); });
        }
        return object;
    }

    // A value-initialised array of count Ts; T must be trivially destructible.
    template <typename T>
    std::span<T> NewArray(std::size_t count) {
        static_assert(std::is_trivially_destructible_v<T>,
                      "arena arrays hold trivially destructible elements only");
        if (count == 0) {
            return {};
        }
        if (count > SIZE_MAX / sizeof(T)) {
            throw std::bad_alloc();
        }
        T* first = static_cast<T*>(Allocate(sizeof(T) * count, alignof(T)));
        for (std::size_t i = 0; i < count; ++i) {
            ::new (first + i) T();
        }
        return {first, count};
    }

    // A copy of the text that lives as long as the arena.
    std::string_view NewString(std::string_view text) {
        if (text.empty()) {
            return {};
        }
        char* copy = static_cast<char*>(Allocate(text.size(), alignof(char)));
        std::memcpy(copy, text.data(), text.size());
        return {copy, text.size()};
    }

    // A copy of the elements that lives as long as the arena.
    template <typename T>
    std::span<T> NewArrayCopy(std::span<const T> elements) {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                      "arena array copies hold trivially copyable elements only");
        std::span<T> copy = NewArray<T>(elements.size());
        if (!elements.empty()) {
            std::memcpy(copy.data(), elements.data(), elements.size() * sizeof(T));
        }
        return copy;
    }

    // Bytes handed out so far (for tests and statistics).
    std::size_t BytesAllocated() const noexcept { return bytesAllocated_; }

    // A class whose destructor does no work that matters (it is virtual only
    // to keep the class polymorphic, and every member is trivially
    // destructible or an arena container, whose memory the arena reclaims
    // anyway) may declare
    //     using ArenaSkipsDestructor = void;
    // and the arena then keeps no record to run it (the IR nodes and blocks:
    // hundreds of thousands per large shader). Derived classes inherit the
    // promise and must keep it.
    template <typename T>
    static constexpr bool SkipsDestructor = requires { typename T::ArenaSkipsDestructor; };

private:
    struct Destructor {
        void* object;
        void (*destroy)(void*);
    };

    // The free rest of a lane's current chunk, and the size of its next one.
    struct Cursor {
        std::byte* Next = nullptr;
        std::byte* End = nullptr;
        std::size_t ChunkBytes;
    };
    static constexpr std::size_t LaneCount = 3;
    static constexpr std::size_t ChunkSize = 64 * 1024;
    // The node and operand lanes start small and double up to ChunkSize, so
    // that a small translation does not hold three large chunks.
    static constexpr std::size_t FirstLaneChunkSize = 8 * 1024;

    void RegisterDestructor(void* object, void (*destroy)(void*));
    // The rest of Allocate: a zero-size request, or no room left in the
    // lane's current chunk (or no chunk yet).
    void* AllocateInNewChunk(std::size_t size, std::size_t alignment, Cursor& run);

    std::vector<std::unique_ptr<std::byte[]>> chunks_;
    Cursor lanes_[LaneCount] = {{nullptr, nullptr, ChunkSize},
                                {nullptr, nullptr, FirstLaneChunkSize},
                                {nullptr, nullptr, FirstLaneChunkSize}};
    std::size_t bytesAllocated_ = 0;
    std::vector<Destructor> destructors_;
};

// Standard allocator over an arena, for containers whose elements belong to
// one translation. Deallocation is a no-op; the arena reclaims everything.
template <typename T>
class ArenaAllocator {
public:
    using value_type = T;

    explicit ArenaAllocator(Arena& arena) noexcept : arena_(&arena) {}
    template <typename U>
    ArenaAllocator(const ArenaAllocator<U>& other) noexcept : arena_(other.GetArena()) {}

    T* allocate(std::size_t n) {
        if (n > SIZE_MAX / sizeof(T)) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(arena_->Allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T*, std::size_t) noexcept {}

    Arena* GetArena() const noexcept { return arena_; }

    template <typename U>
    bool operator==(const ArenaAllocator<U>& other) const noexcept {
        return arena_ == other.GetArena();
    }

private:
    Arena* arena_;
};

template <typename T>
using ArenaVector = std::vector<T, ArenaAllocator<T>>;

} // namespace Tarnvale::Common
