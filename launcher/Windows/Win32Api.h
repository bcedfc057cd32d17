/*
 * Implements the launcher's Windows interface for real runs, holding no state of its own, so each
 * handle it returns is the caller's to close; it needs no Windows header, only the interface's
 * portable types.
 */
#pragma once
// The launcher's Windows calls, passed straight to kernel32 and user32.

#include "launcher/WindowsApi.h"

namespace Wickstart {

class Win32Api final : public IWindowsApi {
public:
    uint32_t GetModuleFileNameW(Handle module, char16_t* fileName, uint32_t size) override;
    uint32_t GetFileAttributesW(const char16_t* fileName) override;
    // Failure comes back as InvalidHandleValue, not NullHandle, so a null check would miss it.
    Handle CreateFileW(const char16_t* fileName, uint32_t desiredAccess, uint32_t shareMode,
                       SecurityAttributes* securityAttributes, uint32_t creationDisposition,
                       uint32_t flagsAndAttributes, Handle templateFile) override;
    uint32_t GetFileSize(Handle file, uint32_t* fileSizeHigh) override;
    // Reading at the end of a file succeeds with bytesRead 0.
    int32_t ReadFile(Handle file, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead,
                     Overlapped* overlapped) override;
    int32_t CloseHandle(Handle object) override;
    // commandLine must be writable, since Windows may modify it in place; on success both returned
    // handles need closing.
    int32_t CreateProcessW(const char16_t* applicationName, char16_t* commandLine,
                           SecurityAttributes* processAttributes, SecurityAttributes* threadAttributes,
                           int32_t inheritHandles, uint32_t creationFlags, void* environment,
                           const char16_t* currentDirectory, StartupInfo* startupInfo,
                           ProcessInformation* processInformation) override;
    int32_t MessageBoxW(Handle owner, const char16_t* text, const char16_t* caption, uint32_t type) override;
};

} // namespace Wickstart
