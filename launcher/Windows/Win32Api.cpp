/*
 * Carries the launcher's calls to Windows: each method converts its arguments, calls the function
 * of the same name and hands the result back unchanged. Text and handles are only cast, which the
 * assertions on their sizes support, while the start-up and process records are copied field by
 * field. The methods keep no state, and judging a failure is left to the caller.
 */
#include "launcher/Windows/Win32Api.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>

namespace Wickstart {

// UTF-16 text is wchar_t on Windows, handles are pointers, and the records
// the launcher fills in match Windows' own.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
// Handles pass through an integer and back, so both types must have the same width or bits would
// be lost.
static_assert(sizeof(Handle) == sizeof(HANDLE));
// These constants cross the boundary as bare numbers, with no translation, so each must equal its
// Windows namesake.
static_assert(InvalidFileAttributes == INVALID_FILE_ATTRIBUTES);
static_assert(InvalidFileSize == INVALID_FILE_SIZE);
static_assert(GenericRead == GENERIC_READ);
static_assert(FileShareRead == FILE_SHARE_READ);
static_assert(OpenExisting == OPEN_EXISTING);
static_assert(MbIconError == MB_ICONERROR);
// The launcher stores sizeof(StartupInfo) in Size, and that number reaches Windows as cb, so the
// two sizes must agree.
static_assert(sizeof(StartupInfo) == sizeof(STARTUPINFOW));
// Equal sizes alone could hide shifted fields; these two offsets also catch a difference in
// padding or order before them.
static_assert(offsetof(StartupInfo, ShowWindow) == offsetof(STARTUPINFOW, wShowWindow));
static_assert(offsetof(StartupInfo, StdError) == offsetof(STARTUPINFOW, hStdError));

namespace {

const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
// The writable form is for buffers Windows may write to, such as the module's file name and the
// command line.
wchar_t* Wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
// The numeric value is kept in both directions, so special handle values survive the round trip.
HANDLE Native(Handle handle) { return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(handle)); }
Handle Portable(HANDLE handle) { return Handle{reinterpret_cast<std::uintptr_t>(handle)}; }

// Copies the launcher's record into Windows' own, field by field.
STARTUPINFOW NativeStartupInfo(const StartupInfo& startup) {
    STARTUPINFOW native{};
    native.cb = startup.Size;
    native.lpReserved = Wide(startup.Reserved);
    native.lpDesktop = Wide(startup.Desktop);
    native.lpTitle = Wide(startup.Title);
    native.dwX = startup.X;
    native.dwY = startup.Y;
    native.dwXSize = startup.XSize;
    native.dwYSize = startup.YSize;
    native.dwXCountChars = startup.XCountChars;
    native.dwYCountChars = startup.YCountChars;
    native.dwFillAttribute = startup.FillAttribute;
    native.dwFlags = startup.Flags;
    native.wShowWindow = startup.ShowWindow;
    native.cbReserved2 = startup.Reserved2Size;
    native.lpReserved2 = startup.Reserved2;
    native.hStdInput = Native(startup.StdInput);
    native.hStdOutput = Native(startup.StdOutput);
    native.hStdError = Native(startup.StdError);
    return native;
}

} // namespace

// When the path does not fit, Windows cuts it and returns size itself, which is why the launcher
// treats a length of BufferSize or more as failure.
uint32_t Win32Api::GetModuleFileNameW(Handle module, char16_t* fileName, uint32_t size) {
    return ::GetModuleFileNameW(reinterpret_cast<HMODULE>(Native(module)), Wide(fileName), size);
}

uint32_t Win32Api::GetFileAttributesW(const char16_t* fileName) { return ::GetFileAttributesW(Wide(fileName)); }

// A failed open comes back as Windows' invalid handle value, not as a null handle, so callers must
// compare with that.
Handle Win32Api::CreateFileW(const char16_t* fileName, uint32_t desiredAccess, uint32_t shareMode,
                             SecurityAttributes* securityAttributes, uint32_t creationDisposition,
                             uint32_t flagsAndAttributes, Handle templateFile) {
    return Portable(::CreateFileW(Wide(fileName), desiredAccess, shareMode,
                                  reinterpret_cast<LPSECURITY_ATTRIBUTES>(securityAttributes), creationDisposition,
                                  flagsAndAttributes, Native(templateFile)));
}

uint32_t Win32Api::GetFileSize(Handle file, uint32_t* fileSizeHigh) {
    // DWORD and uint32_t are different types of the same width, so their pointers do not convert;
    // a local takes the result. A file of 4 GiB and 64 bytes gives low 64 and high 1.
    DWORD high = 0;
    DWORD low = ::GetFileSize(Native(file), fileSizeHigh != nullptr ? &high : nullptr);
    if (fileSizeHigh != nullptr) {
        *fileSizeHigh = high;
    }
    return low;
}

int32_t Win32Api::ReadFile(Handle file, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead,
                           Overlapped* overlapped) {
    // Starts at zero, so the caller gets a defined count even when the read fails.
    DWORD got = 0;
    BOOL result = ::ReadFile(Native(file), buffer, bytesToRead, bytesRead != nullptr ? &got : nullptr,
                             reinterpret_cast<LPOVERLAPPED>(overlapped));
    if (bytesRead != nullptr) {
        *bytesRead = got;
    }
    return result;
}

int32_t Win32Api::CloseHandle(Handle object) { return ::CloseHandle(Native(object)); }

int32_t Win32Api::CreateProcessW(const char16_t* applicationName, char16_t* commandLine,
                                 SecurityAttributes* processAttributes, SecurityAttributes* threadAttributes,
                                 int32_t inheritHandles, uint32_t creationFlags, void* environment,
                                 const char16_t* currentDirectory, StartupInfo* startupInfo,
                                 ProcessInformation* processInformation) {
    STARTUPINFOW startup{};
    // A null record stays null in the call below instead of turning into an empty one.
    if (startupInfo != nullptr) {
        startup = NativeStartupInfo(*startupInfo);
    }
    // Zeroed first, so that after a failure the caller's record holds null handles and zero ids.
    // After a success the caller owns both handles and must close them.
    PROCESS_INFORMATION process{};
    BOOL result = ::CreateProcessW(Wide(applicationName), Wide(commandLine),
                                   reinterpret_cast<LPSECURITY_ATTRIBUTES>(processAttributes),
                                   reinterpret_cast<LPSECURITY_ATTRIBUTES>(threadAttributes), inheritHandles,
                                   creationFlags, environment, Wide(currentDirectory),
                                   startupInfo != nullptr ? &startup : nullptr, &process);
    if (processInformation != nullptr) {
        processInformation->Process = Portable(process.hProcess);
        processInformation->Thread = Portable(process.hThread);
        processInformation->ProcessId = process.dwProcessId;
        processInformation->ThreadId = process.dwThreadId;
    }
    return result;
}

int32_t Win32Api::MessageBoxW(Handle owner, const char16_t* text, const char16_t* caption, uint32_t type) {
    return ::MessageBoxW(reinterpret_cast<HWND>(Native(owner)), Wide(text), Wide(caption), type);
}

} // namespace Wickstart
