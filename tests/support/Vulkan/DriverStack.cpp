#include "support/Vulkan/DriverStack.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

// Read by the leak check when it runs at exit, so the text must still be there
// after static destructors ran: it lives in a block reachable from a global and
// is never freed.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return TestSupport::Vulkan::DriverStack::Suppressions();
}

namespace TestSupport::Vulkan::DriverStack {

namespace {

struct State {
    std::mutex Lock;
    bool HasBaseline = false;
    std::vector<std::string> Known; // every library seen so far, sorted
    // The loader is linked into the process, so it is part of the baseline;
    // it never unloads, and its name alone suppresses what it leaks itself.
    std::string Suppressions = "leak:libvulkan.so.1\n";
};

State& TheState() {
    static State* state = new State;
    return *state;
}

int CollectName(dl_phdr_info* info, size_t, void* data) {
    auto* names = static_cast<std::vector<std::string>*>(data);
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
        names->emplace_back(info->dlpi_name);
    }
    return 0;
}

std::vector<std::string> LoadedLibraries() {
    std::vector<std::string> names;
    dl_iterate_phdr(&CollectName, &names);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// A suppression is matched as a pattern in which '*' is a wildcard and '^'
// and '$' are anchors; a path holding one of them cannot be named exactly.
bool IsPlainPattern(const std::string& name) {
    return name.find_first_of("*^$\n") == std::string::npos;
}

} // namespace

void KeepLoaded() {
    State& state = TheState();
    std::lock_guard guard(state.Lock);
    std::vector<std::string> loaded = LoadedLibraries();
    if (!state.HasBaseline) {
        state.HasBaseline = true;
        state.Known = std::move(loaded);
        return;
    }
    for (const std::string& name : loaded) {
        auto place = std::lower_bound(state.Known.begin(), state.Known.end(), name);
        if (place != state.Known.end() && *place == name) {
            continue;
        }
        state.Known.insert(place, name);
        // RTLD_NOLOAD only takes another reference on the library already
        // mapped; RTLD_NODELETE keeps it mapped after its last dlclose. The
        // handle is deliberately never closed.
        if (dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) == nullptr) {
            continue;
        }
        if (IsPlainPattern(name)) {
            state.Suppressions += "leak:" + name + "\n";
        }
    }
}

const char* Suppressions() {
    State& state = TheState();
    std::lock_guard guard(state.Lock);
    return state.Suppressions.c_str();
}

} // namespace TestSupport::Vulkan::DriverStack
