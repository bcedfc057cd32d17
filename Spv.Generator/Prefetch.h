#pragma once
// Prefetch: a hint that the memory at an address will be read soon.
//
// Building and writing a large module walks instructions, trees and tables
// much larger than the cache, one element at a time, and most of the time
// goes to waiting for the next element. Where a loop knows an element well
// before it reads it, it asks for it early, so that the wait overlaps the
// work on the elements before. A hint only: any address may be given (null
// included), nothing is read and nothing can fail.

namespace Spv::Generator {

inline void Prefetch(const void* address) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    static_cast<void>(address);
#endif
}

} // namespace Spv::Generator
