#pragma once
// What the decoder makes of one shader's code: its functions by address (the
// entry function at address 0 first), the attribute usage and the features
// found on the way.
//
// A DecodedProgram is a small value; copies share the function map, the list
// of functions by id and the attribute usage, which live in the arena of the
// translation, so what the translator adds to FunctionsById is seen through
// every copy.

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Common/ArenaOrderedMap.h"
#include "Tarnvale.Graphics.Shader/Decoders/DecodedFunction.h"
#include "Tarnvale.Graphics.Shader/FeatureFlags.h"
#include "Tarnvale.Graphics.Shader/Translation/IoUsage.h"

namespace Tarnvale::Graphics::Shader::Translation {
class AttributeUsage;
} // namespace Tarnvale::Graphics::Shader::Translation

namespace Tarnvale::Graphics::Shader::Decoders {

using FunctionMap = Common::ArenaOrderedMap<uint64_t, DecodedFunction*>;

struct DecodedProgram {
    DecodedFunction* EntryFunction = nullptr;
    // Every function by its address, in the order first met.
    FunctionMap* FunctionsByAddress = nullptr;
    // Filled by the translator with the Regular functions in id order.
    Common::ArenaVector<DecodedFunction*>* FunctionsById = nullptr;
    Translation::AttributeUsage* AttributeUsage = nullptr;
    FeatureFlags UsedFeatures = FeatureFlags::None;
    // Bit i: clip distance i is written.
    uint8_t ClipDistanceMask = 0;
    // Bytes of constant buffer 1 that jump tables read: the highest offset
    // read + 4, or 0.
    int32_t ConstantBuffer1Size = 0;

    // The function starting at the address, or null.
    DecodedFunction* GetFunctionByAddress(uint64_t address) const;

    // The used features, the clip distances and the output user attributes
    // written. Needs the attribute usage.
    Translation::IoUsage GetIoUsage() const;

    // Every function, in the order of FunctionsByAddress.
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = DecodedFunction*;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = value_type;

        Iterator() = default;
        explicit Iterator(FunctionMap::const_iterator position) : position_(position) {}
        DecodedFunction* operator*() const { return position_->second; }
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
        FunctionMap::const_iterator position_;
    };
    Iterator begin() const;
    Iterator end() const;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
