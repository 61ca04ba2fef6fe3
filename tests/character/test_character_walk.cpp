// The walking character in the small demo world, driven through the real field view: the frame
// thread, the terrain loader timer and the keyboard state, on the CPU device.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../demoworld/SmallWorld.h"
#include "collision/runtime/ColliderRuntime.h"
#include "fieldview/character/CharacterKeys.h"
#include "fieldview/character/WalkingCharacter.h"
#include "fieldview/grid/FieldGrid.h"
#include "fieldview/models/FieldModelLists.h"
#include "fieldview/models/LoadPlacedModel.h"
#include "fieldview/models/PlacedModel.h"
#include "fieldview/view/VerolanthMainField.h"
#include "model/CursorList.h"
#include "platform/DriverLeakSuppressions.h"
#include "platform/FixedText.h"
#include "render/CommonDevice.h"
#include "render/GpuModel.h"

namespace {

class NullHost : public FieldViewHost {
 public:
  void ShowWindow() override {}
  void RepaintWindow() override {}
  void TakeFocus() override {}
  void PresentFrame(const uint8_t*, int, int, int) override {}
};

// Where the demo village has its bridge (a deck 6 above its foot, along x from 125 to 215) and
// a house (walls grown by the walker's radius; the south face at y = 73 east of the door).
constexpr float kBridge[3] = {170, 0, 9.5f};
constexpr float kHouse[3] = {60, 90, 14};
constexpr float kHouseSouthFace = 73.0f;

struct Sample {
  CharacterPosition character;
  FieldViewState state;
  std::set<std::u16string> cells;
};

class CharacterWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(demoworld_test::SmallWorld());
    FieldViewOptions options;
    options.shaderDirectory = MG_SHADER_DIR;
    options.loaderPeriodMs = 200;
    options.skeletonView = [this] { return skeletonView_.load(); };
    view_ = std::make_unique<CVerolanthMainField>(options);
    ASSERT_TRUE(view_->Create(&host_, 0, 0, 160, 90));
    ASSERT_TRUE(view_->DeviceReady()) << view_->DeviceDescription();
    view_->LoadStartModels();
  }
  void TearDown() override {
    view_->RequestStop();
    view_->Join();
    view_.reset();
    std::filesystem::current_path(previous_);
  }

  // A model of the village put where the placement files put it, as the user would place it.
  void Place(const char16_t* path, const char16_t* name, const float at[3]) {
    PlacedModel* entry = CreatePlacedModel();
    entry->device = view_->Device();
    ASSERT_TRUE(LoadPlacedModel(entry, view_->Device(), path, name, false));
    const float position[4] = {at[0], at[1], at[2], 1};
    SetPlacedModelPosition(entry, position);
    UpdateModel(entry->gpuModel);
    entry->collider->boundsDirty = 1;
    RefreshCollider(entry->collider);
    view_->WithLists([entry](FieldModelLists* lists) {
      CursorListAppend(lists->placedModels, entry);
    });
  }

  Sample Take() {
    Sample s{};
    view_->WithLists([&](FieldModelLists* lists) {
      s.character = CharacterPositionOf(FindCharacter(lists));
      ForEachInList<PlacedModel>(lists->fieldCells,
                                 [&](PlacedModel* c) { s.cells.emplace(c->name.View()); });
    });
    s.state = view_->StateSnapshot();
    return s;
  }

  // Samples every 20 ms until `done` holds or `seconds` pass; every sample goes to `seen`.
  bool WaitFor(double seconds, const std::function<bool(const Sample&)>& done,
               const std::function<void(const Sample&)>& seen = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      const Sample s = Take();
      if (seen) seen(s);
      if (done(s)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  NullHost host_;
  std::unique_ptr<CVerolanthMainField> view_;
  std::atomic<bool> skeletonView_{false};
  std::filesystem::path previous_;
};

std::set<std::u16string> LoadingWindowNames(float x, float y) {
  const FieldGridSize grid;
  const CellWindow w = WindowAround(LoadingIndex(x, y, grid), 3, grid);
  std::set<std::u16string> names;
  for (int32_t r = w.rowMin; r <= w.rowMax; ++r) {
    for (int32_t c = w.columnMin; c <= w.columnMax; ++c) names.insert(FieldCellName({r, c}));
  }
  return names;
}

bool Includes(const std::set<std::u16string>& all, const std::set<std::u16string>& part) {
  return std::includes(all.begin(), all.end(), part.begin(), part.end());
}

TEST_F(CharacterWalkTest, StartsStandingWithBothAnimations) {
  view_->WithLists([](FieldModelLists* lists) {
    PlacedModel* c = FindCharacter(lists);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->currentAnimation.Equals(u"STAND"));
    EXPECT_EQ(GrowArrayCount(c->gpuModel->animations), 2);
    EXPECT_EQ(c->gpuModel->currentAnimation, 1);
    EXPECT_FLOAT_EQ(c->gpuModel->scale[3], 0.4f);
    EXPECT_TRUE(c->gpuModel->animated);
  });
}

TEST_F(CharacterWalkTest, WalksOntoTheBridgeWithTheLoadersAndCameraFollowingAndStopsAtAWall) {
  Place(u"./model/village/bridge/bridge.mdl", u"bridge", kBridge);
  Place(u"./model/village/house/house.mdl", u"house", kHouse);
  view_->Start();
  ASSERT_TRUE(WaitFor(60, [](const Sample& s) { return Includes(s.cells, LoadingWindowNames(0, 0)); }));

  // Up held with the viewpoint on: the skeleton walks east along y = 0, up the ramp and onto the
  // deck, the loaders follow it and the camera stays behind it.
  skeletonView_ = true;
  view_->FeedKey(kKeyUp, true);
  float highestOnDeck = -1;
  bool cameraBehind = true;
  ASSERT_TRUE(WaitFor(
      30, [](const Sample& s) { return s.character.x > kBridge[0]; },
      [&](const Sample& s) {
        if (std::fabs(s.character.x - kBridge[0]) < 25) {
          highestOnDeck = std::max(highestOnDeck, s.character.z);
        }
        if (s.character.x > 20) {
          const float behind = s.character.x - s.state.camera.eye[0];
          cameraBehind = cameraBehind && behind > 25 && behind < 55 &&
                         std::fabs(s.state.camera.target[0] - s.character.x) < 1.5f;
        }
      }))
      << "the skeleton stands at x " << Take().character.x;
  EXPECT_NEAR(highestOnDeck, kBridge[2] + 6, 0.05f);
  EXPECT_TRUE(cameraBehind);
  EXPECT_NEAR(Take().character.y, 0, 1e-3f);
  const Sample onBridge = Take();
  EXPECT_FLOAT_EQ(onBridge.state.focusPoint.x, onBridge.character.x);
  EXPECT_TRUE(WaitFor(10, [&](const Sample& s) {
    return Includes(s.cells, LoadingWindowNames(onBridge.character.x, onBridge.character.y));
  })) << "the loaders did not follow the character";
  view_->FeedKey(kKeyUp, false);

  // East of the house's door, facing north: it walks up to the south wall and stays there.
  skeletonView_ = false;
  FieldViewState state = view_->StateSnapshot();
  state.focusPoint = {72, 50, 14, 0};
  view_->SetCameraAndFocus(state.camera, state.focusPoint);
  ASSERT_TRUE(WaitFor(5, [](const Sample& s) { return std::fabs(s.character.y - 50) < 0.01f; }));
  view_->WithLists([](FieldModelLists* lists) { FindCharacter(lists)->heading = 90; });
  skeletonView_ = true;
  view_->FeedKey(kKeyUp, true);
  ASSERT_TRUE(WaitFor(10, [](const Sample& s) { return s.character.y > kHouseSouthFace - 1.5f; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const Sample atWall = Take();
  EXPECT_LT(atWall.character.y, kHouseSouthFace);
  EXPECT_NEAR(atWall.character.x, 72, 1e-3f);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FLOAT_EQ(Take().character.y, atWall.character.y);
  view_->FeedKey(kKeyUp, false);
}

}  // namespace
