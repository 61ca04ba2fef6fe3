// The one status helper of the render core: every VkResult goes through Check where it is
// returned. A failure is recorded as "<call> failed (VkResult <name>)" so that the error names
// the call; success records nothing.
#pragma once

#include <vulkan/vulkan.h>

#include <string>

struct DeviceState;

// True for VK_SUCCESS; otherwise records the failure as the device's last error (thread-safe).
bool Check(DeviceState* state, VkResult result, const char* call);
// The same, recording into `error` (null: not recorded).
bool Check(std::string* error, VkResult result, const char* call);
// The error text of a failed call.
std::string CallFailure(VkResult result, const char* call);
// Records `message` as the device's last error (thread-safe).
void SetLastError(DeviceState* state, std::string message);
