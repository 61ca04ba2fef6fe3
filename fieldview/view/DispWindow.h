// CDispWindow: the display-window base of the field view, fifteen operations in slot order. The
// window itself is the host's (FieldViewHost): this layer never touches a widget.
#pragma once

#include <cstdint>

#include "render/CommonDevice.h"

class FieldViewHost;

class CDispWindow {
 public:
  virtual ~CDispWindow() = default;
  // Creates the render device, the camera and the auxiliary draw resources.
  virtual bool InitializeDevice() = 0;
  // Applies loader results and pending requests; moves the camera; writes the frame constants.
  virtual bool Update() = 0;
  // Draws the 2D guides over the finished frame.
  virtual void DrawOverlay() = 0;
  // Takes the host window at the rectangle and initialises the device.
  virtual bool Create(FieldViewHost* host, int32_t x, int32_t y, int32_t width,
                      int32_t height) = 0;
  // The 256-byte keyboard state of this frame (0x80 = down).
  virtual void OnKeyboard(const uint8_t keys[256]) = 0;
  // Starts the frame thread and the one-second loader timer.
  virtual bool Start() = 0;
  // Records the 3D scene into the frame's command list.
  virtual void DrawScene(RenderTargetHandle target, DepthTargetHandle depth) = 0;
  virtual void OnLButtonDown(uint32_t keys, int32_t x, int32_t y) = 0;
  virtual void OnLButtonUp(uint32_t keys, int32_t x, int32_t y) = 0;
  virtual void OnMButtonDown(uint32_t keys, int32_t x, int32_t y) = 0;
  virtual void OnMButtonUp(uint32_t keys, int32_t x, int32_t y) = 0;
  virtual void OnRButtonDown(uint32_t keys, int32_t x, int32_t y) = 0;
  virtual void OnRButtonUp(uint32_t keys, int32_t x, int32_t y) = 0;
  virtual void OnMouseMove(uint32_t keys, int32_t x, int32_t y) = 0;
  virtual void OnMouseWheel(uint32_t keys, int32_t delta, int32_t x, int32_t y) = 0;
};

// What the field view needs of its window, called from the threads named at each operation.
class FieldViewHost {
 public:
  virtual ~FieldViewHost() = default;
  // Shows the window (UI thread, from Create).
  virtual void ShowWindow() = 0;
  // Repaints the window (UI thread).
  virtual void RepaintWindow() = 0;
  // Gives the window the keyboard focus (UI thread).
  virtual void TakeFocus() = 0;
  // Receives a presented frame, BGRA8, top row first; the pixels are valid only during the call
  // (frame thread; the host hands a copy to its UI thread).
  virtual void PresentFrame(const uint8_t* bgra, int width, int height, int stride) = 0;
};
