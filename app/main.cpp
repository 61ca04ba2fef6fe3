// merrowgate: the level-design tool. Start it in the game's data folder.
#include <dlfcn.h>

#include "app/AppEntry.h"

namespace {

// Leak checking (sanitizer builds): the CPU Vulkan driver, LLVM, the Vulkan loader, D-Bus and
// fontconfig keep allocations of their own for the process's lifetime. The drivers are kept
// loaded so that the report can name them, and their allocations are left out; ours are checked.
struct KeepDriversLoaded {
  KeepDriversLoaded() {
    for (const char* library : {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"}) {
      dlopen(library, RTLD_NOW | RTLD_NODELETE);
    }
  }
} keepDriversLoaded;

}  // namespace

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libvulkan_lvp.so\n"
         "leak:libLLVM\n"
         "leak:libVkLayer_khronos_validation.so\n"
         "leak:libvulkan.so\n"
         "leak:libdbus-1.so\n"
         "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) { return RunApplication(argc, argv); }
