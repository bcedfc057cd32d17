#pragma once
// Which user-defined input and output attributes a shader reads and writes,
// and which per-patch attributes it uses. The decoder creates one per program
// and fills it while it scans the attribute instructions; the attribute
// emitters, the driver, the structuring and the code generators read it.
//
// User attribute i covers the attribute byte offsets 0x80 + 16 i to
// 0x8F + 16 i; the 32 of them cover 0x80 to 0x27F.

#include <cstddef>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Common/ArenaOrderedMap.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
} // namespace Tarnvale::Graphics::Shader

namespace Tarnvale::Graphics::Shader::Translation {

// A set of attribute indices that enumerates them in the order first added.
class AttributeIndexSet {
    struct Present {};
    using Map = Common::ArenaOrderedMap<int32_t, Present>;

public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = int32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = value_type;

        Iterator() = default;
        explicit Iterator(Map::const_iterator position) : position_(position) {}
        int32_t operator*() const { return position_->first; }
        Iterator& operator++() {
            ++position_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++position_;
            return old;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.position_ == b.position_; }

    private:
        Map::const_iterator position_;
    };

    explicit AttributeIndexSet(Common::Arena& arena) : map_(arena) {}

    // False when the index is already in the set.
    bool Add(int32_t index) { return map_.TryAdd(index, Present{}); }
    bool Contains(int32_t index) const { return map_.ContainsKey(index); }
    std::size_t Count() const noexcept { return map_.Count(); }

    Iterator begin() const { return Iterator(map_.begin()); }
    Iterator end() const { return Iterator(map_.end()); }

private:
    Map map_;
};

class AttributeUsage {
public:
    AttributeUsage(Common::Arena& arena, IGpuAccessor& gpuAccessor);
    AttributeUsage(const AttributeUsage&) = delete;
    AttributeUsage& operator=(const AttributeUsage&) = delete;

    IGpuAccessor& GpuAccessor;

    // Bit i: input user attribute i is read, singly or by indexing.
    uint32_t UsedInputAttributes = 0;
    // Bit i: output user attribute i is written, singly or by indexing.
    uint32_t UsedOutputAttributes = 0;
    // Bit i: input user attribute i is read singly (not through an index).
    uint32_t DirectlyUsedInputAttributes = 0;
    // Bit i: input user attribute i passes through a passthrough geometry
    // shader unchanged. Nothing sets it yet.
    uint32_t PassthroughAttributes = 0;
    AttributeIndexSet UsedInputAttributesPerPatch;
    AttributeIndexSet UsedOutputAttributesPerPatch;

    // A single read of input user attribute index (taken modulo 32); which
    // component is read is not recorded.
    void SetInputUserAttribute(int32_t index, int32_t component);
    // An indexed read: attributes 0-15 count as read, none of them directly.
    void SetAllInputUserAttributes();
    // An indexed write: attributes 0-15 count as written.
    void SetAllOutputUserAttributes();

    // The location at which per-patch attribute index is declared. Per-patch
    // and per-vertex attributes share one space of 32 locations, so the
    // per-patch ones count down from the top (index 0 at 31) while user
    // attributes count up from 0; the stages on both sides of tessellation
    // agree, as both place them so.
    static int32_t GetPerPatchAttributeLocation(int32_t index) noexcept { return 31 - (index & 31); }
    // Whether a store to the output attribute at that byte offset is needed:
    // always.
    static bool IsUsedOutputAttribute(int32_t attributeOffset) noexcept;

    // The index-th free user attribute slot (counting from 0), or -1 when no
    // slot is free. No output slot counts as taken; an input slot is taken
    // when the shader reads it singly. Past the last free slot the answer
    // stays at that last one; callers take 16 or more as "none free".
    int32_t GetFreeUserAttribute(bool isOutput, int32_t index) const noexcept;
};

} // namespace Tarnvale::Graphics::Shader::Translation
