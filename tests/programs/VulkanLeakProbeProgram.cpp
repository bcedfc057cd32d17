// A process that uses the Vulkan host as the execution tests do, running one
// module on lavapipe under the validation layer. With "--leak" it also leaks
// one block of its own; with "--unloaded-library-leak" a library loaded and
// unloaded while the host is up leaks one, as a layer or driver unloaded
// with its instance may. The sanitizer build's leak check must report our
// block, and nothing the driver stack leaks.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <string_view>

#include "support/TestSupport.h"
#include "support/Vulkan/ComputeDevice.h"
#include "support/Vulkan/DriverStack.h"
#include "support/Vulkan/ExecutionCase.h"
#include "support/Vulkan/GlslCompiler.h"

namespace {

// Kept out of line so that the leak report names it.
[[gnu::noinline]] void LeakOneBlockOfOurOwn() {
    int* block = new int[7]{1, 2, 3, 4, 5, 6, 7};
    // Keeps the allocation from being optimised away; the pointer itself is
    // dropped, so the block is lost.
    asm volatile("" : : "r"(block) : "memory");
}

// Loads the stand-in library, has it leak, and unloads it again; the host
// notes the libraries that appear while it talks to Vulkan, as it does after
// every call that may load one.
bool LeakFromUnloadedLibrary() {
    void* library = dlopen(BRIMCAST_UNLOADED_LEAK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", BRIMCAST_UNLOADED_LEAK_LIBRARY, dlerror());
        return false;
    }
    auto leak = reinterpret_cast<void (*)()>(dlsym(library, "brimcast_leak_from_unloaded_library"));
    if (leak == nullptr) {
        std::fprintf(stderr, "%s has no brimcast_leak_from_unloaded_library\n", BRIMCAST_UNLOADED_LEAK_LIBRARY);
        return false;
    }
    leak();
    TestSupport::Vulkan::DriverStack::KeepLoaded();
    dlclose(library);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using namespace TestSupport;
    using namespace TestSupport::Vulkan;

    std::string_view mode = argc == 2 ? argv[1] : "";
    bool leak = mode == "--leak";
    bool libraryLeak = mode == "--unloaded-library-leak";
    if (argc > 2 || (argc == 2 && !leak && !libraryLeak)) {
        std::fprintf(stderr, "usage: %s [--leak | --unloaded-library-leak]\n", argv[0]);
        return 2;
    }

    ScratchDir scratch;
    fs::path shaders = SourceDir() / "tests" / "Execution" / "Shaders";
    CompileGlsl(shaders / "storage_copy.comp", scratch.Path() / "storage_copy.spv");

    ExecutionCase storageCopy;
    storageCopy.Name = "storage_copy";
    storageCopy.Job = {{"key", "storage_copy"}, {"stage", "cs"}};
    std::vector<uint32_t> input(128);
    std::vector<uint32_t> output(128);
    for (uint32_t i = 0; i < 128; ++i) {
        input[i] = i * 5 + 1;
        output[i] = input[i] * 3 + i;
    }
    storageCopy.Inputs.StorageBuffers = {
        {.CbSlot = 0, .CbOffset = 68, .Initial = input},
        {.CbSlot = 0, .CbOffset = 72, .Initial = std::vector<uint32_t>(128, 0), .Expected = output}};
    storageCopy.Inputs.Grid = {2, 1, 1};

    testing::AssertionResult ran =
        RunModule(storageCopy, scratch.Path() / "storage_copy.spv", shaders / "storage_copy.res.json");
    bool loaded = !libraryLeak || LeakFromUnloadedLibrary();
    ComputeDevice::Release();
    if (!loaded) {
        return 1;
    }
    if (!ran) {
        std::fprintf(stderr, "%s\n", ran.message());
        return 1;
    }
    if (leak) {
        LeakOneBlockOfOurOwn();
    }
    return 0;
}
