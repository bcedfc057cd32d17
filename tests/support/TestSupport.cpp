/*
 * Gives the tests their surroundings: the source tree, scratch directories, file access, child
 * processes and SPIR-V validation. ValidateSpirv shows how the parts combine: it finds the tool on
 * PATH, writes the module into a scratch directory, runs the validator and turns its exit code and
 * output into a message. Set-up failures such as a missing tool or an unreadable file are thrown,
 * while a child's own failure comes back in its ProcessResult.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace TestSupport {

// The environment variable wins over the built-in path, but an empty value counts as unset.
std::filesystem::path SourceDir() {
    if (const char* dir = std::getenv("BRIMCAST_SOURCE_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    return BRIMCAST_DEFAULT_SOURCE_DIR;
}

// The process id keeps parallel test processes apart and the atomic counter keeps threads apart.
// create_directory returns false when the name already exists, so the loop tries the next one; a
// real failure throws and ends it.
ScratchDir::ScratchDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("brimcast-test-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter++) + "-" + std::to_string(random() % 100000));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
}

// The error_code overload keeps the destructor from throwing; a directory that cannot be removed
// is left behind.
ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

// Builds the child's NAME=value list from this process's environment, then Env, then Unset. A
// later value replaces an earlier one but keeps its place in the order, and a name in both Env and
// Unset ends up absent.
std::vector<std::string> BuildEnvironment(const ProcessOptions& options) {
    std::map<std::string, std::string> env;
    std::vector<std::string> order;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        auto eq = text.find('=');
        std::string name = text.substr(0, eq);
        if (!env.contains(name)) {
            order.push_back(name);
        }
        env[name] = eq == std::string::npos ? "" : text.substr(eq + 1);
    }
    for (const auto& [name, value] : options.Env) {
        if (!env.contains(name)) {
            order.push_back(name);
        }
        env[name] = value;
    }
    for (const auto& name : options.Unset) {
        env.erase(name);
    }
    std::vector<std::string> result;
    for (const auto& name : order) {
        if (auto it = env.find(name); it != env.end()) {
            result.push_back(name + "=" + it->second);
        }
    }
    return result;
}

} // namespace

// Runs argv[0] with the given input and collects both outputs until they close. The path is used
// as it stands, without a search of PATH, which is why ValidateSpirv passes the result of
// RequireTool.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // Once duplicated, the child needs none of the original descriptors. If it kept in[1], it
    // would hold its own input open and never see the end of it.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    if (!options.WorkingDirectory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.WorkingDirectory.c_str());
    }
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    // envp points into these strings, so they must live until the spawn call returns.
    auto envStrings = BuildEnvironment(options);
    std::vector<char*> envp;
    for (auto& entry : envStrings) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, argv.at(0).c_str(), &actions, nullptr, args.data(), envp.data());
    // The child's pipe ends are closed next. While the parent held a write end, the reads below
    // would never reach end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // posix_spawn returns the error number itself, so the message is made from spawned and not
    // from errno.
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawned));
    }

    ProcessResult result;
    std::size_t written = 0;
    // Writing must not block: a child that has filled its output pipe waits for the loop to read,
    // and a parent stuck in write would never get there.
    int inFd = in[1];
    ::fcntl(inFd, F_SETFL, O_NONBLOCK);
    if (options.Stdin.empty()) {
        ::close(inFd);
        inFd = -1;
    }
    bool outOpen = true, errOpen = true;
    // Serves all three pipes together, so large input and large output can pass each other. Closed
    // pipes drop out of fds, and the loop ends when none is left.
    while (outOpen || errOpen || inFd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (outOpen) fds[n++] = {out[0], POLLIN, 0};
        if (errOpen) fds[n++] = {err[0], POLLIN, 0};
        if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
        if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == inFd) {
                ssize_t w = ::write(inFd, options.Stdin.data() + written, options.Stdin.size() - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                // Input ends when all of it is written or a write fails, as when the child stops
                // reading. Closing the pipe gives the child its end of file.
                if (w < 0 || written == options.Stdin.size()) {
                    ::close(inFd);
                    inFd = -1;
                }
                continue;
            }
            char buffer[65536];
            ssize_t r = ::read(fds[i].fd, buffer, sizeof buffer);
            std::string& target = fds[i].fd == out[0] ? result.Stdout : result.Stderr;
            if (r > 0) {
                target.append(buffer, static_cast<std::size_t>(r));
            } else {
                (fds[i].fd == out[0] ? outOpen : errOpen) = false;
            }
        }
    }
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal reports 128 plus the signal number, as a shell does: signal 9
    // gives 137.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string RequireTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry means the current directory, by the usual Unix convention.
        auto candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    // The recorded failure tells the reader what to install, and the throw stops the test from
    // going on without the tool.
    ADD_FAILURE() << "required tool '" << name
                  << "' is not installed; run scripts/setup.sh, which installs every tool the tests need";
    throw std::runtime_error("missing tool " + name);
}

// An empty result means the module is valid; otherwise the text holds the exit code and both
// outputs. The scratch directory goes away on return.
std::string ValidateSpirv(std::span<const uint8_t> bytes) {
    std::string validator = RequireTool("spirv-val");
    ScratchDir dir;
    auto file = dir.Path() / "module.spv";
    WriteFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    auto result = RunProcess({validator, "--target-env", "vulkan1.1", file.string()});
    if (result.ExitCode == 0) {
        return {};
    }
    return "spirv-val exit " + std::to_string(result.ExitCode) + ": " + result.Stdout + result.Stderr;
}

// Passes the words on as bytes in the machine's own order: five words become 20 bytes.
std::string ValidateSpirv(std::span<const uint32_t> words) {
    return ValidateSpirv(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(words.data()), words.size() * sizeof(uint32_t)));
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces an existing file. A failed open shows up in the check after the write, since the stream
// keeps its error state.
void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace TestSupport
