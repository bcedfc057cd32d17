#pragma once
// Named byte resources built into the program, grouped by module. A module
// has a simple name ("Tarnvale.Graphics.Shader"); a resource's full name is
// that name, ".", and its path inside the module with "/" written as ".".
//
// A module that carries resources makes them known with RegisterModule (the
// build generates that registration from the resource files, see the
// library's CMakeLists.txt); nothing is read from disk at run time.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Tarnvale::Common {

struct EmbeddedResource {
    std::string_view Name; // the full name
    std::span<const uint8_t> Bytes;
};

struct EmbeddedModule {
    std::string_view Name;
    std::span<const EmbeddedResource> Resources;
};

class EmbeddedResources {
public:
    EmbeddedResources() = delete;

    // This helper module itself (it carries no resources); where a path that
    // names no module is looked up.
    static constexpr EmbeddedModule ResourceModule{"Tarnvale.Common", {}};

    // Adds a module to the list of loaded modules (a second module of the same
    // name is ignored). Returns true so that a registration can set a static.
    static bool RegisterModule(const EmbeddedModule& module);

    // Resolves the path (ResolveManifestPath) and reads that resource as
    // UTF-8 text; nothing when there is no such resource.
    static std::optional<std::string> ReadAllText(std::string_view path);
    static std::optional<std::string> ReadAllText(const EmbeddedModule& module, std::string_view path);

    // The resource of the module named by the module's name, "." and the path
    // with every "/" replaced by "."; nothing when there is none.
    static std::optional<std::span<const uint8_t>> GetStream(const EmbeddedModule& module,
                                                             std::string_view path);

    struct ResolvedPath {
        const EmbeddedModule* Module;
        std::string_view Path;
    };

    // "Module.Name/inner/path" gives the loaded module of that name and the
    // inner path; a path without "/" or naming no loaded module gives this
    // helper module and the whole path.
    static ResolvedPath ResolveManifestPath(std::string_view path);
};

} // namespace Tarnvale::Common
