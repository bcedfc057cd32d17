/*
 * Reads, writes and removes files and creates folders, with most of the code split at compile time
 * between Windows and POSIX calls. The file operations first refuse paths with a NUL, then call
 * the system and turn a failure code into an exception that names the path. That code is fetched
 * right after the failing call, because cleanup may overwrite it. Small owner classes close
 * descriptors and handles when a function returns or throws. Replacing a file writes and closes a
 * temporary neighbour before it takes the target's name; a process-wide counter keeps those names
 * apart between threads.
 */
#include "tool/FileSystem.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h names one of its own calls ReplaceFile.
#undef ReplaceFile
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "Tarnvale.Common/Exceptions.h"

namespace SwshDezuv {

using namespace Tarnvale::Common;
namespace fs = std::filesystem;

// The char8_t string makes std::filesystem decode the bytes as UTF-8. A plain char string would be
// read in the system's narrow encoding, which on Windows can be a code page that garbles non-ASCII
// names.
fs::path PathFromUtf8(std::string_view text) {
    std::u8string utf8(text.begin(), text.end());
    return fs::path(utf8);
}

std::string Utf8FromPath(const fs::path& path) {
    std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

namespace {

std::string Quoted(const fs::path& path) { return "\"" + Utf8FromPath(path) + "\""; }

// The operating system would cut the name at the NUL and act on another file.
void CheckPath(const fs::path& path) {
    if (path.native().find(fs::path::value_type{0}) != fs::path::string_type::npos) {
        throw ArgumentException("The path " + Quoted(path) + " holds a NUL character.");
    }
}

// Tells a missing file from a missing folder by looking at the parent. A bare name such as
// "a.json" has an empty parent and so counts as a missing file. If the parent cannot be examined,
// is_directory returns false and the folder is reported as missing.
[[noreturn]] void RaiseMissing(const fs::path& path) {
    fs::path parent = path.parent_path();
    std::error_code ignored;
    if (!parent.empty() && !fs::is_directory(parent, ignored)) {
        throw DirectoryNotFoundException("Could not find a part of the path " + Quoted(path) + ".");
    }
    throw FileNotFoundException("Could not find file " + Quoted(path) + ".");
}

// Maps an errno value to the exception kinds of the header. The action completes the sentence
// "Could not ...", as in "read" or "create the folder". The error comes by value, so later calls
// that change errno do not alter the outcome.
[[noreturn]] void RaiseFileError(int error, std::string_view action, const fs::path& path) {
    switch (error) {
    case ENOENT:
        RaiseMissing(path);
    case ENOTDIR:
        throw DirectoryNotFoundException("Could not find a part of the path " + Quoted(path) + ".");
    case EACCES:
    case EPERM:
        throw UnauthorizedAccessException("Access to the path " + Quoted(path) + " is denied.");
    default:
        throw IOException("Could not " + std::string(action) + " " + Quoted(path) + ": " + std::strerror(error) +
                          ".");
    }
}

#ifndef _WIN32

// Sole owner of a descriptor; a negative number means that it holds none. Copying is off because
// two owners would close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Get() const noexcept { return fd_; }
    // Closes now and reports the outcome (a delayed write error shows here).
    int Close() noexcept {
        int result = ::close(fd_);
        // Forgotten even when close fails: the system may already have handed the number to
        // another open, which the destructor would then close.
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

#else

// Windows' error codes as the same error kinds.
[[noreturn]] void RaiseWindowsError(DWORD error, std::string_view action, const fs::path& path) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        RaiseMissing(path);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
        throw DirectoryNotFoundException("Could not find a part of the path " + Quoted(path) + ".");
    case ERROR_ACCESS_DENIED: {
        // Windows also answers "access denied" when a folder is opened or deleted as a file, so
        // the message tells the two cases apart.
        std::error_code ignored;
        if (fs::is_directory(path, ignored)) {
            throw UnauthorizedAccessException("Access to the path " + Quoted(path) + " is denied: it is a folder.");
        }
        throw UnauthorizedAccessException("Access to the path " + Quoted(path) + " is denied.");
    }
    default: {
        std::string reason = std::system_category().message(static_cast<int>(error));
        // System messages tend to end in a period and a line break; both go, since the sentence
        // below adds its own period.
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                                   reason.back() == '.')) {
            reason.pop_back();
        }
        throw IOException("Could not " + std::string(action) + " " + Quoted(path) + ": " + reason + ".");
    }
    }
}

// The Windows counterpart of FileDescriptor. Its empty value is INVALID_HANDLE_VALUE, not null,
// because that is what CreateFileW returns on failure.
class WindowsHandle {
public:
    explicit WindowsHandle(HANDLE handle) noexcept : handle_(handle) {}
    WindowsHandle(const WindowsHandle&) = delete;
    WindowsHandle& operator=(const WindowsHandle&) = delete;
    ~WindowsHandle() {
        if (IsValid()) {
            ::CloseHandle(handle_);
        }
    }
    bool IsValid() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const noexcept { return handle_; }
    // Closes now and reports the outcome (a delayed write error shows here).
    bool Close() noexcept {
        bool closed = ::CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

#endif

} // namespace

#ifndef _WIN32

std::vector<uint8_t> ReadAllBytes(const fs::path& path) {
    CheckPath(path);
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        RaiseFileError(errno, "read", path);
    }
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) {
        RaiseFileError(errno, "read", path);
    }
    // Opening a folder read-only succeeds on POSIX systems and only the read would fail, with an
    // error that ends up as a plain IOException. Checking here gives the access error instead.
    if (S_ISDIR(status.st_mode)) {
        throw UnauthorizedAccessException("Access to the path " + Quoted(path) + " is denied: it is a folder.");
    }
    std::vector<uint8_t> bytes;
    // The size only spares reallocations. The loop below reads to the real end, so a file that
    // grows or shrinks meanwhile, or a pipe with no size, is still read as far as it goes.
    if (S_ISREG(status.st_mode) && status.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    }
    uint8_t buffer[65536];
    for (;;) {
        ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the call before any data arrived; nothing is lost by asking
            // again.
            if (errno == EINTR) {
                continue;
            }
            RaiseFileError(errno, "read", path);
        }
        if (got == 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

void ReplaceFile(const fs::path& folder, std::string_view fileName, std::span<const uint8_t> bytes) {
    CheckPath(folder);
    fs::path target = folder / PathFromUtf8(fileName);
    // Checked again because the file name can bring in a NUL of its own.
    CheckPath(target);

    // Short fixed names, so that a long file name that still fits does not
    // fail for its temporary twin.
    static std::atomic<unsigned> counter{0};
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        // The process id separates running processes, the counter separates calls and threads
        // within one.
        temporary = folder / (".brimcast-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp");
        // O_EXCL makes the open fail if the name exists, so a leftover or foreign file is never
        // overwritten. EEXIST then leads to the next counter value, for at most 101 tries; other
        // errors end the loop at once.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 100)) {
            RaiseFileError(errno, "write", target);
        }
    }
    FileDescriptor file(fd);
    // Removes the temporary file and raises the error against the target, the name the caller
    // knows. Callers pass errno as an argument because unlink may change it. It does not return,
    // since RaiseFileError throws.
    auto fail = [&](int error) {
        ::unlink(temporary.c_str());
        RaiseFileError(error, "write", target);
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write may take only part of the data. If 4 of 10 bytes go out, the next call starts at
        // offset 4 with 6 left.
        ssize_t put = ::write(file.Get(), bytes.data() + written, bytes.size() - written);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        written += static_cast<std::size_t>(put);
    }
    // Must come before the rename, so that an error reported only on closing still leaves the old
    // target in place.
    if (file.Close() != 0) {
        fail(errno);
    }
    // Both names lie in one folder, so this swaps the directory entry without copying data. On
    // failure the target keeps its former content.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        fail(errno);
    }
}

void RemoveFileIfPresent(const fs::path& path) {
    CheckPath(path);
    // ENOENT also stands for a missing parent folder; either way there is no file left to remove.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        RaiseFileError(errno, "remove", path);
    }
}

#else

std::vector<uint8_t> ReadAllBytes(const fs::path& path) {
    CheckPath(path);
    WindowsHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) {
        RaiseWindowsError(::GetLastError(), "read", path);
    }
    std::vector<uint8_t> bytes;
    LARGE_INTEGER size{};
    // A failed size query is ignored, as the size merely sets the initial capacity.
    if (::GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0) {
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    uint8_t buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
            RaiseWindowsError(::GetLastError(), "read", path);
        }
        // A successful read of zero bytes marks the end of the file.
        if (got == 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

void ReplaceFile(const fs::path& folder, std::string_view fileName, std::span<const uint8_t> bytes) {
    CheckPath(folder);
    fs::path target = folder / PathFromUtf8(fileName);
    CheckPath(target);

    // Short fixed names, so that a long file name that still fits does not
    // fail for its temporary twin.
    static std::atomic<unsigned> counter{0};
    fs::path temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int attempt = 0; created == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = folder / (".brimcast-" + std::to_string(::GetCurrentProcessId()) + "-" +
                              std::to_string(counter++) + ".tmp");
        created = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
        DWORD error = ::GetLastError();
        if (created == INVALID_HANDLE_VALUE &&
            ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100)) {
            RaiseWindowsError(error, "write", target);
        }
    }
    WindowsHandle file(created);
    auto fail = [&](DWORD error) {
        ::DeleteFileW(temporary.c_str());
        RaiseWindowsError(error, "write", target);
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        // WriteFile counts in 32 bits, so the data goes out in pieces of at most 1 GiB: 2.5 GiB
        // takes pieces of 1, 1 and 0.5.
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
        DWORD put = 0;
        if (!::WriteFile(file.Get(), bytes.data() + written, chunk, &put, nullptr)) {
            fail(::GetLastError());
        }
        written += put;
    }
    // The handle was opened without sharing, so the move below would fail while it is still open.
    if (!file.Close()) {
        fail(::GetLastError());
    }
    // Without the replace flag, the move would fail whenever the target already exists.
    if (!::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        fail(::GetLastError());
    }
}

void RemoveFileIfPresent(const fs::path& path) {
    CheckPath(path);
    if (!::DeleteFileW(path.c_str())) {
        DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            RaiseWindowsError(error, "remove", path);
        }
    }
}

#endif

void CreateFolder(const fs::path& path) {
    CheckPath(path);
    if (path.empty()) {
        throw ArgumentException("The output folder name is empty.");
    }
    std::error_code error;
    // The error_code overload reports failure without throwing and leaves the code clear for a
    // folder that already exists.
    fs::create_directories(path, error);
    if (error) {
        if (error == std::errc::file_exists || error == std::errc::not_a_directory) {
            throw IOException("Could not create the folder " + Quoted(path) +
                              ": a file that is not a folder stands in its way.");
        }
#ifdef _WIN32
        // On Windows, system-category values are Win32 codes, which must not be read as errno
        // numbers.
        if (error.category() == std::system_category()) {
            RaiseWindowsError(static_cast<DWORD>(error.value()), "create the folder", path);
        }
#endif
        RaiseFileError(error.value(), "create the folder", path);
    }
}

} // namespace SwshDezuv
