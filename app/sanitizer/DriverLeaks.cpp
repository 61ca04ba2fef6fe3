// Sanitizer builds only: the Vulkan driver, LLVM and the validation layer keep allocations for
// the process's lifetime; the tool's leak report leaves them out (see the header).
#include "platform/DriverLeakSuppressions.h"
