// Texture images shared between different models on one device: an image named by two models is
// decoded once and samples in both, the texture lives as long as its last model, an image edited
// on disk is decoded again for later models, and an image that could not be read is not kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "render/TextureCache.h"
#include "tests/render/RenderTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace rendertest;

bool Bluish(Pixel p) { return p.b > 150 && p.r < 60 && p.g < 60; }
// The crate image's brown (92, 58, 28), lit brighter: red above green above blue.
bool Brownish(Pixel p) { return p.r > p.g + 20 && p.g > p.b + 20; }

class TextureCacheTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    folder_ = fs::temp_directory_path() /
              ("mg_texture_cache_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    fs::copy_file(MG_RENDER_FIXTURES "/blue.png", folder_ / "shared.png");
  }
  void TearDown() override {
    RenderTest::TearDown();
    fs::remove_all(folder_);
  }

  // A model of its own (a new record, not a copy) with one square at x = `cx` textured with
  // the folder's "shared.png".
  GpuModel* UploadSquare(float cx) {
    ModelData* data = NewModelData();
    data->directory.Assign((folder_ / "").u16string());
    ModelTexture* texture = CreateModelTexture();
    texture->id.Assign(u"skin");
    texture->name.Assign(u"shared.png");
    AppendRecord(data->textures, texture);
    AddSquare(data, cx, 0, 1, 0, kWhiteColor, u"skin");
    return Upload(data);
  }

  static GpuTexture* TextureOf(const GpuModel* model) {
    return RecordAt<GpuTexture>(model->textures, 0);
  }
  Pixel Left() const { return At(kWidth / 2 - 18, kHeight / 2); }
  Pixel Right() const { return At(kWidth / 2 + 18, kHeight / 2); }

  fs::path folder_;
};

TEST_F(TextureCacheTest, ImageNamedByTwoModelsIsDecodedOnceAndSamplesInBoth) {
  TextureCache* cache = device_->Textures();
  const uint64_t decodesBefore = cache->Decodes();
  const int64_t slotsBefore = device_->SlotTable()->UsedCount();
  GpuModel* left = UploadSquare(-1.5f);
  GpuModel* right = UploadSquare(1.5f);
  ASSERT_NE(left->asset, right->asset);
  ASSERT_NE(TextureOf(left), nullptr);
  EXPECT_EQ(TextureOf(left), TextureOf(right));
  EXPECT_EQ(*GrowArrayGet<int64_t>(left->textureSlots, 0),
            *GrowArrayGet<int64_t>(right->textureSlots, 0));
  EXPECT_EQ(cache->Decodes(), decodesBefore + 1);
  EXPECT_EQ(cache->Size(), 1u);
  // The one texture view takes the only slot (the models' constants come from the frame ring).
  EXPECT_EQ(device_->SlotTable()->UsedCount(), slotsBefore + 1);
  RenderFrame({left, right});
  EXPECT_TRUE(Bluish(Left()));
  EXPECT_TRUE(Bluish(Right()));

  // The texture stays while one of its models does, and goes (slot and all) with the last.
  ReleaseGpuModel(left);
  RenderFrame({right});
  EXPECT_TRUE(Bluish(Right()));
  EXPECT_EQ(cache->Size(), 1u);
  ReleaseGpuModel(right);
  EXPECT_EQ(cache->Size(), 0u);
  EXPECT_EQ(device_->PendingReleases(), 0u);  // no frame was outstanding
  EXPECT_EQ(device_->SlotTable()->UsedCount(), slotsBefore);
  // Asked for again, the image is decoded again.
  GpuModel* again = UploadSquare(-1.5f);
  EXPECT_EQ(cache->Decodes(), decodesBefore + 2);
  RenderFrame({again});
  EXPECT_TRUE(Bluish(Left()));
}

TEST_F(TextureCacheTest, EditedImageIsDecodedAgainForLaterModels) {
  GpuModel* before = UploadSquare(-1.5f);
  fs::copy_file(MG_RENDER_FIXTURES "/crate.png", folder_ / "shared.png",
                fs::copy_options::overwrite_existing);
  fs::last_write_time(folder_ / "shared.png",
                      fs::last_write_time(folder_ / "shared.png") + std::chrono::seconds(2));
  GpuModel* after = UploadSquare(1.5f);
  EXPECT_NE(TextureOf(after), TextureOf(before));
  RenderFrame({before, after});
  EXPECT_TRUE(Bluish(Left()));  // the model made before keeps what it was made with
  EXPECT_TRUE(Brownish(Right())) << Right().r << " " << Right().g << " " << Right().b;
  // Later models get the image as it is now.
  EXPECT_EQ(TextureOf(UploadSquare(0)), TextureOf(after));
  ReleaseGpuModel(before);
  ReleaseGpuModel(after);
  ReleaseGpuModel(&models_.back());
  EXPECT_EQ(device_->Textures()->Size(), 0u);
}

TEST_F(TextureCacheTest, ImageThatCouldNotBeReadIsNotKept) {
  std::vector<std::u16string> messages;
  device_->SetTextureFailureHandler([&](const std::u16string& m) { messages.push_back(m); });
  fs::remove(folder_ / "shared.png");
  GpuModel* missing = UploadSquare(-1.5f);
  EXPECT_EQ(TextureOf(missing), nullptr);
  // A damaged image (a PNG signature and nothing else) is not kept either.
  std::ofstream(folder_ / "shared.png", std::ios::binary) << "\x89PNG\r\n\x1a\n";
  GpuModel* damaged = UploadSquare(-1.5f);
  EXPECT_EQ(TextureOf(damaged), nullptr);
  EXPECT_EQ(device_->Textures()->Size(), 0u);
  // Every model that asks reports the image: the failure was not remembered.
  EXPECT_EQ(messages.size(), 2u);
  fs::copy_file(MG_RENDER_FIXTURES "/blue.png", folder_ / "shared.png",
                fs::copy_options::overwrite_existing);
  fs::last_write_time(folder_ / "shared.png",
                      fs::last_write_time(folder_ / "shared.png") + std::chrono::seconds(2));
  GpuModel* readable = UploadSquare(1.5f);
  ASSERT_NE(TextureOf(readable), nullptr);
  RenderFrame({readable});
  EXPECT_TRUE(Bluish(Right()));
  EXPECT_EQ(messages.size(), 2u);
}

}  // namespace
