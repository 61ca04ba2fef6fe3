// One scene frame as every headless user and the preview record it: begin the commands and the
// scene pass, clear the scene target and the depth buffer, let the caller record its draws,
// compose the back buffer and submit. Presenting (PresentAndWait) stays with the caller. Frame
// thread only.
#pragma once

#include <functional>

#include "render/CommonDevice.h"

// Records and submits one frame whose scene is cleared to `clearColor` (depth to 1) before
// `draw` runs with the frame's command list. False when the frame could not begin or be
// submitted; `draw` then does not run or its frame is lost.
bool RecordSceneFrame(CCommonDevice* device, const float clearColor[4],
                      const std::function<void(CommandList*)>& draw);
