/*
 * Stores raw return addresses in a fixed array first and turns them into text only on request,
 * with one branch for platforms that have execinfo, one for Windows and a plain one for the rest.
 * Capture fills the array from the front without gaps, so ToString can walk the first count_
 * entries. Where neither way of walking the stack exists, the trace stays empty and its text is an
 * empty string.
 */
#include "Tarnvale.Common/StackTrace.h"

#if defined(__GLIBC__) || defined(__APPLE__)
#define TARNVALE_HAVE_EXECINFO 1
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <cstdlib>
#include <memory>
#elif defined(_WIN32)
#define TARNVALE_HAVE_WINDOWS_STACK 1
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include <cstdint>
#include <cstdio>

namespace Tarnvale::Common {

StackTrace StackTrace::Capture(std::size_t skipFrames) noexcept {
    StackTrace trace;
#ifdef TARNVALE_HAVE_EXECINFO
    std::array<void*, MaxFrames> raw{};
    int got = ::backtrace(raw.data(), static_cast<int>(raw.size()));
    // The walk stores the skipped frames too, so they use up room in raw: with skipFrames 2,
    // copying starts at index 3 and at most 61 of the 64 entries are kept.
    std::size_t skip = skipFrames + 1; // this function itself
    // A walk that failed or was shorter than the skip leaves the trace empty.
    for (std::size_t i = skip; i < static_cast<std::size_t>(got > 0 ? got : 0); ++i) {
        trace.frames_[trace.count_++] = raw[i];
    }
#elif defined(TARNVALE_HAVE_WINDOWS_STACK)
    std::array<void*, MaxFrames> raw{};
    // This function itself is left out too.
    USHORT got = ::RtlCaptureStackBackTrace(static_cast<DWORD>(skipFrames + 1), static_cast<DWORD>(raw.size()),
                                            raw.data(), nullptr);
    // Here the system drops the skipped frames before storing, so copying starts at 0.
    for (USHORT i = 0; i < got; ++i) {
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
        // A module can be found without a symbol name; the address is then printed, still followed
        // by the module. The zeroed info keeps dli_fname null when the lookup fails.
        if (::dladdr(frames_[i], &info) != 0 && info.dli_sname != nullptr) {
            int status = 0;
            std::unique_ptr<char, void (*)(void*)> demangled(
                abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), std::free);
            // A plain C name such as "main" does not demangle and is printed as stored.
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
#elif defined(TARNVALE_HAVE_WINDOWS_STACK)
        // Without symbols in the program, a frame is its module and the
        // offset into it.
        HMODULE module = nullptr;
        wchar_t path[MAX_PATH + 1] = {};
        DWORD length = 0;
        if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 static_cast<LPCWSTR>(frames_[i]), &module)) {
            length = ::GetModuleFileNameW(module, path, MAX_PATH);
        }
        char buffer[64];
        // The length stays 0 when the address lies in no module or the path cannot be read.
        if (length == 0) {
            std::snprintf(buffer, sizeof buffer, "%p", frames_[i]);
            text += buffer;
            continue;
        }
        char name[4 * MAX_PATH + 4] = {};
        int size = ::WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(length), name, sizeof name - 1, nullptr,
                                         nullptr);
        std::string modulePath(name, size > 0 ? static_cast<std::size_t>(size) : 0);
        // Without a backslash, npos + 1 wraps to 0 and the whole path is the name.
        std::string moduleName = modulePath.substr(modulePath.find_last_of('\\') + 1);
        // A module at 0x10000 and a frame at 0x11234 give "+0x1234", which stays the same wherever
        // the module is loaded.
        std::snprintf(buffer, sizeof buffer, "+0x%llx",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(frames_[i]) -
                                                      reinterpret_cast<uintptr_t>(module)));
        text += moduleName + buffer + " (" + modulePath + ")";
#else
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%p", frames_[i]);
        text += buffer;
#endif
    }
    return text;
}

} // namespace Tarnvale::Common
