#pragma once
// The Windows operations the launcher uses, one method per call with the
// call's own parameters, in types that also exist off Windows: UTF-16 text is
// char16_t, handles are opaque values. Win32Api (Windows/Win32Api.cpp) passes
// each call straight to kernel32 or user32; the tests put a recording fake in
// its place.
//
// Only what the launcher relies on is described: a method's result and its
// out-parameters mean what the Windows call documents.

#include <cstdint>

namespace Wickstart {

// A kernel object handle (file, process, thread) or a window handle, as an
// opaque value.
enum class Handle : std::uintptr_t {};
inline constexpr Handle NullHandle = Handle{0};
inline constexpr Handle InvalidHandleValue = Handle{~std::uintptr_t{0}};

inline constexpr uint32_t InvalidFileAttributes = 0xFFFFFFFFu;
inline constexpr uint32_t InvalidFileSize = 0xFFFFFFFFu;
inline constexpr uint32_t GenericRead = 0x80000000u;
inline constexpr uint32_t FileShareRead = 0x00000001u;
inline constexpr uint32_t OpenExisting = 3;
inline constexpr uint32_t MbIconError = 0x00000010u;

// The start-up record of a new process, laid out field for field like the
// one Windows takes (104 bytes on x64).
struct StartupInfo {
    uint32_t Size = 0;
    char16_t* Reserved = nullptr;
    char16_t* Desktop = nullptr;
    char16_t* Title = nullptr;
    uint32_t X = 0;
    uint32_t Y = 0;
    uint32_t XSize = 0;
    uint32_t YSize = 0;
    uint32_t XCountChars = 0;
    uint32_t YCountChars = 0;
    uint32_t FillAttribute = 0;
    uint32_t Flags = 0;
    uint16_t ShowWindow = 0;
    uint16_t Reserved2Size = 0;
    uint8_t* Reserved2 = nullptr;
    Handle StdInput = NullHandle;
    Handle StdOutput = NullHandle;
    Handle StdError = NullHandle;
};
static_assert(sizeof(void*) != 8 || sizeof(StartupInfo) == 104);

// What a successful process start hands back.
struct ProcessInformation {
    Handle Process = NullHandle;
    Handle Thread = NullHandle;
    uint32_t ProcessId = 0;
    uint32_t ThreadId = 0;
};

// Security attributes and overlapped records: the launcher always passes
// none, so they stay opaque.
struct SecurityAttributes;
struct Overlapped;

class IWindowsApi {
public:
    virtual ~IWindowsApi() = default;

    // kernel32. `module` NullHandle asks for the running program's own path;
    // the result is the number of characters written (size when cut off).
    virtual uint32_t GetModuleFileNameW(Handle module, char16_t* fileName, uint32_t size) = 0;
    virtual uint32_t GetFileAttributesW(const char16_t* fileName) = 0;
    virtual Handle CreateFileW(const char16_t* fileName, uint32_t desiredAccess, uint32_t shareMode,
                               SecurityAttributes* securityAttributes, uint32_t creationDisposition,
                               uint32_t flagsAndAttributes, Handle templateFile) = 0;
    virtual uint32_t GetFileSize(Handle file, uint32_t* fileSizeHigh) = 0;
    virtual int32_t ReadFile(Handle file, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead,
                             Overlapped* overlapped) = 0;
    virtual int32_t CloseHandle(Handle object) = 0;
    virtual int32_t CreateProcessW(const char16_t* applicationName, char16_t* commandLine,
                                   SecurityAttributes* processAttributes, SecurityAttributes* threadAttributes,
                                   int32_t inheritHandles, uint32_t creationFlags, void* environment,
                                   const char16_t* currentDirectory, StartupInfo* startupInfo,
                                   ProcessInformation* processInformation) = 0;

    // user32.
    virtual int32_t MessageBoxW(Handle owner, const char16_t* text, const char16_t* caption, uint32_t type) = 0;
};

} // namespace Wickstart
