// The field view on the CPU device: draw order probes with hand-built models, and the small
// demo world streamed by the real loader threads while the frame thread draws.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "../demoworld/SmallWorld.h"
#include "../render/RenderTestSupport.h"
#include "fieldview/grid/FieldGrid.h"
#include "fieldview/models/FieldModelLists.h"
#include "fieldview/models/PlacedModel.h"
#include "fieldview/view/VerolanthMainField.h"
#include "fieldview/view/ViewCulling.h"
#include "model/CursorList.h"
#include "platform/DriverLeakSuppressions.h"
#include "model/ModelData.h"
#include "render/GpuModel.h"

namespace {

constexpr int kPaneWidth = 160;
constexpr int kPaneHeight = 90;

// Keeps the last presented frame.
class RecordingHost : public FieldViewHost {
 public:
  void ShowWindow() override {}
  void RepaintWindow() override {}
  void TakeFocus() override {}
  void PresentFrame(const uint8_t* bgra, int width, int height, int stride) override {
    std::lock_guard<std::mutex> lock(mutex_);
    width_ = width;
    height_ = height;
    pixels_.assign(bgra, bgra + static_cast<size_t>(stride) * height);
    stride_ = stride;
  }
  rendertest::Pixel Centre() {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint8_t* p = &pixels_[static_cast<size_t>(height_ / 2) * stride_ + (width_ / 2) * 4];
    return {p[2], p[1], p[0], p[3]};
  }

 private:
  std::mutex mutex_;
  std::vector<uint8_t> pixels_;
  int width_ = 0, height_ = 0, stride_ = 0;
};

FieldViewOptions TestOptions() {
  FieldViewOptions options;
  options.shaderDirectory = MG_SHADER_DIR;
  options.gridShown = [] { return false; };
  return options;
}

// A camera at (0, -10, 0) looking along +y at the origin.
Camera FrontCamera() {
  Camera camera;
  InitializeCamera(&camera);
  camera.aspectRatio = static_cast<float>(kPaneWidth) / kPaneHeight;
  camera.eye[1] = -10.0f;
  camera.pitch = 90.0f;
  camera.yaw = -90.0f;
  camera.zoom = std::sqrt(std::sqrt(10.0f));
  return camera;
}

class FieldViewTest : public ::testing::Test {
 protected:
  void SetUp() override { validationBefore_ = CCommonDevice::ValidationMessageCount(); }
  void TearDown() override {
    EXPECT_EQ(CCommonDevice::ValidationMessageCount(), validationBefore_)
        << "the Vulkan validation layer reported messages";
  }
  uint64_t validationBefore_ = 0;
};

// A ready entry holding one square of `color` facing the camera at depth y = `depth`.
PlacedModel* SquareEntry(CCommonDevice* device, float half, float depth, const float color[4]) {
  ModelData* data = CreateModelData();
  rendertest::AddSquare(data, 0, 0, half, depth, color);
  auto* gpu = new GpuModel{};
  InitGpuModel(gpu);
  EXPECT_TRUE(UploadModel(gpu, device, data, device->SlotTable(), false));
  UpdateTransform(gpu);
  PlacedModel* entry = CreatePlacedModel();
  entry->modelData = data;
  entry->gpuModel = gpu;
  CursorListAppend(entry->modelDataList, data);
  CursorListAppend(entry->gpuModelList, gpu);
  entry->ready.store(1);
  return entry;
}

TEST_F(FieldViewTest, CellsDrawOverTheLowDetailFieldOnceTheirLoaderThreadIsCleared) {
  RecordingHost host;
  CVerolanthMainField view(TestOptions());
  ASSERT_TRUE(view.Create(&host, 0, 0, kPaneWidth, kPaneHeight));
  ASSERT_TRUE(view.DeviceReady()) << view.DeviceDescription();
  EXPECT_EQ(view.RenderWidth(), kPaneWidth);  // the CPU device renders at the pane's size
  CCommonDevice* device = view.Device();
  // The low-detail field in front (red, y = 0), the cell behind it (green, y = 5): only the
  // depth clear between the two lets the cell show.
  PlacedModel* low = SquareEntry(device, 3, 0, rendertest::kRedColor);
  PlacedModel* cell = SquareEntry(device, 1, 5, rendertest::kGreenColor);
  view.WithLists([&](FieldModelLists* lists) {
    CursorListAppend(lists->lowDetailField, low);
    CursorListAppend(lists->fieldCells, cell);
  });
  view.SetClientSize(kPaneWidth, kPaneHeight);
  view.SetCameraAndFocus(FrontCamera(), {0, 0, 0, 0});

  view.RunOneFrame();
  EXPECT_TRUE(rendertest::Greenish(host.Centre()))
      << host.Centre().r << " " << host.Centre().g << " " << host.Centre().b;
  // Nothing changed: the frame is not rendered again.
  const int64_t rendered = view.FramesRendered();
  view.RunOneFrame();
  EXPECT_EQ(view.FramesRendered(), rendered);

  std::thread stillLoading;  // any thread object: the cell's loader pass has not waited for it
  cell->loaderThread.store(&stillLoading);
  view.RunOneFrame();
  EXPECT_EQ(view.FramesRendered(), rendered + 1);
  EXPECT_TRUE(rendertest::Reddish(host.Centre()))
      << host.Centre().r << " " << host.Centre().g << " " << host.Centre().b;

  cell->loaderThread.store(nullptr);
  cell->ready.store(0);
  view.RunOneFrame();
  EXPECT_TRUE(rendertest::Reddish(host.Centre()));
}

TEST(ViewCulling, OnlyBoxesWhollyBeyondOnePlaneAreSkipped) {
  Camera camera = FrontCamera();  // at (0, -10, 0) looking along +y
  const Matrix4 viewProjection = Multiply(RenderViewMatrix(&camera), ProjectionMatrix(&camera));
  struct Case {
    const char* what;
    float centre[3];
    float half;
    bool outside;
  };
  const Case cases[] = {
      {"in front", {0, 0, 0}, 1, false},
      {"behind the eye", {0, -30, 0}, 1, true},
      {"far to the left", {-500, 0, 0}, 1, true},
      {"straddling the left edge", {-6, 0, 0}, 3, false},
      {"around the eye", {0, -10, 0}, 2, false},
      {"past the far plane", {0, 20000, 0}, 1, true},
  };
  for (const Case& c : cases) {
    GpuModel model{};
    InitGpuModel(&model);
    for (int i = 0; i < 8; ++i) {
      model.corners[i][0] = c.centre[0] + ((i & 1) ? c.half : -c.half);
      model.corners[i][1] = c.centre[1] + ((i & 2) ? c.half : -c.half);
      model.corners[i][2] = c.centre[2] + ((i & 4) ? c.half : -c.half);
    }
    EXPECT_EQ(OutsideView(&model, viewProjection), c.outside) << c.what;
    ReleaseGpuModel(&model);
  }
}

// The names of the loaded field cells. A cell still loading is skipped, as the view's own
// searches skip it: its loader thread is still writing its record.
std::set<std::u16string> CellNames(CVerolanthMainField* view) {
  std::set<std::u16string> names;
  view->WithLists([&](FieldModelLists* lists) {
    ForEachInList<PlacedModel>(lists->fieldCells, [&](PlacedModel* c) {
      if (c->ready.load(std::memory_order_acquire)) names.emplace(c->name.View());
    });
  });
  return names;
}

std::set<std::u16string> WindowNames(const CellWindow& w) {
  std::set<std::u16string> names;
  for (int32_t r = w.rowMin; r <= w.rowMax; ++r) {
    for (int32_t c = w.columnMin; c <= w.columnMax; ++c) names.insert(FieldCellName({r, c}));
  }
  return names;
}

// Waits up to `seconds` for `done`, sampling into *most the number of cells loaded while no
// loader pass runs or waits for its release (a pass adds up to 49 before the release).
template <class F>
bool WaitFor(CVerolanthMainField* view, double seconds, int32_t* most, F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    view->WithLists([&](FieldModelLists* lists) {
      const TerrainLoader* terrain = view->Terrain();
      if (terrain->busy.load() == 0 && terrain->loaded.load() == 0) {
        *most = std::max(*most, lists->fieldCells->count);
      }
    });
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST_F(FieldViewTest, SmallWorldStreamsCellsAroundTheFocusPoint) {
  const std::string world = demoworld_test::SmallWorld();
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(world);
  const FieldGridSize grid;
  {
    RecordingHost host;
    FieldViewOptions options = TestOptions();
    options.loaderPeriodMs = 200;
    CVerolanthMainField view(options);
    ASSERT_TRUE(view.Create(&host, 0, 0, kPaneWidth, kPaneHeight));
    view.LoadStartModels();
    view.Start();

    int32_t most = 0;
    const std::set<std::u16string> origin = WindowNames(WindowAround({14, 13}, 3, grid));
    ASSERT_EQ(origin.size(), 49u);
    EXPECT_TRUE(WaitFor(&view, 60, &most, [&] {
      return CellNames(&view) == origin && view.Terrain()->loaded.load() == 0;
    }));
    // Drawn: every cell was handed over and frames keep coming.
    const int64_t frames = view.FramesDrawn();
    EXPECT_TRUE(WaitFor(&view, 10, &most, [&] { return view.FramesDrawn() > frames + 2; }));
    view.WithLists([](FieldModelLists* lists) {
      ForEachInList<PlacedModel>(lists->fieldCells, [](PlacedModel* c) {
        EXPECT_TRUE(Drawable(c));
        EXPECT_GT(GrowArrayCount(c->gpuModel->meshes), 0);
      });
      EXPECT_EQ(lists->lowDetailField->count, 1);
      EXPECT_EQ(lists->characters->count, 1);
    });

    // A pan of 1000 units east: the new window loads, the cells beyond the keeping window go.
    FieldViewState state = view.StateSnapshot();
    for (float* p : {&state.camera.eye[0], &state.camera.target[0], &state.focusPoint.x}) *p += 1000;
    view.SetCameraAndFocus(state.camera, state.focusPoint);
    const CellWindow load = WindowAround(LoadingIndex(1000, 0, grid), 3, grid);
    const CellWindow keep = WindowAround(KeepingIndex(1000, 0, grid), 4, grid);
    EXPECT_TRUE(WaitFor(&view, 60, &most, [&] {
      const std::set<std::u16string> names = CellNames(&view);
      const std::set<std::u16string> wanted = WindowNames(load);
      const bool allLoaded = std::includes(names.begin(), names.end(), wanted.begin(), wanted.end());
      const bool onlyKept = std::all_of(names.begin(), names.end(), [&](const std::u16string& n) {
        CellIndex cell{};
        return ParseFieldCellName(n, &cell) && keep.Contains(cell);
      });
      return allLoaded && onlyKept;
    }));
    EXPECT_LE(most, 81);
    view.RequestStop();
    view.Join();
    EXPECT_GT(view.FramesDrawn(), 0);
  }
  std::filesystem::current_path(previous);
}

}  // namespace
