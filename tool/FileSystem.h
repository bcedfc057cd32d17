#pragma once
// The tool's file operations. Failures raise the system's error kinds with
// messages that name the path: FileNotFoundException, DirectoryNotFoundException,
// UnauthorizedAccessException, or IOException for anything else.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace SwshDezuv {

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
