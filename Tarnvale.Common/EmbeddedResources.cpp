/*
 * Finds embedded byte resources through a process-wide list of modules. Reading text by path alone
 * first picks a module with ResolveManifestPath, then has GetStream rebuild the full resource name
 * and scan that module's table for it. Registration and path resolution share the list under its
 * mutex; scanning a module's own resources takes no lock.
 */
#include "Tarnvale.Common/EmbeddedResources.h"

#include <mutex>
#include <vector>

namespace Tarnvale::Common {

namespace {

struct ModuleList {
    std::mutex Lock;
    std::vector<const EmbeddedModule*> Modules;
};

// Built on first call, so a registration running during the static initialization of another
// source file still finds a constructed list.
ModuleList& Loaded() {
    static ModuleList list;
    return list;
}

} // namespace

bool EmbeddedResources::RegisterModule(const EmbeddedModule& module) {
    ModuleList& list = Loaded();
    std::lock_guard<std::mutex> guard(list.Lock);
    for (const EmbeddedModule* loaded : list.Modules) {
        if (loaded->Name == module.Name) {
            return true;
        }
    }
    // Only the address is stored, so the module must outlive every later lookup.
    list.Modules.push_back(&module);
    return true;
}

EmbeddedResources::ResolvedPath EmbeddedResources::ResolveManifestPath(std::string_view path) {
    // Split at the first "/", dropping empty pieces.
    std::string_view first = path;
    std::string_view second;
    std::size_t slash = path.find('/');
    if (slash != std::string_view::npos) {
        first = path.substr(0, slash);
        second = path.substr(slash + 1);
    }
    // With a leading slash, "/A/b" gives an empty first piece, then "A/b" and no second, so it
    // falls through to the whole path below.
    if (first.empty()) {
        first = second;
        second = {};
    }
    if (!first.empty() && !second.empty()) {
        ModuleList& list = Loaded();
        std::lock_guard<std::mutex> guard(list.Lock);
        for (const EmbeddedModule* loaded : list.Modules) {
            if (loaded->Name == first) {
                return {loaded, second};
            }
        }
    }
    return {&ResourceModule, path};
}

std::optional<std::span<const uint8_t>> EmbeddedResources::GetStream(const EmbeddedModule& module,
                                                                     std::string_view path) {
    // Module "A.B" with path "x/y.txt" searches for "A.B.x.y.txt"; the comparison is exact,
    // including case.
    std::string name(module.Name);
    name += '.';
    for (char c : path) {
        name += c == '/' ? '.' : c;
    }
    for (const EmbeddedResource& resource : module.Resources) {
        if (resource.Name == name) {
            return resource.Bytes;
        }
    }
    return std::nullopt;
}

std::optional<std::string> EmbeddedResources::ReadAllText(const EmbeddedModule& module,
                                                          std::string_view path) {
    std::optional<std::span<const uint8_t>> bytes = GetStream(module, path);
    if (!bytes) {
        return std::nullopt;
    }
    std::span<const uint8_t> data = *bytes;
    // A UTF-8 byte-order mark is not part of the text.
    if (data.size() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        data = data.subspan(3);
    }
    return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

std::optional<std::string> EmbeddedResources::ReadAllText(std::string_view path) {
    ResolvedPath resolved = ResolveManifestPath(path);
    return ReadAllText(*resolved.Module, resolved.Path);
}

} // namespace Tarnvale::Common
