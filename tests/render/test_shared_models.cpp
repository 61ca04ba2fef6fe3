// Copies of one model file share one asset on a device and stay separate models: both draw in
// one frame with their own transforms, their animation clocks are their own, one can go while
// the other draws, an edited file is read again, and a file that failed is not kept. Releases
// from another thread wait for the frames that may still use what they free.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "render/LoadModelFile.h"
#include "render/ModelAsset.h"
#include "render/ModelAssetCache.h"
#include "tests/render/RenderTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace rendertest;

// A folder of this test process holding a copy of the crate model and its texture.
class SharedModelTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    folder_ = fs::temp_directory_path() /
              ("mg_shared_models_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    fs::copy_file(MG_RENDER_FIXTURES "/crate.mdl", folder_ / "crate.mdl");
    fs::copy_file(MG_RENDER_FIXTURES "/crate.png", folder_ / "crate.png");
  }
  void TearDown() override {
    for (LoadedModel& loaded : loaded_) ReleaseLoadedModel(&loaded);
    RenderTest::TearDown();
    fs::remove_all(folder_);
  }

  std::u16string Path(const char* name) const { return (folder_ / name).u16string(); }

  // Loads `name` of the folder as the placed models do; the fixture releases it.
  GpuModel* Load(const char* name, bool own = false) {
    loaded_.emplace_back();
    LoadedModel* out = &loaded_.back();
    auto load = own ? LoadOwnModelFile : LoadModelFile;
    EXPECT_TRUE(load(Path(name), ReaderRule::kSuffix, device_.get(), device_->SlotTable(),
                     AnimatedChoice::kNotAnimated, out, nullptr));
    return out->gpuModel;
  }

  static void Place(GpuModel* model, float x) {
    model->position[0] = x;
    UpdateTransform(model);
  }

  // Pixels of the presented frame left of, at and right of the centre.
  bool LeftShows() const { return !Background(At(kWidth / 2 - 22, kHeight / 2 - 5)); }
  bool RightShows() const { return !Background(At(kWidth / 2 + 22, kHeight / 2 - 5)); }
  bool CentreShows() const { return !Background(At(kWidth / 2, kHeight / 2 - 5)); }

  fs::path folder_;
  std::deque<LoadedModel> loaded_;
};

TEST_F(SharedModelTest, CopiesOfOneFileShareTheAssetAndBothDrawInOneFrame) {
  GpuModel* left = Load("crate.mdl");
  GpuModel* right = Load("crate.mdl");
  ASSERT_NE(left->asset, nullptr);
  EXPECT_EQ(left->asset, right->asset);
  EXPECT_EQ(left->meshes, right->meshes);
  EXPECT_EQ(loaded_[0].modelData, loaded_[1].modelData);
  EXPECT_EQ(device_->Assets()->Size(), 1u);
  EXPECT_EQ(left->name.View(), u"crate");
  EXPECT_NE(left->bones, nullptr);
  EXPECT_EQ(GrowArrayCount(left->bones), 0);

  Place(left, -3.0f);
  Place(right, 3.0f);
  RenderFrame({left, right});
  EXPECT_TRUE(LeftShows());
  EXPECT_TRUE(RightShows());
  EXPECT_FALSE(CentreShows());

  // One copy drawn twice in one frame, moved between the draws: both places show, because each
  // draw takes constants of its own.
  RenderScene([&](CommandList* commands) {
    commands->SetPipeline(PipelineRole::kModel);
    Place(left, -3.0f);
    DrawModel(left, commands);
    Place(left, 0.0f);
    DrawModel(left, commands);
  });
  EXPECT_TRUE(LeftShows());
  EXPECT_TRUE(CentreShows());
  EXPECT_FALSE(RightShows());
}

TEST_F(SharedModelTest, ReleasingOneCopyLeavesTheOtherDrawableAndTheLastTakesTheAsset) {
  const int64_t slotsBefore = device_->SlotTable()->UsedCount();
  Load("crate.mdl");
  GpuModel* second = Load("crate.mdl");
  EXPECT_EQ(device_->SlotTable()->UsedCount(), slotsBefore + 1);  // one texture, shared
  Place(second, 3.0f);
  ReleaseLoadedModel(&loaded_[0]);
  RenderFrame({second});
  EXPECT_TRUE(RightShows());
  EXPECT_EQ(device_->Assets()->Size(), 1u);
  ReleaseLoadedModel(&loaded_[1]);
  EXPECT_EQ(device_->Assets()->Size(), 0u);
  EXPECT_EQ(device_->PendingReleases(), 0u);  // no frame was outstanding
  EXPECT_EQ(device_->SlotTable()->UsedCount(), slotsBefore);
  // A new load reads the file again.
  GpuModel* third = Load("crate.mdl");
  Place(third, -3.0f);
  RenderFrame({third});
  EXPECT_TRUE(LeftShows());
}

TEST_F(SharedModelTest, EditedFileIsReadAgainAndOwnLoadsAreNotShared) {
  GpuModel* before = Load("crate.mdl");
  // The edit renames the model; the file's size and time change with it.
  std::ifstream in(folder_ / "crate.mdl", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const size_t at = text.find("crate", text.find("[MODEL_ID]"));
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 5, "crate-edited");
  std::ofstream(folder_ / "crate.mdl", std::ios::binary | std::ios::trunc) << text;
  fs::last_write_time(folder_ / "crate.mdl",
                      fs::last_write_time(folder_ / "crate.mdl") + std::chrono::seconds(2));
  GpuModel* after = Load("crate.mdl");
  EXPECT_NE(after->asset, before->asset);
  EXPECT_EQ(before->name.View(), u"crate");
  EXPECT_EQ(after->name.View(), u"crate-edited");
  // A load of the caller's own is never shared, nor handed out to later loads.
  GpuModel* own = Load("crate.mdl", true);
  EXPECT_NE(own->asset, after->asset);
  EXPECT_EQ(own->name.View(), u"crate-edited");
  EXPECT_EQ(Load("crate.mdl")->asset, after->asset);
}

TEST_F(SharedModelTest, EveryCopyReportsWhatReadingItsFileReported) {
  // A material block cut off by the end of the file: the reader drops it and says so.
  std::ofstream(folder_ / "crate.mdl", std::ios::binary | std::ios::app)
      << "\n[MATERIAL_BEGIN]\n[MATERIAL_NAME] cut\n";
  WarningSink first;
  WarningSink second;
  for (WarningSink* sink : {&first, &second}) {
    loaded_.emplace_back();
    ASSERT_TRUE(LoadModelFile(Path("crate.mdl"), ReaderRule::kSuffix, device_.get(),
                              device_->SlotTable(), AnimatedChoice::kNotAnimated, &loaded_.back(),
                              sink));
  }
  EXPECT_EQ(loaded_[0].gpuModel->asset, loaded_[1].gpuModel->asset);
  ASSERT_EQ(first.Messages().size(), 1u);
  EXPECT_NE(first.Messages()[0].find("material block cut off"), std::string::npos);
  EXPECT_EQ(second.Messages(), first.Messages());
}

TEST_F(SharedModelTest, FilesThatFailedAreNotKept) {
  // Missing file: an empty model each time, nothing listed.
  GpuModel* missing = Load("none.mdl");
  EXPECT_EQ(GrowArrayCount(missing->meshes), 0);
  EXPECT_NE(Load("none.mdl")->asset, missing->asset);
  // A texture image that cannot be read: the model loads (with the checker) but is read again
  // next time, so the image is looked for again.
  fs::remove(folder_ / "crate.png");
  std::vector<std::u16string> messages;
  device_->SetTextureFailureHandler([&](const std::u16string& m) { messages.push_back(m); });
  GpuModel* unreadable = Load("crate.mdl");
  EXPECT_GT(GrowArrayCount(unreadable->meshes), 0);
  EXPECT_EQ(device_->Assets()->Size(), 0u);
  fs::copy_file(MG_RENDER_FIXTURES "/crate.png", folder_ / "crate.png");
  GpuModel* readable = Load("crate.mdl");
  EXPECT_NE(readable->asset, unreadable->asset);
  EXPECT_NE(RecordAt<GpuTexture>(readable->textures, 0), nullptr);
  EXPECT_EQ(messages.size(), 1u);
}

// A skinned square whose one bone moves 3 units up in z at key time 1.
ModelData* RisingSquare() {
  ModelData* data = CreateModelData();
  ModelBone* bone = CreateModelBone();
  bone->id.Assign(u"b0");
  AppendRecord(data->boneArray, bone);
  AppendRecord(data->rootBones, bone);
  AddSquare(data, 0, 0, 1, 0, kRedColor, nullptr, 0);
  ModelAnimation* animation = CreateModelAnimation();
  AnimationChannel* channel = CreateAnimationChannel();
  channel->target.Assign(u"b0");
  channel->bone = bone;
  Matrix16 up = kIdentityMatrix16;
  up.m[11] = 3.0f;  // stored as the files write it; the copy keeps it transposed
  for (float t : {0.0f, 1.0f, 2.0f}) GrowArrayPush(channel->keyTimes, t);
  for (const Matrix16& pose : {kIdentityMatrix16, up, up}) GrowArrayPush(channel->poses, pose);
  AppendRecord(animation->channels, channel);
  AppendRecord(data->animations, animation);
  return data;
}

TEST_F(SharedModelTest, EachCopyPlaysOnItsOwnClock) {
  ModelData* data = RisingSquare();
  ModelAsset* asset = BuildModelAsset(device_.get(), device_->SlotTable(), data);
  ReleaseModelData(data);  // the asset holds the record
  ASSERT_NE(asset, nullptr);
  GpuModel moving;
  GpuModel resting;
  InitGpuModel(&moving);
  InitGpuModel(&resting);
  AcquireModelAsset(asset);
  InstantiateModel(&moving, asset, true);
  InstantiateModel(&resting, asset, true);
  ASSERT_NE(moving.bones, resting.bones);
  ASSERT_NE(moving.animations, resting.animations);

  moving.animationFrame = 50;  // key time 1: the bone is up
  UpdateModel(&moving);
  UpdateModel(&resting);
  const GpuBone* movingBone = RecordAt<GpuBone>(moving.bones, 0);
  const GpuBone* restingBone = RecordAt<GpuBone>(resting.bones, 0);
  EXPECT_NE(std::memcmp(movingBone->skinMatrix.m, restingBone->skinMatrix.m, 64), 0);
  EXPECT_EQ(resting.animationFrame, 0);
  RenderFrame({&resting});
  EXPECT_TRUE(Reddish(Centre()));
  RenderFrame({&moving});
  EXPECT_TRUE(Background(Centre()));
  // Releasing the moving copy leaves the resting one as it was.
  ReleaseGpuModel(&moving);
  RenderFrame({&resting});
  EXPECT_TRUE(Reddish(Centre()));
  ReleaseGpuModel(&resting);
  EXPECT_EQ(device_->PendingReleases(), 0u);
}

TEST_F(SharedModelTest, ReleaseFromAnotherThreadWaitsForTheFrameInFlight) {
  const int64_t slotsBefore = device_->SlotTable()->UsedCount();
  GpuModel* model = Load("crate.mdl", true);
  const float background[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  ASSERT_TRUE(RecordSceneFrame(device_.get(), background, [&](CommandList* commands) {
    commands->SetPipeline(PipelineRole::kModel);
    DrawModel(model, commands);
  }));
  // The frame that drew it is on the GPU: the release waits for its fence.
  std::thread([&] { ReleaseLoadedModel(&loaded_.back()); }).join();
  EXPECT_GT(device_->PendingReleases(), 0u);
  EXPECT_EQ(device_->SlotTable()->UsedCount(), slotsBefore + 1);
  ASSERT_TRUE(device_->PresentAndWait());
  EXPECT_EQ(device_->PendingReleases(), 0u);
  EXPECT_EQ(device_->SlotTable()->UsedCount(), slotsBefore);
}

TEST_F(SharedModelTest, SecondThreadReleasesAndLoadsWhileFramesDrawTheCopies) {
  const int64_t slotsBefore = device_->SlotTable()->UsedCount();
  std::mutex listMutex;  // the drawn list, as the field view guards its lists
  std::vector<LoadedModel> drawn;
  for (int i = 0; i < 12; ++i) {
    drawn.emplace_back();
    const bool own = i % 3 == 0;
    (own ? LoadOwnModelFile : LoadModelFile)(Path("crate.mdl"), ReaderRule::kSuffix,
                                             device_.get(), device_->SlotTable(),
                                             AnimatedChoice::kNotAnimated, &drawn.back(), nullptr);
    Place(drawn.back().gpuModel, static_cast<float>(i % 5) - 2.0f);
  }
  std::atomic<bool> finished{false};
  std::thread releaser([&] {
    for (int round = 0; round < 40; ++round) {
      LoadedModel gone{};
      {
        std::lock_guard<std::mutex> lock(listMutex);
        if (!drawn.empty()) {
          gone = drawn.front();
          drawn.erase(drawn.begin());
        }
      }
      // Out of the list, so no later frame draws it; the frame that may have drawn it still
      // runs.
      ReleaseLoadedModel(&gone);
      LoadedModel fresh;
      (round % 2 == 0 ? LoadModelFile : LoadOwnModelFile)(
          Path("crate.mdl"), ReaderRule::kSuffix, device_.get(), device_->SlotTable(),
          AnimatedChoice::kNotAnimated, &fresh, nullptr);
      std::lock_guard<std::mutex> lock(listMutex);
      drawn.push_back(fresh);
    }
    finished = true;
  });
  int frames = 0;
  while (!finished || frames < 3) {
    RenderScene([&](CommandList* commands) {
      commands->SetPipeline(PipelineRole::kModel);
      std::lock_guard<std::mutex> lock(listMutex);
      for (LoadedModel& loaded : drawn) DrawModel(loaded.gpuModel, commands);
    });
    ++frames;
  }
  releaser.join();
  EXPECT_TRUE(CentreShows());
  for (LoadedModel& loaded : drawn) ReleaseLoadedModel(&loaded);
  EXPECT_EQ(device_->PendingReleases(), 0u);
  EXPECT_EQ(device_->Assets()->Size(), 0u);
  EXPECT_EQ(device_->SlotTable()->UsedCount(), slotsBefore);
}

}  // namespace
