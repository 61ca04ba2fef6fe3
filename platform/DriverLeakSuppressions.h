// Leak checking (sanitizer builds) in a program that runs the Vulkan driver and Qt: the CPU
// driver, LLVM, the Vulkan loader, the validation layer, D-Bus and fontconfig keep allocations of
// their own for the process's lifetime. The drivers are kept loaded so that the report can name
// them, and their allocations are left out; ours are checked. Include from exactly one file of a
// program.
#pragma once

#include <dlfcn.h>

#include <initializer_list>

namespace driver_leaks {
struct KeepDriversLoaded {
  KeepDriversLoaded() {
    for (const char* library : {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so",
                                "libVkLayer_MESA_device_select.so"}) {
      dlopen(library, RTLD_NOW | RTLD_NODELETE);
    }
  }
};
inline KeepDriversLoaded keepDriversLoaded;
}  // namespace driver_leaks

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libvulkan_lvp.so\n"
         "leak:libLLVM\n"
         "leak:libVkLayer_khronos_validation.so\n"
         "leak:libvulkan.so\n"
         "leak:libdbus-1.so\n"
         "leak:libfontconfig.so\n";
}
