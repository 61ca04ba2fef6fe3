// Pane devices at their render size; see PaneDevice.h.
#include "render/PaneDevice.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "render/CommonDevice.h"

bool FullRenderSizeForced() {
  const char* value = std::getenv("MG_FULL_RENDER_SIZE");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

std::unique_ptr<CCommonDevice1> CreatePaneDevice(const std::string& shaderDirectory, int cpuWidth,
                                                 int cpuHeight, bool forceFull, int* renderWidth,
                                                 int* renderHeight, std::string* error) {
  cpuWidth = std::max(cpuWidth, 1);
  cpuHeight = std::max(cpuHeight, 1);
  const bool tryPaneSize = !forceFull && !FullRenderSizeForced() &&
                           (cpuWidth != kPaneRenderWidth || cpuHeight != kPaneRenderHeight);
  // The adapter is known only once a device exists: the pane size is tried first, and a GPU
  // device is made again at the described size.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool paneSize = tryPaneSize && attempt == 0;
    const int width = paneSize ? cpuWidth : kPaneRenderWidth;
    const int height = paneSize ? cpuHeight : kPaneRenderHeight;
    auto device = std::make_unique<CCommonDevice1>();
    device->SetShaderDirectory(shaderDirectory);
    if (!device->InitializeAll(nullptr, width, height)) {
      if (error) *error = device->LastError();
      return nullptr;
    }
    if (paneSize && !device->CpuDevice()) continue;
    *renderWidth = width;
    *renderHeight = height;
    return device;
  }
  return nullptr;
}
