#pragma once
// Prefetch: a hint that the memory at an address will be read soon.
//
// The generator walks trees and tables much larger than the cache, one node
// at a time, and most of its time on a large shader goes to waiting for the
// next node. Where a loop knows the next node well before it reads it, it
// asks for it early, so that the wait overlaps the work on the current one.
// A hint only: any address may be given (null included), nothing is read.

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {

inline void Prefetch(const void* address) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    static_cast<void>(address);
#endif
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
