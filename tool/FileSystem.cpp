#include "tool/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "Tarnvale.Common/Exceptions.h"

namespace SwshDezuv {

using namespace Tarnvale::Common;
namespace fs = std::filesystem;

namespace {

std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// The operating system would cut the name at the NUL and act on another file.
void CheckPath(const fs::path& path) {
    if (path.native().find('\0') != std::string::npos) {
        throw ArgumentException("The path " + Quoted(path) + " holds a NUL character.");
    }
}

[[noreturn]] void RaiseFileError(int error, std::string_view action, const fs::path& path) {
    switch (error) {
    case ENOENT: {
        fs::path parent = path.parent_path();
        std::error_code ignored;
        if (!parent.empty() && !fs::is_directory(parent, ignored)) {
            throw DirectoryNotFoundException("Could not find a part of the path " + Quoted(path) + ".");
        }
        throw FileNotFoundException("Could not find file " + Quoted(path) + ".");
    }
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
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

} // namespace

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
    if (S_ISDIR(status.st_mode)) {
        throw UnauthorizedAccessException("Access to the path " + Quoted(path) + " is denied: it is a folder.");
    }
    std::vector<uint8_t> bytes;
    if (S_ISREG(status.st_mode) && status.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    }
    uint8_t buffer[65536];
    for (;;) {
        ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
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

void CreateFolder(const fs::path& path) {
    CheckPath(path);
    if (path.empty()) {
        throw ArgumentException("The output folder name is empty.");
    }
    std::error_code error;
    fs::create_directories(path, error);
    if (error) {
        if (error == std::errc::file_exists || error == std::errc::not_a_directory) {
            throw IOException("Could not create the folder " + Quoted(path) +
                              ": a file that is not a folder stands in its way.");
        }
        RaiseFileError(error.value(), "create the folder", path);
    }
}

void ReplaceFile(const fs::path& folder, std::string_view fileName, std::span<const uint8_t> bytes) {
    CheckPath(folder);
    fs::path target = folder / fs::path(std::string(fileName));
    CheckPath(target);

    // Short fixed names, so that a long file name that still fits does not
    // fail for its temporary twin.
    static std::atomic<unsigned> counter{0};
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = folder / (".brimcast-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp");
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 100)) {
            RaiseFileError(errno, "write", target);
        }
    }
    FileDescriptor file(fd);
    auto fail = [&](int error) {
        ::unlink(temporary.c_str());
        RaiseFileError(error, "write", target);
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t put = ::write(file.Get(), bytes.data() + written, bytes.size() - written);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        written += static_cast<std::size_t>(put);
    }
    if (file.Close() != 0) {
        fail(errno);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        fail(errno);
    }
}

void RemoveFileIfPresent(const fs::path& path) {
    CheckPath(path);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        RaiseFileError(errno, "remove", path);
    }
}

} // namespace SwshDezuv
