#include "launcher/Launcher.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string_view>

#include "launcher/WideFormat.h"

namespace Wickstart {

namespace {

constexpr char16_t InterpreterPattern[] = u"%ls\\python\\pythonw.exe";
constexpr char16_t MarkerPattern[] = u"%ls\\launcher-current.txt";
constexpr char16_t VersionedFolderPattern[] = u"%ls\\.launcher\\%hs";
constexpr char16_t CommandLinePattern[] = u"\"%ls\" -I -m bm_setup.gui %ls";

// A formatted text fits when it leaves room for its terminator.
bool Fits(std::ptrdiff_t formatted) noexcept {
    return static_cast<std::size_t>(formatted) <= BufferSize - 1;
}

bool IsMarkerByte(uint8_t byte) noexcept { return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f'); }

struct Buffers {
    std::array<char16_t, BufferSize> Folder{};
    std::array<char16_t, BufferSize> Path{};
    std::array<char16_t, BufferSize> Command{};
};

// Reads and checks the marker into a terminated 64-character text; closes the
// file on every path once it is open.
bool ReadMarker(IWindowsApi& windows, const char16_t* markerPath, std::array<char, MarkerSize + 1>& marker) {
    Handle file = windows.CreateFileW(markerPath, GenericRead, FileShareRead, nullptr, OpenExisting, 0, NullHandle);
    if (file == InvalidHandleValue) {
        return false;
    }
    // The high part counts too: a file of 4 GiB and 64 bytes is no marker.
    uint32_t sizeHigh = 0;
    uint32_t size = windows.GetFileSize(file, &sizeHigh);
    uint32_t bytesRead = 0;
    if (size != MarkerSize || sizeHigh != 0 ||
        windows.ReadFile(file, marker.data(), MarkerSize, &bytesRead, nullptr) == 0) {
        windows.CloseHandle(file);
        return false;
    }
    windows.CloseHandle(file);
    if (bytesRead != MarkerSize) {
        return false;
    }
    for (std::size_t i = 0; i < MarkerSize; ++i) {
        if (!IsMarkerByte(static_cast<uint8_t>(marker[i]))) {
            return false;
        }
    }
    return true;
}

// Everything but the error box; false on any failure.
bool Start(IWindowsApi& windows, const char16_t* arguments, Buffers& buffers) {
    std::span<char16_t> folder(buffers.Folder);
    std::span<char16_t> path(buffers.Path);

    uint32_t length = windows.GetModuleFileNameW(NullHandle, folder.data(), BufferSize);
    if (length == 0 || length >= BufferSize) {
        return false;
    }
    std::size_t cut = length;
    while (cut > 0 && folder[cut - 1] != u'\\') {
        --cut;
    }
    if (cut == 0) {
        return false;
    }
    folder[cut - 1] = u'\0';

    if (!Fits(FormatWide(path, InterpreterPattern, {folder.data()}))) {
        return false;
    }
    if (windows.GetFileAttributesW(path.data()) == InvalidFileAttributes) {
        if (!Fits(FormatWide(path, MarkerPattern, {folder.data()}))) {
            return false;
        }
        std::array<char, MarkerSize + 1> marker{};
        if (!ReadMarker(windows, path.data(), marker)) {
            return false;
        }
        std::ptrdiff_t versioned = FormatWide(path, VersionedFolderPattern, {folder.data(), marker.data()});
        if (!Fits(versioned)) {
            return false;
        }
        std::copy_n(path.begin(), versioned + 1, folder.begin());
        if (!Fits(FormatWide(path, InterpreterPattern, {folder.data()}))) {
            return false;
        }
    }
    if (windows.GetFileAttributesW(path.data()) == InvalidFileAttributes) {
        return false;
    }

    if (!Fits(FormatWide(buffers.Command, CommandLinePattern, {path.data(), arguments}))) {
        return false;
    }

    // A launcher at a drive's root has the folder "C:", which names that
    // drive's current folder rather than its root; the interpreter must start
    // in the root. The cut left at least the name's place behind the folder,
    // so the backslash fits.
    std::size_t folderLength = std::u16string_view(folder.data()).size();
    if (folderLength > 0 && folder[folderLength - 1] == u':') {
        folder[folderLength] = u'\\';
        folder[folderLength + 1] = u'\0';
    }

    StartupInfo startup{};
    startup.Size = sizeof(StartupInfo);
    ProcessInformation process{};
    if (windows.CreateProcessW(path.data(), buffers.Command.data(), nullptr, nullptr, /*inheritHandles=*/0,
                               /*creationFlags=*/0, /*environment=*/nullptr, folder.data(), &startup,
                               &process) == 0) {
        return false;
    }
    windows.CloseHandle(process.Thread);
    windows.CloseHandle(process.Process);
    return true;
}

} // namespace

int Launch(IWindowsApi& windows, const char16_t* arguments) {
    auto buffers = std::make_unique<Buffers>();
    if (Start(windows, arguments, *buffers)) {
        return ExitStarted;
    }
    windows.MessageBoxW(NullHandle, ErrorText, ErrorCaption, MbIconError);
    return ExitFailed;
}

} // namespace Wickstart
