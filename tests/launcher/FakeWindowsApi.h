#pragma once
// A recording stand-in for the Windows calls of the launcher: a small file
// table instead of the disk, and one text line per call with its arguments
// and result, so that a test states the whole conversation.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "launcher/WindowsApi.h"

namespace Wickstart::Testing {

// UTF-8 of UTF-16 text (unpaired surrogates become U+FFFD), for readable call
// lines.
std::string Utf8(std::u16string_view text);

struct FakeFile {
    // The bytes ReadFile delivers.
    std::string Content;
    // The size GetFileSize reports, when it is not the content's.
    std::optional<uint64_t> ReportedSize{};
    // GetFileSize fails (INVALID_FILE_SIZE).
    bool SizeFails = false;
    // ReadFile fails.
    bool ReadFails = false;
    // CreateFileW fails although the file is there (locked, no access).
    bool OpenFails = false;
};

// What the launcher passed to CreateProcessW.
struct StartedProcess {
    std::u16string Application;
    std::u16string CommandLine;
    std::u16string CurrentDirectory;
};

class FakeWindowsApi : public IWindowsApi {
public:
    // The launcher's own path as GetModuleFileNameW reports it.
    std::u16string ModulePath;
    // A result of GetModuleFileNameW to report instead of the real one (which
    // is the number of characters written, or the size when cut off).
    std::optional<uint32_t> ModuleResult{};
    // Every existing file by its exact path.
    std::map<std::u16string, FakeFile> Files;
    bool CreateProcessFails = false;

    // One line per call, in order.
    std::vector<std::string> Calls;
    std::optional<StartedProcess> Started{};
    // Handles that were handed out and not closed yet.
    std::set<uintptr_t> OpenHandles;

    uint32_t GetModuleFileNameW(Handle module, char16_t* fileName, uint32_t size) override;
    uint32_t GetFileAttributesW(const char16_t* fileName) override;
    Handle CreateFileW(const char16_t* fileName, uint32_t desiredAccess, uint32_t shareMode,
                       SecurityAttributes* securityAttributes, uint32_t creationDisposition,
                       uint32_t flagsAndAttributes, Handle templateFile) override;
    uint32_t GetFileSize(Handle file, uint32_t* fileSizeHigh) override;
    int32_t ReadFile(Handle file, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead,
                     Overlapped* overlapped) override;
    int32_t CloseHandle(Handle object) override;
    int32_t CreateProcessW(const char16_t* applicationName, char16_t* commandLine,
                           SecurityAttributes* processAttributes, SecurityAttributes* threadAttributes,
                           int32_t inheritHandles, uint32_t creationFlags, void* environment,
                           const char16_t* currentDirectory, StartupInfo* startupInfo,
                           ProcessInformation* processInformation) override;
    int32_t MessageBoxW(Handle owner, const char16_t* text, const char16_t* caption, uint32_t type) override;

private:
    Handle NewHandle();
    const FakeFile* OpenFile(Handle handle) const;

    uintptr_t nextHandle_ = 1;
    std::map<uintptr_t, const FakeFile*> openFiles_;
};

} // namespace Wickstart::Testing
