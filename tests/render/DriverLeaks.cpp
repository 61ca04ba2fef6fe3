// The Vulkan driver, LLVM and the validation layer keep allocations for the process's lifetime;
// this program's leak report leaves them out (see the header).
#include "platform/DriverLeakSuppressions.h"
