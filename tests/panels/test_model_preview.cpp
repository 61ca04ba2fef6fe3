// The model preview on the small demo world: a definition click loads the preview's model and
// zeroes the six fields, the render thread takes the model over, frames it, offers it on and
// draws it; the hand-over refuses a second model while one is pending.
#include <gtest/gtest.h>

#include <QDir>
#include <QTreeWidget>
#include <QWheelEvent>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "controls/EditWindow.h"
#include "panels/ModelTreeWindow.h"
#include "panels/ModelViewerWindow.h"
#include "panels/PreviewOnDefinitionClick.h"
#include "platform/ToolLog.h"
#include "tests/app/QtTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Pixels of the frame that differ clearly from the preview's background.
int ModelPixels(const QImage& frame) {
  // In eight-bit channels this is about 191, 179, 179, the colour a frame without a model must
  // show for the count to be 0.
  const QColor background = QColor::fromRgbF(0.75f, 0.70f, 0.70f);
  int count = 0;
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      const QColor c = frame.pixelColor(x, y);
      // The three channel differences are summed before the comparison, so small rounding
      // differences don't count: 8 off in each channel gives 24 and is still background, 9 off in
      // each gives 27 and is model.
      if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
              std::abs(c.blue() - background.blue()) > 24) {
        ++count;
      }
    }
  }
  // A null image has no rows and gives 0 as well, so a caller expecting 0 has to wait for a real
  // frame first.
  return count;
}

// Fixture with a live viewer and its render thread. The offer callback given to the viewer records
// the paths and can be made to block, which lets a test freeze the hand-over at a known point. The
// demo world is shared by the suite, so files a test adds stay visible to later tests unless it
// removes them.
class ModelPreviewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes that run at the same time out of each other's folder.
    world_ = fs::temp_directory_path() / ("mg_preview_world_" + std::to_string(getpid()));
    ASSERT_TRUE(MakeSmallDemoWorld(world_));
  }
  static void TearDownTestSuite() { fs::remove_all(world_); }

  void SetUp() override {
    TestApplication();
    previous_ = QDir::currentPath();
    // Definitions are named relative to the current folder ("./model/..."), so the world has to be
    // current before anything is loaded.
    QDir::setCurrent(QString::fromStdString(world_.string()));
    main_ = std::make_unique<QWidget>();
    main_->resize(1371, 771);
    for (int i = 0; i < 3; ++i) {
      fields_.randomScaleEdit[i] = new CEditWindow;
      fields_.randomScaleEdit[i]->Create(main_.get(), 1111 + 90 * i, 424, 1.0f);
      fields_.randomRotationEdit[i] = new CEditWindow;
      fields_.randomRotationEdit[i]->Create(main_.get(), 1111 + 90 * i, 484, 1.0f);
      // Start values other than zero, so that the zeroing after a click can be observed.
      fields_.randomScaleEdit[i]->SetValue(5.0f);
      fields_.randomRotationEdit[i]->SetValue(7.5f);
    }
    viewer_ = new CModelViewerWindow;
    // The path is recorded before the wait, so Offers() already rises while the caller is still
    // held here. The wait gives the mutex up, which lets the test read the count and call
    // Release() meanwhile.
    auto offer = [this](std::u16string_view path) {
      std::unique_lock<std::mutex> lock(mutex_);
      offered_.emplace_back(path);
      released_.wait(lock, [this] { return !holdOffers_; });
    };
    ASSERT_TRUE(viewer_->Create(main_.get(), 20, 395, 260, 260, offer, MG_BUILD_DIR "/shader"))
        << viewer_->DeviceDescription();
    main_->show();
  }

  void TearDown() override {
    // Must come before Join(): a test that ends early while holding would otherwise leave the
    // render thread waiting in the callback, and the join would not return.
    Release();
    if (viewer_) {
      // The thread is stopped while the widgets, the mutex and the offer list its callback uses
      // still exist.
      viewer_->RequestStop();
      viewer_->Join();
    }
    main_.reset();
    QDir::setCurrent(previous_);
  }

  void Hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    holdOffers_ = true;
  }
  void Release() {
    {
      // The flag changes under the mutex, so the waiting thread cannot miss it between testing its
      // condition and going to sleep. Notifying after the unlock lets the woken thread take the
      // mutex at once.
      std::lock_guard<std::mutex> lock(mutex_);
      holdOffers_ = false;
    }
    released_.notify_all();
  }
  size_t Offers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return offered_.size();
  }

  // The definition files of the world, sorted by path.
  static std::vector<fs::path> Definitions() {
    std::vector<fs::path> found;
    for (const auto& e : fs::recursive_directory_iterator(world_ / "model")) {
      // The comparison is case-sensitive. Paths are kept relative to the world, beginning with
      // "model", as DotPath() expects.
      if (e.path().extension() == ".mdf") found.push_back(fs::relative(e.path(), world_));
    }
    // Directory iteration has no fixed order; sorting makes the first and second definition the
    // same ones on each call.
    std::sort(found.begin(), found.end());
    return found;
  }

  static inline fs::path world_;
  QString previous_;
  // The six random-range fields, as the builder makes them.
  struct {
    CEditWindow* randomScaleEdit[3] = {};
    CEditWindow* randomRotationEdit[3] = {};
  } fields_;
  std::unique_ptr<QWidget> main_;
  CModelViewerWindow* viewer_ = nullptr;
  std::mutex mutex_;
  std::condition_variable released_;
  bool holdOffers_ = false;
  // Written under mutex_ by the callback. Tests index it directly only after waiting until the
  // offer is counted and the swap is no longer pending.
  std::vector<std::u16string> offered_;
};

std::u16string DotPath(const fs::path& relative) {
  const std::string s = "./" + relative.generic_string();
  // Each byte becomes one UTF-16 unit, which is right for ASCII paths only.
  return std::u16string(s.begin(), s.end());
}
std::string DotPath8(const fs::path& relative) { return "./" + relative.generic_string(); }

TEST_F(ModelPreviewTest, DefinitionClickLoadsTheModelAndZeroesTheFields) {
  const std::vector<fs::path> definitions = Definitions();
  ASSERT_FALSE(definitions.empty());
  // Without this wait a null frame would pass the background check below.
  ASSERT_TRUE(WaitFor([&] { return !viewer_->LastFrame().isNull(); }));
  EXPECT_EQ(ModelPixels(viewer_->LastFrame()), 0);  // background only before any model

  auto* tree = new CModelTreeWindow;
  PreviewOnDefinitionClick click(
      viewer_, {fields_.randomScaleEdit[0], fields_.randomScaleEdit[1],
                fields_.randomScaleEdit[2], fields_.randomRotationEdit[0],
                fields_.randomRotationEdit[1], fields_.randomRotationEdit[2]});
  tree->Create(main_.get(), 20, 76, 260, 275, &click);
  // Click down the folders to the first definition file, then the file itself.
  QTreeWidgetItem* item = tree->treeControl->window->topLevelItem(0);
  const fs::path& target = definitions.front();
  // The first part, "model", is the root item itself and is skipped. Each folder is clicked before
  // its children are searched, because the tree lists folders lazily. For model/x/y.mdf the loop
  // clicks "model" and "x" and ends with item on y.mdf, not yet clicked. A part that isn't found
  // leaves item null, which ends the loop and fails the assertion.
  for (auto part = std::next(target.begin()); part != target.end() && item; ++part) {
    tree->ClickItem(item);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < item->childCount(); ++i) {
      if (item->child(i)->text(0).toStdString() == part->string()) next = item->child(i);
    }
    item = next;
  }
  ASSERT_NE(item, nullptr);
  tree->ClickItem(item);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(fields_.randomScaleEdit[i]->Value(), 0.0f);
    // The text is compared here, so the displayed string must have followed the value, with six
    // decimals.
    EXPECT_EQ(fields_.randomRotationEdit[i]->Text(), "0.000000");
  }
  // No wait is needed: the definition is read during the click itself, and only the model's
  // take-over happens on the render thread.
  ASSERT_NE(viewer_->Definition(), nullptr);
  ASSERT_GT(viewer_->Definition()->entryCount, 0);
  EXPECT_EQ(viewer_->Definition()->sourcePath.View(), DotPath(target));

  // Both conditions matter: the offer is recorded while the swap is still pending, so the count
  // alone would be reached too early.
  ASSERT_TRUE(WaitFor([&] { return Offers() == 1 && !viewer_->SwapPending(); }));
  EXPECT_EQ(offered_[0], viewer_->Definition()->paths[0].View());
  const int64_t framesAtTakeOver = viewer_->PresentedFrames();
  ASSERT_TRUE(WaitFor([&] {
    return viewer_->ShowsModel() && viewer_->PresentedFrames() > framesAtTakeOver + 3 &&
           ModelPixels(viewer_->LastFrame()) > 100;
  })) << "model pixels " << ModelPixels(viewer_->LastFrame());
  EXPECT_EQ(viewer_->LastFrame().size(), QSize(260, 260));
  const Camera camera = viewer_->CameraSnapshot();
  EXPECT_GT(camera.zoom, 0.0f);
  EXPECT_FLOAT_EQ(camera.pitch, 70.0f);
  EXPECT_FLOAT_EQ(camera.lightIntensity, 0.7f);

  // The model turns: one degree per frame.
  const float yaw = camera.yaw;
  // Only a change is checked, since the number of frames between the two snapshots isn't fixed.
  ASSERT_TRUE(WaitFor([&] { return viewer_->CameraSnapshot().yaw != yaw; }));

  // One wheel notch away from the user shrinks the zoom by 6 %.
  const float zoom = viewer_->CameraSnapshot().zoom;
  // Qt counts wheel angles in eighths of a degree, so 120 is one 15-degree notch. A zoom of 50
  // would become 47.
  QWheelEvent wheel(QPointF(100, 100), viewer_->mapToGlobal(QPointF(100, 100)), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(viewer_, &wheel);
  ASSERT_TRUE(WaitFor([&] { return viewer_->CameraSnapshot().zoom != zoom; }));
  EXPECT_NEAR(viewer_->CameraSnapshot().zoom, zoom * 0.94f, zoom * 1e-5f);
}

TEST_F(ModelPreviewTest, SecondDefinitionWhileOneIsPendingIsIgnored) {
  const std::vector<fs::path> definitions = Definitions();
  ASSERT_GE(definitions.size(), 2u);
  Hold();  // the render thread stops inside the hand-over, before it clears the flag
  EXPECT_TRUE(viewer_->LoadDefinition(DotPath(definitions[0])));
  EXPECT_TRUE(viewer_->SwapPending());
  // From here the render thread is known to sit in the callback with the swap pending, so the
  // refusal below doesn't depend on timing.
  ASSERT_TRUE(WaitFor([&] { return Offers() == 1; }));
  EXPECT_FALSE(viewer_->LoadDefinition(DotPath(definitions[1])));
  EXPECT_EQ(viewer_->Definition()->sourcePath.View(), DotPath(definitions[0]));
  Release();
  ASSERT_TRUE(WaitFor([&] { return !viewer_->SwapPending(); }));
  EXPECT_TRUE(viewer_->LoadDefinition(DotPath(definitions[1])));
  ASSERT_TRUE(WaitFor([&] { return Offers() == 2 && !viewer_->SwapPending(); }));
  EXPECT_EQ(viewer_->Definition()->sourcePath.View(), DotPath(definitions[1]));
}

TEST_F(ModelPreviewTest, UnreadableDefinitionKeepsThePreviousModel) {
  // True does not mean that a model was loaded. False is the answer to a load refused while
  // another is pending; a missing file is reported through the notice.
  EXPECT_TRUE(viewer_->LoadDefinition(u"./model/no_such_definition.mdf"));
  EXPECT_FALSE(viewer_->SwapPending());
  EXPECT_EQ(viewer_->Definition(), nullptr);  // nothing was read yet, nothing is current
  // A definition whose model has no reader gives an empty model, which is still offered on.
  fs::create_directories(world_ / "model/odd");
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded. The mixed-case ".Mdl" is deliberate: readers are chosen by exact extension.
  std::ofstream(world_ / "model/odd/odd.mdf") << "PATH: ./model/odd/thing.Mdl\n";
  EXPECT_TRUE(viewer_->LoadDefinition(u"./model/odd/odd.mdf"));
  ASSERT_TRUE(WaitFor([&] { return Offers() == 1 && !viewer_->SwapPending(); }));
  EXPECT_EQ(offered_[0], u"./model/odd/thing.Mdl");
  // After the empty model the camera still frames the next real model.
  const std::vector<fs::path> definitions = Definitions();
  ASSERT_FALSE(definitions.empty());
  EXPECT_TRUE(viewer_->LoadDefinition(DotPath(definitions.front())));
  ASSERT_TRUE(WaitFor([&] { return Offers() == 2 && !viewer_->SwapPending(); }));
  ASSERT_TRUE(WaitFor([&] { return ModelPixels(viewer_->LastFrame()) > 100; }, 5000))
      << "model pixels " << ModelPixels(viewer_->LastFrame());
  // A definition that cannot be read now leaves that model and its definition current, so
  // placements go on recording the model the cursor carries.
  EXPECT_TRUE(viewer_->LoadDefinition(u"./model/no_such_definition.mdf"));
  EXPECT_FALSE(viewer_->SwapPending());
  ASSERT_NE(viewer_->Definition(), nullptr);
  EXPECT_EQ(viewer_->Definition()->sourcePath.View(), DotPath(definitions.front()));
  ASSERT_EQ(viewer_->Notice().lines.size(), 2u);
  EXPECT_EQ(viewer_->Notice().lines[1], "Still showing " + DotPath8(definitions.front()));
  EXPECT_EQ(Offers(), 2u);
}

// Records what the preview writes to the log.
class RecordingLog : public LogSink {
 public:
  void Write(std::string_view message) override {
    // Locked because messages may arrive from more than one thread.
    std::lock_guard<std::mutex> lock(mutex);
    lines.emplace_back(message);
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

TEST_F(ModelPreviewTest, FailuresAreToldOverThePictureAndLogged) {
  RecordingLog log;
  viewer_->SetLog(&log);
  const fs::path bad = world_ / "model/bad";
  fs::create_directories(bad);
  const fs::path fence = world_ / "model/village/fence/fence.mdl";
  std::string fenceText;
  {
    std::ifstream in(fence, std::ios::binary);
    fenceText.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(bad / name, std::ios::binary) << bytes;
  };
  write("empty.mdf", "");
  write("names_missing.mdf", "PATH: ./model/bad/missing.mdl\n");
  write("truncated.mdl", fenceText.substr(0, 40));
  write("truncated.mdf", "PATH: ./model/bad/truncated.mdl\n");
  static const char kGarbage[] = "\x01\xff\x7fGARBAGE\0\x80\x81 12 nonsense\n";
  // The length is passed explicitly to keep the zero byte inside the text; the 1 taken off is the
  // literal's closing zero.
  write("garbage.mdl", std::string(kGarbage, sizeof kGarbage - 1));
  write("garbage.mdf", "PATH: ./model/bad/garbage.mdl\n");
  write("empty.mdl", "");
  write("empty_model.mdf", "PATH: ./model/bad/empty.mdl\n");
  write("garbage.dae", "<COLLADA><library_geometries><geometry");
  write("garbage_dae.mdf", "PATH: ./model/bad/garbage.dae\n");
  write("odd.mdf", "PATH: ./model/bad/thing.obj\n");
  const struct {
    const char16_t* definition;
    std::string reason;
    bool loads;  // an (empty) model is loaded and offered on
  } cases[] = {
      {u"./model/bad/none.mdf", "Definition file not found: ./model/bad/none.mdf", false},
      {u"./model/bad/empty.mdf", "Definition names no model (no PATH line): ./model/bad/empty.mdf",
       false},
      {u"./model/bad/names_missing.mdf", "Model file not found: ./model/bad/missing.mdl", true},
      {u"./model/bad/truncated.mdf", "Model file holds nothing to draw: ./model/bad/truncated.mdl",
       true},
      {u"./model/bad/garbage.mdf", "Model file holds nothing to draw: ./model/bad/garbage.mdl",
       true},
      {u"./model/bad/empty_model.mdf", "Model file holds nothing to draw: ./model/bad/empty.mdl",
       true},
      {u"./model/bad/garbage_dae.mdf", "Model file cannot be read: ./model/bad/garbage.dae", true},
      {u"./model/bad/odd.mdf",
       "No reader for this model file (.mdl, .MDL, .dae or .DAE): ./model/bad/thing.obj", true},
  };
  // Running total over the cases: it stays 0 for the first two, which load nothing, and ends at 6.
  size_t offers = 0;
  for (const auto& c : cases) {
    const std::string name = std::string(c.definition, c.definition + std::char_traits<char16_t>::length(c.definition));
    // A load during a pending swap would be refused and leave the previous case's notice in place.
    ASSERT_TRUE(WaitFor([&] { return !viewer_->SwapPending(); }));
    const size_t logged = log.lines.size();
    EXPECT_TRUE(viewer_->LoadDefinition(c.definition)) << name;
    ASSERT_FALSE(viewer_->Notice().lines.empty()) << name;
    EXPECT_TRUE(viewer_->Notice().failure) << name;
    EXPECT_EQ(viewer_->Notice().lines[0], c.reason) << name;
    ASSERT_GT(log.lines.size(), logged) << name;
    // The first line added by this load must be the reason; further lines may follow it.
    EXPECT_EQ(log.lines[logged], "preview: " + c.reason) << name;
    if (c.loads) ++offers;
    ASSERT_TRUE(WaitFor([&] { return Offers() == offers && !viewer_->SwapPending(); })) << name;
  }
  // The reason is drawn over the picture: the notice's light text in the middle of the pane.
  const QImage shot = viewer_->grab().toImage();
  int textPixels = 0;
  for (int y = 100; y < 160; ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      // The mask drops the alpha byte, so only the colour is compared.
      if ((shot.pixel(x, y) & 0xFFFFFF) == Rgb(250, 230, 230)) ++textPixels;
    }
  }
  EXPECT_GT(textPixels, 20);
  // The same failure again is shown again but logged once.
  const size_t logged = log.lines.size();
  EXPECT_TRUE(viewer_->LoadDefinition(u"./model/bad/odd.mdf"));
  EXPECT_TRUE(viewer_->Notice().failure);
  EXPECT_EQ(log.lines.size(), logged);
  // A model that loads clears the notice; its definition's warnings are told but not as a
  // failure.
  ASSERT_TRUE(WaitFor([&] { return !viewer_->SwapPending(); }));
  std::string many;
  for (int i = 0; i < 31; ++i) many += "PATH: ./model/village/fence/fence.mdl\n";
  write("many.mdf", many);
  EXPECT_TRUE(viewer_->LoadDefinition(u"./model/bad/many.mdf"));
  EXPECT_FALSE(viewer_->Notice().failure);
  ASSERT_EQ(viewer_->Notice().lines.size(), 1u);
  // rfind with position 0 tests whether the line starts with this prefix.
  EXPECT_EQ(viewer_->Notice().lines[0].rfind("./model/bad/many.mdf: definition line 31: ", 0), 0u)
      << viewer_->Notice().lines[0];
  EXPECT_NE(viewer_->Notice().lines[0].find("more than 30 entries"), std::string::npos);
  EXPECT_EQ(log.lines.back(), "preview warning: " + viewer_->Notice().lines[0]);
  ASSERT_TRUE(WaitFor([&] { return !viewer_->SwapPending(); }));
  EXPECT_TRUE(viewer_->LoadDefinition(u"./model/village/fence/fence.mdf"));
  EXPECT_TRUE(viewer_->Notice().Empty());
  // The log is a local of this test and the viewer outlives it until TearDown(), so it is detached
  // first.
  viewer_->SetLog(nullptr);
  ASSERT_TRUE(WaitFor([&] { return !viewer_->SwapPending(); }));
  fs::remove_all(bad);  // the world is shared by the suite
}

TEST(ModelPreviewDeviceTest, MissingShaderFolderIsTold) {
  TestApplication();
  QWidget main;
  auto* viewer = new CModelViewerWindow;
  EXPECT_FALSE(viewer->Create(&main, 0, 0, 260, 260, nullptr, "/nonexistent/shader"));
  ASSERT_EQ(viewer->Notice().lines.size(), 1u);
  EXPECT_TRUE(viewer->Notice().failure);
  EXPECT_EQ(viewer->Notice().lines[0],
            "Shader folder missing: /nonexistent/shader (the preview cannot draw)");
  // Even after a failed Create() a load is accepted and returns, instead of being refused as
  // pending.
  EXPECT_TRUE(viewer->LoadDefinition(u"./model/none.mdf"));
}

}  // namespace
