#pragma once
// The tool's file operations. Failures raise the system's error kinds with
// messages that name the path: FileNotFoundException, DirectoryNotFoundException,
// UnauthorizedAccessException, or IOException for anything else.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace SwshDezuv {

// Paths in the tool's own text, UTF-8 (job members, arguments, messages). On
// Windows, where paths are UTF-16, these convert; elsewhere they keep the
// bytes as they are.
std::filesystem::path PathFromUtf8(std::string_view text);
std::string Utf8FromPath(const std::filesystem::path& path);

// The whole content of a file.
std::vector<uint8_t> ReadAllBytes(const std::filesystem::path& path);

// Creates a folder and any missing parents; an existing folder is fine. An
// empty name raises ArgumentException.
void CreateFolder(const std::filesystem::path& path);

// Writes a file of the folder in one step: the bytes go to a temporary file of
// the same folder, which then replaces fileName, so an interrupted run never
// leaves a cut-off file under that name.
void ReplaceFile(const std::filesystem::path& folder, std::string_view fileName, std::span<const uint8_t> bytes);

// Removes a file if it is there.
void RemoveFileIfPresent(const std::filesystem::path& path);

} // namespace SwshDezuv
