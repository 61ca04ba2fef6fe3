// Leak checking with a Vulkan driver loaded: the CPU driver, LLVM and the validation layer keep
// allocations of their own for the process's lifetime. They are kept loaded (so the leak report
// can name them) and their allocations are left out of the report; ours are still checked.
#include <dlfcn.h>

#include <initializer_list>

namespace {

struct KeepDriversLoaded {
  KeepDriversLoaded() {
    for (const char* library : {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"})
      dlopen(library, RTLD_NOW | RTLD_NODELETE);
  }
} keepDriversLoaded;

}  // namespace

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libvulkan_lvp.so\n"
         "leak:libLLVM\n"
         "leak:libVkLayer_khronos_validation.so\n"
         "leak:libvulkan.so\n";
}
