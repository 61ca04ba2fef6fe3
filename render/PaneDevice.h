// The render device of a 3D pane at its render size: 1920 x 1080 on a GPU; on a device of the
// CPU type (a software rasterizer, whose cost grows with the pixels) a size derived from the
// pane, unless the described size is forced (MG_FULL_RENDER_SIZE=1 in the environment, or the
// caller's flag).
#pragma once

#include <memory>
#include <string>

class CCommonDevice1;

inline constexpr int kPaneRenderWidth = 1920;
inline constexpr int kPaneRenderHeight = 1080;

// Whether MG_FULL_RENDER_SIZE=1 is set.
bool FullRenderSizeForced();

// Creates and initialises a device (InitializeAll) rendering at `cpuWidth` x `cpuHeight` when it
// turns out to be a CPU device, else at 1920 x 1080; `forceFull` always takes 1920 x 1080. The
// size chosen is stored in *renderWidth, *renderHeight. Null (with *error) when no device
// could be created.
std::unique_ptr<CCommonDevice1> CreatePaneDevice(const std::string& shaderDirectory, int cpuWidth,
                                                 int cpuHeight, bool forceFull, int* renderWidth,
                                                 int* renderHeight, std::string* error = nullptr);
