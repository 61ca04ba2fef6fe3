// One scene frame; see SceneFrame.h.
#include "render/SceneFrame.h"

bool RecordSceneFrame(CCommonDevice* device, const float clearColor[4],
                      const std::function<void(CommandList*)>& draw) {
  if (device == nullptr || !device->BeginCommands()) return false;
  RenderTargetHandle target{};
  DepthTargetHandle depth{};
  // Fills both handles, which the binding and the clears below need.
  device->BeginScenePass(&target, &depth);
  CommandList* commands = device->Commands();
  commands->SetRenderTargets(target, depth);
  commands->ClearRenderTarget(target, clearColor);
  commands->ClearDepth(depth, 1.0f);
  // The draws go after the clears, which would erase them, and before the composition. An empty
  // draw is allowed and gives a frame of clearColor.
  if (draw) draw(commands);
  device->ComposeToBackBuffer();
  return device->SubmitCommands();
}
