// Pixel probes of headless frames: coverage, depth order, the two alpha rules, texturing, the
// sRGB rule, skinning, the screen copy and the presentation size.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "tests/render/RenderTestSupport.h"

namespace rendertest {
namespace {

constexpr const float* kRed = kRedColor;
constexpr const float* kGreen = kGreenColor;
constexpr const float* kWhite = kWhiteColor;

// A square of the grid-overlay pipeline in the ground plane, `half` units each way, with the
// given overlay constants (zero when empty). The caller releases the two buffers after the frame.
struct GridQuad {
  GpuBuffer* quad;
  GpuBuffer* constants;
};
GridQuad DrawGridQuad(CCommonDevice1* device, CommandList* commands, float half,
                      std::initializer_list<float> values) {
  GridQuad grid{device->CreateUploadBuffer(4 * 112), device->CreateUploadBuffer(256)};
  std::memset(grid.quad->mapped, 0, 4 * 112);
  const float corners[4][2] = {{-half, -half}, {half, -half}, {-half, half}, {half, half}};
  for (int i = 0; i < 4; ++i) std::memcpy(grid.quad->mapped + i * 112, corners[i], 8);
  std::memset(grid.constants->mapped, 0, 256);
  std::copy(values.begin(), values.end(), reinterpret_cast<float*>(grid.constants->mapped));
  commands->SetPipeline(PipelineRole::kGridOverlay);
  commands->SetPrimitiveTopology(PrimitiveTopology::kTriangleStrip);
  commands->SetVertexBuffer({grid.quad, 4 * 112, 112});
  commands->SetConstantBuffer(1, grid.constants, 0, 256);
  commands->Draw(4);
  return grid;
}

TEST_F(RenderTest, QuadOfKnownColourCoversTheCentreOnly) {
  ModelData* data = NewModelData();
  AddSquare(data, 0, 0, 1, 0, kRed);
  RenderFrame({Upload(data)});
  ASSERT_EQ(presentedWidth_, kWidth);
  EXPECT_TRUE(Reddish(Centre())) << Centre().r << " " << Centre().g << " " << Centre().b;
  EXPECT_TRUE(Background(At(2, 2)));
  EXPECT_TRUE(Background(At(kWidth - 3, kHeight - 3)));
}

TEST_F(RenderTest, SelectedModelPipelineHighlightsTheSameGeometry) {
  ModelData* data = NewModelData();
  AddSquare(data, 0, 0, 1, 0, kWhite);
  GpuModel* model = Upload(data);
  RenderFrame({model}, PipelineRole::kModel);
  Pixel plain = Centre();
  RenderFrame({model}, PipelineRole::kSelectedModel);
  Pixel selected = Centre();
  EXPECT_LT(std::abs(plain.r - plain.b), 20);  // white stays neutral
  EXPECT_GT(selected.r - selected.b, 60);      // the selection is washed orange
  EXPECT_TRUE(Background(At(2, 2)));
}

TEST_F(RenderTest, NearerSurfaceWinsWhateverTheDrawOrder) {
  ModelData* near = NewModelData();
  AddSquare(near, 0, 0, 1, 0, kRed);
  ModelData* far = NewModelData();
  AddSquare(far, 0, 0, 2, 3, kGreen);
  GpuModel* nearModel = Upload(near);
  GpuModel* farModel = Upload(far);
  RenderFrame({nearModel, farModel});
  EXPECT_TRUE(Reddish(Centre()));
  RenderFrame({farModel, nearModel});
  EXPECT_TRUE(Reddish(Centre()));
  // Beside the near square the far one shows.
  EXPECT_TRUE(Greenish(At(kWidth / 2 + 14, kHeight / 2)));
}

TEST_F(RenderTest, OpaqueAlphaRuleStoresSourceAlpha) {
  // A half-transparent white square over the background of alpha 1.
  ModelData* data = NewModelData();
  AddSquare(data, 0, 0, 1, 0, kWhite);
  GpuModel* model = Upload(data);
  model->opacity = 0.5f;
  RenderFrame({model}, PipelineRole::kModel);
  std::vector<uint8_t> scene;
  ASSERT_TRUE(device_->ReadSceneTarget(&scene));
  const size_t centre = (static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4;
  EXPECT_NEAR(scene[centre + 3], 128, 2);  // opaque-alpha rule: alpha = source alpha
  EXPECT_GT(scene[centre + 0], 204);       // colour blended halfway towards the lit white
  EXPECT_LT(scene[centre + 0], 255);
}

TEST_F(RenderTest, AdditiveAlphaRuleKeepsTheTargetAlphaAndIgnoresDepth) {
  // A near opaque square, then the cursor disc (alpha 0.3 at its centre) behind it: the overlay
  // ignores the depth test, blends its colour in and keeps the target's alpha at 1.
  ModelData* data = NewModelData();
  AddSquare(data, 0, 0, 1, -2, kRedColor);
  GpuModel* square = Upload(data);
  FrameCameraValues camera = FrontCamera();
  camera.eye[1] = -5.0f;
  camera.eye[2] = 10.0f;
  GpuBuffer* quad = device_->CreateUploadBuffer(4 * 112);
  GpuBuffer* constants = device_->CreateUploadBuffer(256);
  std::memset(quad->mapped, 0, 4 * 112);
  const float corners[4][3] = {{-1000, -1000, 0}, {1000, -1000, 0}, {-1000, 1000, 0}, {1000, 1000, 0}};
  for (int i = 0; i < 4; ++i) std::memcpy(quad->mapped + i * 112, corners[i], 12);
  // Cursor point (0, 0, -3) behind the square, white ring, zoom 3, blue disc of alpha 0.6.
  const float values[16] = {0, 0, -3, 0, 1, 1, 1, 0, 3, 0, 0, 0, 0, 0, 1, 0.6f};
  std::memcpy(constants->mapped, values, sizeof(values));
  RenderScene(
      [&](CommandList* commands) {
        commands->SetPipeline(PipelineRole::kModel);
        DrawModel(square, commands);
        commands->SetPipeline(PipelineRole::kCursorOverlay);
        commands->SetPrimitiveTopology(PrimitiveTopology::kTriangleStrip);
        commands->SetVertexBuffer({quad, 4 * 112, 112});
        commands->SetConstantBuffer(1, constants, 0, 256);
        commands->Draw(4);
      },
      camera);
  std::vector<uint8_t> scene;
  ASSERT_TRUE(device_->ReadSceneTarget(&scene));
  const size_t centre = (static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4;
  EXPECT_EQ(scene[centre + 3], 255);
  EXPECT_GT(scene[centre + 2], 40);   // blue of the disc over the red square
  EXPECT_GT(scene[centre + 0], 120);  // the square still shows through
  device_->ReleaseBuffer(quad);
  device_->ReleaseBuffer(constants);
}

TEST_F(RenderTest, BackFacesAreDrawn) {
  // The square faces the camera at -y; seen from +y it shows its back and is still drawn.
  ModelData* data = NewModelData();
  AddSquare(data, 0, 0, 1, 0, kRed);
  GpuModel* model = Upload(data);
  for (float eyeY : {-10.0f, 10.0f}) {
    SCOPED_TRACE(eyeY);
    FrameCameraValues camera = FrontCamera();
    camera.eye[1] = eyeY;
    RenderFrame({model}, PipelineRole::kModel, camera);
    EXPECT_TRUE(Reddish(Centre())) << Centre().r << " " << Centre().g << " " << Centre().b;
  }
}

TEST_F(RenderTest, GridOverlayWritesDepthThatLaterModelsTest) {
  // The grid plane z = 0 drawn first, then a red square 2 units below it or above it: the grid
  // ignores the depth test but writes depth, so the square below is hidden.
  for (float squareZ : {-2.0f, 2.0f}) {
    SCOPED_TRACE(squareZ);
    ModelData* data = NewModelData();
    AddSquare(data, 0, 0, 3, 0, kRed);
    GpuModel* square = Upload(data);
    square->position[2] = squareZ;
    square->rotation[0] = 90.0f;  // lie flat, facing up
    UpdateTransform(square);
    FrameCameraValues camera = FrontCamera();
    camera.eye[1] = -5.0f;
    camera.eye[2] = 20.0f;
    GridQuad grid{};
    RenderScene(
        [&](CommandList* commands) {
          grid = DrawGridQuad(device_.get(), commands, 500, {});
          commands->SetPipeline(PipelineRole::kModel);
          DrawModel(square, commands);
        },
        camera);
    EXPECT_EQ(Reddish(Centre()), squareZ > 0) << Centre().r << " " << Centre().g << " " << Centre().b;
    device_->ReleaseBuffer(grid.quad);
    device_->ReleaseBuffer(grid.constants);
  }
}

TEST_F(RenderTest, TexturedMaterialSamplesItsTextureUntexturedDoesNot) {
  ModelData* data = NewModelData();
  data->directory.Assign(u"" MG_RENDER_FIXTURES "/");
  ModelTexture* texture = CreateModelTexture();
  texture->id.Assign(u"blue");
  texture->name.Assign(u"blue.png");
  AppendRecord(data->textures, texture);
  AddSquare(data, -1.5f, 0, 1, 0, kWhite, u"blue");
  AddSquare(data, 1.5f, 0, 1, 0, kWhite, nullptr, -1, u"plain");
  RenderFrame({Upload(data)});
  Pixel textured = At(kWidth / 2 - 18, kHeight / 2);
  Pixel plain = At(kWidth / 2 + 18, kHeight / 2);
  EXPECT_GT(textured.b, 150);
  EXPECT_LT(textured.r, 60);
  EXPECT_GT(plain.r, 200);
  EXPECT_GT(plain.b, 200);
}

TEST_F(RenderTest, SrgbDeclaredTextureSamplesDarker) {
  auto render = [&](const char16_t* file) {
    ModelData* data = NewModelData();
    data->directory.Assign(u"" MG_RENDER_FIXTURES "/");
    ModelTexture* texture = CreateModelTexture();
    texture->id.Assign(u"grey");
    texture->name.Assign(file);
    AppendRecord(data->textures, texture);
    AddSquare(data, 0, 0, 1, 0, kWhite, u"grey");
    GpuModel* model = Upload(data);
    const GpuMaterial* material = RecordAt<GpuMaterial>(RecordAt<GpuMesh>(model->meshes, 0)->materials, 0);
    RenderFrame({model});
    return std::make_pair(Centre().r, CCommonDevice::TextureGpuFormat(material->texture));
  };
  auto [linear, linearFormat] = render(u"grey.png");
  auto [srgb, srgbFormat] = render(u"grey-srgb.png");
  EXPECT_EQ(linearFormat, kTextureRgba8Unorm);
  EXPECT_EQ(srgbFormat, kTextureRgba8UnormSrgb);
  EXPECT_LT(srgb + 40, linear);
}

TEST_F(RenderTest, SamplerFiltersLinearlyWithoutAnisotropy) {
  // A ground plane seen at a grazing angle, textured with stripes one texel high that repeat
  // along the view. A linear filter takes one bilinear sample per pixel, so far rows alias into
  // bright and dark bands; an anisotropic filter would average them into an even grey.
  ModelData* data = NewModelData();
  ModelGeometry* g = CreateModelGeometry();
  std::vector<float> positions, uvs;
  const float corners[4][2] = {{-200, 0}, {200, 0}, {200, 400}, {-200, 400}};
  for (const auto& c : corners) {
    positions.insert(positions.end(), {c[0], c[1], 0});
    uvs.insert(uvs.end(), {c[0] / 4, c[1] / 4});
  }
  modelbuilder::AddFloatArray(g, u"pos", 3, positions);
  modelbuilder::AddFloatArray(g, u"uv", 2, uvs);
  modelbuilder::AddFloatArray(g, u"nrm", 3, {0, 0, 1});
  // The list interleaves (position and texture coordinate, normal) pairs: one normal for all.
  PolygonData* list = modelbuilder::AddTriangles(g, u"", u"pos", u"nrm", u"uv",
                                                 {0, 0, 1, 0, 2, 0, 0, 0, 2, 0, 3, 0});
  list->normalOffset = 1;
  AppendRecord(data->geometries, g);
  GpuModel* model = Upload(data);

  constexpr int kSize = 16;
  std::vector<uint8_t> stripes(kSize * kSize * 4, 255);
  for (int y = 1; y < kSize; y += 2)
    for (int x = 0; x < kSize; ++x)
      for (int c = 0; c < 3; ++c) stripes[(y * kSize + x) * 4 + c] = 0;
  GpuTexture* texture =
      device_->CreateTexture(kTextureRgba8Unorm, kSize, kSize, stripes.data(), kSize * 4);
  ASSERT_NE(texture, nullptr);
  const int64_t slot = device_->SlotTable()->AllocateSlot();
  device_->SlotTable()->WriteTextureView(slot, texture);
  RecordAt<GpuMaterial>(RecordAt<GpuMesh>(model->meshes, 0)->materials, 0)->textureSlot =
      static_cast<int32_t>(slot);
  FrameCameraValues camera = FrontCamera();
  camera.eye[1] = -5.0f;
  camera.eye[2] = 3.0f;
  camera.target[1] = 50.0f;
  RenderFrame({model}, PipelineRole::kModel, camera);

  // Mean brightness of each row of the far band just below the horizon.
  int darkest = 255;
  int brightest = 0;
  for (int y = kHeight / 2 - 3; y < kHeight / 2 + 23; ++y) {
    int sum = 0;
    for (int x = kWidth / 4; x < kWidth * 3 / 4; ++x) sum += At(x, y).r;
    darkest = std::min(darkest, sum / (kWidth / 2));
    brightest = std::max(brightest, sum / (kWidth / 2));
  }
  EXPECT_GT(brightest - darkest, 80) << darkest << " to " << brightest;
  device_->SlotTable()->FreeSlot(slot);
  device_->ReleaseTexture(texture);
}

TEST_F(RenderTest, BoneMovesASkinnedVertex) {
  ModelData* data = NewModelData();
  ModelBone* bone = CreateModelBone();
  bone->id.Assign(u"b0");
  AppendRecord(data->boneArray, bone);
  AddSquare(data, 0, 0, 1, 0, kRed, nullptr, 0);
  GpuModel* model = Upload(data);
  RenderFrame({model});
  EXPECT_TRUE(Reddish(Centre()));
  // The palette entry moves the square 3 units along +z, out of the centre and upwards.
  GpuBone* gpuBone = RecordAt<GpuBone>(model->bones, 0);
  gpuBone->skinMatrix.m[14] = 3.0f;
  RenderFrame({model});
  EXPECT_TRUE(Background(Centre()));
  int movedRow = kHeight / 2 - static_cast<int>(3.0f / (10.0f * std::tan(22.5f / 57.2958f)) * kHeight / 2);
  EXPECT_TRUE(Reddish(At(kWidth / 2, movedRow)));
}

TEST_F(RenderTest, ScreenCopyCoversTheWholeBackBuffer) {
  RenderFrame({});
  int uncovered = 0;
  for (int y = 0; y < presentedHeight_; ++y)
    for (int x = 0; x < presentedWidth_; ++x)
      if (!Background(At(x, y))) ++uncovered;
  EXPECT_EQ(uncovered, 0);
}

TEST_F(RenderTest, PresentationDeliversTheRequestedSizeWithOverlayLines) {
  device_->SetPresentSize(320, 180);
  device_->BeginOverlay();
  device_->DrawOverlayLine({0, 45, kWidth - 1.0f, 45, 2, {1, 0, 0, 1}, false});
  device_->EndOverlay();
  RenderFrame({});
  ASSERT_EQ(presentedWidth_, 320);
  ASSERT_EQ(presentedHeight_, 180);
  // The overlay, drawn in back-buffer pixels, is scaled with the image.
  EXPECT_TRUE(Reddish(At(160, 90))) << At(160, 90).r << " " << At(160, 90).g << " " << At(160, 90).b;
  EXPECT_TRUE(Background(At(160, 40)));
}

TEST_F(RenderTest, GridOverlayDrawsOverTheScene) {
  // The grid square in the ground plane seen from above; its lines change the background.
  ModelData* data = NewModelData();
  GpuModel* model = Upload(data);
  (void)model;
  FrameCameraValues camera = FrontCamera();
  camera.eye[1] = -60.0f;
  camera.eye[2] = 60.0f;
  GridQuad grid{};
  RenderScene(
      [&](CommandList* commands) {
        grid = DrawGridQuad(device_.get(), commands, 5000,
                            {1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0.4f, 0.4f, 1, 0, 0, 0, 0});
      },
      camera);
  int changed = 0;
  for (int y = 0; y < presentedHeight_; ++y)
    for (int x = 0; x < presentedWidth_; ++x)
      if (!Background(At(x, y))) ++changed;
  EXPECT_GT(changed, 100);
  EXPECT_LT(changed, presentedWidth_ * presentedHeight_);
  device_->ReleaseBuffer(grid.quad);
  device_->ReleaseBuffer(grid.constants);
}

}  // namespace
}  // namespace rendertest
