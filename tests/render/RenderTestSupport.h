// Helpers of the render tests: a headless device with its pipelines (the validation layer on
// when MG_VALIDATION=1, any message fails the test), small hand-built models and pixel probes
// of the presented image.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/ModelData.h"
#include "render/CommonDevice.h"
#include "render/GpuModel.h"
#include "render/SceneFrame.h"
#include "tests/support/ModelBuilder.h"

namespace rendertest {

inline constexpr int kWidth = 160;
inline constexpr int kHeight = 90;

struct Pixel {
  int r, g, b, a;
};

inline constexpr float kRedColor[4] = {1, 0, 0, 1};
inline constexpr float kGreenColor[4] = {0, 1, 0, 1};
inline constexpr float kWhiteColor[4] = {1, 1, 1, 1};

inline bool Reddish(Pixel p) { return p.r > 150 && p.g < 60 && p.b < 60; }
inline bool Greenish(Pixel p) { return p.g > 150 && p.r < 60 && p.b < 60; }
// The scene target's clear colour (0.8, 0.8, 0.8) after the screen copy.
inline bool Background(Pixel p) {
  return std::abs(p.r - 204) <= 2 && std::abs(p.g - 204) <= 2 && std::abs(p.b - 204) <= 2;
}

// A camera at (0, -10, 0) looking at the origin, the sun behind it.
inline FrameCameraValues FrontCamera() {
  FrameCameraValues camera{};
  camera.viewportWidth = kWidth;
  camera.viewportHeight = kHeight;
  camera.aspectRatio = static_cast<float>(kWidth) / kHeight;
  camera.fieldOfView = 45.0f;
  camera.lightIntensity = 1.0f;
  camera.eye[1] = -10.0f;
  camera.sunEye[1] = -10000.0f;
  camera.sunEye[2] = 2000.0f;
  camera.shadowEye[0] = 100.0f;
  camera.shadowEye[1] = 100.0f;
  camera.shadowEye[2] = 100.0f;
  return camera;
}

// Appends one geometry: a square of half size `half` in the plane y = `depth`, centred on
// (cx, cz), facing -y, as two triangles; one material of `color`, textured when `textureId`
// is given, texture coordinates 0..1. With `bone` >= 0 every vertex is bound to that palette
// entry with weight 1.
inline void AddSquare(ModelData* model, float cx, float cz, float half, float depth,
                      const float color[4], const char16_t* textureId = nullptr, int bone = -1,
                      const char16_t* materialName = nullptr) {
  using namespace modelbuilder;
  ModelGeometry* geometry = CreateModelGeometry();
  const std::u16string suffix =
      std::u16string(u"-") + static_cast<char16_t>(u'a' + GrowArrayCount(model->geometries));
  std::vector<float> positions, normals, uvs;
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& c : corners) {
    positions.insert(positions.end(), {cx + c[0] * half, depth, cz + c[1] * half});
    normals.insert(normals.end(), {0, -1, 0});
    uvs.insert(uvs.end(), {(c[0] + 1) / 2, (1 - c[1]) / 2});
  }
  AddFloatArray(geometry, u"pos" + suffix, 3, positions);
  AddFloatArray(geometry, u"nrm" + suffix, 3, normals);
  AddFloatArray(geometry, u"uv" + suffix, 2, uvs);
  const std::u16string material = materialName ? std::u16string(materialName) : u"mat" + suffix;
  AddTriangles(geometry, material, u"pos" + suffix, u"nrm" + suffix, u"uv" + suffix,
               {0, 1, 2, 0, 2, 3});
  if (bone >= 0) {
    geometry->weightsSize = 4;
    geometry->weights = new WeightRow[4]();
    for (int i = 0; i < 4; ++i) geometry->weights[i].slots[0] = {static_cast<float>(bone), 1.0f};
  }
  AppendRecord(model->geometries, geometry);
  if (FindMaterial(model, material) == nullptr)
    AddMaterial(model, material, color, textureId ? std::u16string_view(textureId) : std::u16string_view());
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    validationBefore_ = CCommonDevice::ValidationMessageCount();
    device_ = std::make_unique<CCommonDevice1>();
    device_->SetShaderDirectory(MG_SHADER_DIR);
    ASSERT_TRUE(device_->InitializeAll(nullptr, kWidth, kHeight)) << device_->LastError();
    device_->SetPresentHandler([this](const uint8_t* bgra, int width, int height, int stride) {
      presented_.assign(bgra, bgra + static_cast<size_t>(stride) * height);
      presentedWidth_ = width;
      presentedHeight_ = height;
    });
  }
  void TearDown() override {
    for (GpuModel& model : models_) ReleaseGpuModel(&model);
    models_.clear();
    for (ModelData* data : data_) ReleaseModelData(data);
    device_.reset();
    EXPECT_EQ(CCommonDevice::ValidationMessageCount(), validationBefore_)
        << "the Vulkan validation layer reported messages";
  }

  ModelData* NewModelData() {
    data_.push_back(CreateModelData());
    return data_.back();
  }

  // Uploads `data` into a new GpuModel kept by the fixture.
  GpuModel* Upload(ModelData* data, bool animated = false) {
    models_.emplace_back();
    GpuModel* model = &models_.back();
    InitGpuModel(model);
    EXPECT_TRUE(UploadModel(model, device_.get(), data, device_->SlotTable(), animated));
    UpdateTransform(model);
    return model;
  }

  // One frame seen by `camera`: clear, let `draw` record, compose, present.
  void RenderScene(const std::function<void(CommandList*)>& draw,
                   const FrameCameraValues& camera = FrontCamera()) {
    device_->ComputeFrameConstants(camera);
    device_->ComputeShadowView(camera);
    const float background[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    ASSERT_TRUE(RecordSceneFrame(device_.get(), background, draw));
    ASSERT_TRUE(device_->PresentAndWait());
  }

  // One frame: clear, draw `models` with `role`, compose, present.
  void RenderFrame(const std::vector<GpuModel*>& models, PipelineRole role = PipelineRole::kModel,
                   const FrameCameraValues& camera = FrontCamera()) {
    RenderScene(
        [&](CommandList* commands) {
          commands->SetPipeline(role);
          for (GpuModel* model : models) DrawModel(model, commands);
        },
        camera);
  }

  Pixel At(int x, int y) const {
    const uint8_t* p = &presented_[(static_cast<size_t>(y) * presentedWidth_ + x) * 4];
    return {p[2], p[1], p[0], p[3]};
  }
  Pixel Centre() const { return At(presentedWidth_ / 2, presentedHeight_ / 2); }

  std::unique_ptr<CCommonDevice1> device_;
  std::vector<uint8_t> presented_;
  int presentedWidth_ = 0;
  int presentedHeight_ = 0;
  std::deque<GpuModel> models_;
  std::vector<ModelData*> data_;
  uint64_t validationBefore_ = 0;
};

}  // namespace rendertest
