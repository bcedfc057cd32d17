#pragma once
// Leak checking in the sanitizer build must report every leak of our own code
// and none from inside the Vulkan loader, its layers and its drivers, on any
// machine. What the driver stack leaks depends on the machine (its drivers,
// layers and CPU), and the loader unloads layers and drivers when an instance
// goes, so by the time the leak check runs at exit their blocks point into
// unmapped code and no suppression by library name can match them.
//
// So every library that appears in the process while the host talks to
// Vulkan is kept mapped until exit (dlopen with RTLD_NODELETE), and the leak
// check suppresses exactly those libraries and the loader by name. The list
// is built at run time because the leak check reads its suppressions only
// when it runs, at exit. A slower alternative, unwinding every allocation
// with the debug-info unwinder, would still not name a driver's own threads.

namespace TestSupport::Vulkan::DriverStack {

// Takes note of the libraries the process has now. The first call, made
// before the process's first Vulkan call, records the process's own
// libraries; every later call keeps the libraries that appeared since
// mapped until exit and adds them to the leak check's suppressions. Call it
// after anything that may load a layer or a driver and before destroying an
// instance or a device.
void KeepLoaded();

// The leak check's suppressions: the loader and every library KeepLoaded
// kept. Also what __lsan_default_suppressions returns.
const char* Suppressions();

} // namespace TestSupport::Vulkan::DriverStack
