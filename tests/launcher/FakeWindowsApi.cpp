/*
 * Answers the launcher's Windows calls from memory and records each one in Calls once its result
 * is known. A test fills ModulePath, Files and the failure switches, runs the launcher, and then
 * inspects Calls, Started and OpenHandles. Handles come from one rising counter: CreateFileW ties
 * a handle to its entry in Files, GetFileSize and ReadFile find the entry through it, and
 * CloseHandle ends it. The recorded text holds no addresses, so the same conversation gives the
 * same lines on every run.
 */
#include "launcher/FakeWindowsApi.h"

#include <algorithm>
#include <cstring>

namespace Wickstart::Testing {

namespace {

std::string Hex(uint64_t value) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    // The loop body runs before the test, so zero still yields a digit: "0x0". Digits are taken
    // from the low end and put in front, so 0x1A first gives "a", then "1a".
    do {
        text.insert(text.begin(), Digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return "0x" + text;
}

std::string Shown(Handle handle) {
    if (handle == NullHandle) {
        return "null";
    }
    if (handle == InvalidHandleValue) {
        return "INVALID_HANDLE_VALUE";
    }
    return "#" + std::to_string(static_cast<uintptr_t>(handle));
}

// Only null or not null is shown, since a real address would differ from run to run and no
// expected line could match it.
std::string Pointer(const void* pointer) { return pointer == nullptr ? "null" : "ptr"; }

std::string Text(const char16_t* text) { return text == nullptr ? "null" : "\"" + Utf8(text) + "\""; }

// Size is left out of the check because the CreateProcessW line prints it as a number of its own.
bool ZeroedButSize(const StartupInfo& startup) {
    return startup.Reserved == nullptr && startup.Desktop == nullptr &&
           startup.Title == nullptr && startup.X == 0 && startup.Y == 0 && startup.XSize == 0 &&
           startup.YSize == 0 && startup.XCountChars == 0 && startup.YCountChars == 0 &&
           startup.FillAttribute == 0 && startup.Flags == 0 && startup.ShowWindow == 0 &&
           startup.Reserved2Size == 0 && startup.Reserved2 == nullptr && startup.StdInput == NullHandle &&
           startup.StdOutput == NullHandle && startup.StdError == NullHandle;
}

} // namespace

std::string Utf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The length is checked before the next unit is read. A valid pair is joined to one code
        // point: D83C DFAE gives 0x10000 + (0x3C << 10) + 0x3AE = 0x1F3AE. The extra increment
        // then skips the low half, which would otherwise be seen as unpaired.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // From here c is never a surrogate. The ranges choose one to four bytes: U+00E8 becomes C3
        // A8, and U+1F3AE becomes F0 9F 8E AE.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Numbers are not reused after a close, so the handle in a recorded line stands for one object
// through the whole run.
Handle FakeWindowsApi::NewHandle() {
    uintptr_t value = nextHandle_++;
    OpenHandles.insert(value);
    return Handle{value};
}

// Returns null for a closed or unknown handle and also for process and thread handles, which have
// no file behind them.
const FakeFile* FakeWindowsApi::OpenFile(Handle handle) const {
    auto found = openFiles_.find(static_cast<uintptr_t>(handle));
    return found == openFiles_.end() ? nullptr : found->second;
}

uint32_t FakeWindowsApi::GetModuleFileNameW(Handle module, char16_t* fileName, uint32_t size) {
    // Like Windows: a path that does not fit is cut to size - 1 characters,
    // terminated, and the result is size.
    uint32_t result = 0;
    // With size 0 there is no room even for the terminator, and size - 1 would wrap around to a
    // huge count.
    if (size > 0) {
        std::size_t copied = std::min<std::size_t>(ModulePath.size(), size - 1);
        std::copy_n(ModulePath.begin(), copied, fileName);
        fileName[copied] = u'\0';
        // A path of 13 characters fits a buffer of 14 and gives 13; in a buffer of 13 only 12 are
        // copied and the result is 13, the size.
        result = ModulePath.size() >= size ? size : static_cast<uint32_t>(copied);
    }
    // Only the returned number is replaced. The buffer still holds the path, so a caller has to go
    // by the result to notice the failure.
    if (ModuleResult) {
        result = *ModuleResult;
    }
    Calls.push_back("GetModuleFileNameW(" + Shown(module) + ", " + std::to_string(size) + ") = " +
                    std::to_string(result));
    return result;
}

uint32_t FakeWindowsApi::GetFileAttributesW(const char16_t* fileName) {
    // The lookup compares exactly, including upper and lower case, so a path spelled differently
    // from the one in Files counts as missing.
    bool exists = Files.contains(fileName);
    Calls.push_back("GetFileAttributesW(" + Text(fileName) + ") = " + (exists ? "FILE_ATTRIBUTE_ARCHIVE" : "INVALID"));
    return exists ? 0x20 : InvalidFileAttributes;
}

Handle FakeWindowsApi::CreateFileW(const char16_t* fileName, uint32_t desiredAccess, uint32_t shareMode,
                                   SecurityAttributes* securityAttributes, uint32_t creationDisposition,
                                   uint32_t flagsAndAttributes, Handle templateFile) {
    auto found = Files.find(fileName);
    Handle result = InvalidHandleValue;
    // A missing file and one with OpenFails give the caller the same result. Access, sharing and
    // flags do not influence it; they only appear in the recorded line.
    if (found != Files.end() && !found->second.OpenFails) {
        result = NewHandle();
        // The pointer refers to the entry inside Files. Map entries keep their address when others
        // are added, but this one must not be removed while its handle is open.
        openFiles_[static_cast<uintptr_t>(result)] = &found->second;
    }
    Calls.push_back("CreateFileW(" + Text(fileName) + ", " + Hex(desiredAccess) + ", " + Hex(shareMode) + ", " +
                    Pointer(securityAttributes) + ", " + std::to_string(creationDisposition) + ", " +
                    Hex(flagsAndAttributes) + ", " + Shown(templateFile) + ") = " + Shown(result));
    return result;
}

uint32_t FakeWindowsApi::GetFileSize(Handle file, uint32_t* fileSizeHigh) {
    const FakeFile* opened = OpenFile(file);
    uint32_t result = InvalidFileSize;
    // The text tells three cases apart: no place for the high part, a place left untouched by a
    // failure, and a value written.
    std::string high = fileSizeHigh == nullptr ? "no high part" : "high unchanged";
    if (opened != nullptr && !opened->SizeFails) {
        uint64_t size = opened->ReportedSize.value_or(opened->Content.size());
        // The size is split into two 32-bit halves: 4 GiB + 64 bytes gives low 64 and high 1.
        result = static_cast<uint32_t>(size);
        if (fileSizeHigh != nullptr) {
            *fileSizeHigh = static_cast<uint32_t>(size >> 32);
            high = "high " + std::to_string(*fileSizeHigh);
        }
    }
    Calls.push_back("GetFileSize(" + Shown(file) + ") = " + std::to_string(result) + ", " + high);
    return result;
}

int32_t FakeWindowsApi::ReadFile(Handle file, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead,
                                 Overlapped* overlapped) {
    const FakeFile* opened = OpenFile(file);
    int32_t result = 0;
    uint32_t got = 0;
    if (opened != nullptr && !opened->ReadFails) {
        // There is no file position, so each read starts at the beginning of Content. ReportedSize
        // plays no part here: content of 63 bytes delivers 63 even when the reported size is 64.
        got = static_cast<uint32_t>(std::min<std::size_t>(opened->Content.size(), bytesToRead));
        std::memcpy(buffer, opened->Content.data(), got);
        result = 1;
    }
    if (bytesRead != nullptr) {
        *bytesRead = got;
    }
    Calls.push_back("ReadFile(" + Shown(file) + ", " + std::to_string(bytesToRead) + ", " + Pointer(bytesRead) +
                    ", " + Pointer(overlapped) + ") = " + std::to_string(result) + ", read " + std::to_string(got));
    return result;
}

int32_t FakeWindowsApi::CloseHandle(Handle object) {
    // Erasing tells whether the handle was open, so closing it a second time is recorded with
    // result 0.
    bool open = OpenHandles.erase(static_cast<uintptr_t>(object)) != 0;
    openFiles_.erase(static_cast<uintptr_t>(object));
    Calls.push_back("CloseHandle(" + Shown(object) + ") = " + (open ? "1" : "0"));
    return open ? 1 : 0;
}

int32_t FakeWindowsApi::CreateProcessW(const char16_t* applicationName, char16_t* commandLine,
                                       SecurityAttributes* processAttributes, SecurityAttributes* threadAttributes,
                                       int32_t inheritHandles, uint32_t creationFlags, void* environment,
                                       const char16_t* currentDirectory, StartupInfo* startupInfo,
                                       ProcessInformation* processInformation) {
    std::string startup = "null";
    if (startupInfo != nullptr) {
        startup = "startup size " + std::to_string(startupInfo->Size) +
                  (ZeroedButSize(*startupInfo) ? " zeroed" : " not zeroed");
    }
    int32_t result = 0;
    std::string outcome;
    // The program must be listed in Files, like any file the launcher looks up. On failure no
    // handle is handed out and processInformation stays as the caller left it.
    if (!CreateProcessFails && processInformation != nullptr && applicationName != nullptr &&
        Files.contains(applicationName)) {
        // The process takes the lower number and the thread the next one; expected call lines rely
        // on this order.
        processInformation->Process = NewHandle();
        processInformation->Thread = NewHandle();
        processInformation->ProcessId = 4000;
        processInformation->ThreadId = 4004;
        result = 1;
        outcome = ", process " + Shown(processInformation->Process) + ", thread " + Shown(processInformation->Thread);
        // The texts are copied, so a test can compare them after the launcher has returned and its
        // buffers are gone. A null command line or folder is kept as an empty text.
        Started = StartedProcess{applicationName, commandLine != nullptr ? commandLine : u"",
                                 currentDirectory != nullptr ? currentDirectory : u""};
    }
    Calls.push_back("CreateProcessW(" + Text(applicationName) + ", " + Text(commandLine) + ", " +
                    Pointer(processAttributes) + ", " + Pointer(threadAttributes) + ", " +
                    std::to_string(inheritHandles) + ", " + Hex(creationFlags) + ", " + Pointer(environment) + ", " +
                    Text(currentDirectory) + ", " + startup + ", " + Pointer(processInformation) + ") = " +
                    std::to_string(result) + outcome);
    return result;
}

int32_t FakeWindowsApi::MessageBoxW(Handle owner, const char16_t* text, const char16_t* caption, uint32_t type) {
    Calls.push_back("MessageBoxW(" + Shown(owner) + ", " + Text(text) + ", " + Text(caption) + ", " + Hex(type) +
                    ") = 1");
    return 1; // IDOK
}

} // namespace Wickstart::Testing
