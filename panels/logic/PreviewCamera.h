// Camera arithmetic of the model preview: its start values, framing a newly taken-over model,
// the one-degree orbit of every frame, the wheel zoom and the light values set every frame.
#pragma once

#include <cstdint>

#include "render/camera/Camera.h"

// Viewport 1920 x 1080, aspect 1 (the pane is square), 45 degrees, zoom 1, pitch 70, yaw -90,
// target at the origin, eye (0, 50, 50), the start light values.
void InitializePreviewCamera(Camera* camera);

// eye = target + normalize(eye - target) x zoom^1.2 (a zero direction stays zero); the far plane
// moves out with the eye, so that a framed model never lies beyond it.
void PlacePreviewEye(Camera* camera);

// Centres the camera on a model: target = the bounds centre, zoom = 2 x the half-diagonal,
// the eye placed at zoom^1.2, pitch 70.
void FramePreviewModel(Camera* camera, const float center[3], float halfDiagonal);

// The light values of every frame: sun (-10000, 10000, 10000) towards the origin, shadow eye
// (-100, 30, 60) towards the origin, intensity 0.7.
void SetPreviewLights(Camera* camera);

// One orbit step: yaw + 1 degree (wrapped into -180..180), the eye kept at its distance on the
// direction normalize(cos yaw, sin yaw, sin pitch).
void OrbitPreviewStep(Camera* camera);

// Wheel zoom: zoom -= delta x zoom x 0.0005 (120 per notch), at least 0.0001; eye placed again.
void ZoomPreview(Camera* camera, int32_t wheelDelta);
