#include "Tarnvale.Common/StackTrace.h"

#if defined(__GLIBC__) || defined(__APPLE__)
#define TARNVALE_HAVE_EXECINFO 1
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <cstdlib>
#include <memory>
#endif

#include <cstdio>

namespace Tarnvale::Common {

StackTrace StackTrace::Capture(std::size_t skipFrames) noexcept {
    StackTrace trace;
#ifdef TARNVALE_HAVE_EXECINFO
    std::array<void*, MaxFrames> raw{};
    int got = ::backtrace(raw.data(), static_cast<int>(raw.size()));
    std::size_t skip = skipFrames + 1; // this function itself
    for (std::size_t i = skip; i < static_cast<std::size_t>(got > 0 ? got : 0); ++i) {
        trace.frames_[trace.count_++] = raw[i];
    }
#else
    (void)skipFrames;
#endif
    return trace;
}

std::string StackTrace::ToString() const {
    std::string text;
    for (std::size_t i = 0; i < count_; ++i) {
        if (i != 0) {
            text += '\n';
        }
        text += "   at ";
#ifdef TARNVALE_HAVE_EXECINFO
        Dl_info info{};
        if (::dladdr(frames_[i], &info) != 0 && info.dli_sname != nullptr) {
            int status = 0;
            std::unique_ptr<char, void (*)(void*)> demangled(
                abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), std::free);
            text += (status == 0 && demangled) ? demangled.get() : info.dli_sname;
        } else {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%p", frames_[i]);
            text += buffer;
        }
        if (info.dli_fname != nullptr) {
            text += " (";
            text += info.dli_fname;
            text += ')';
        }
#else
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%p", frames_[i]);
        text += buffer;
#endif
    }
    return text;
}

} // namespace Tarnvale::Common
