// Undo, redo, typed numbers and the recovery file in the running tool on the small demo world
// (offscreen platform, real frame, preview and loader threads): three crates placed with the
// mouse, a move cancelled by Ctrl+Z, a rotation typed as a number, a deletion, undo twice and
// redo once, the recovery file's content, the export clearing both; then a tool started again
// over a recovery file restores it when Return answers the question.
#include <gtest/gtest.h>

#include <QDir>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppEntry.h"
#include "app/FieldViewPane.h"
#include "app/context/AppContext.h"
#include "controls/Controls.h"
#include "fieldview/models/FieldModelLists.h"
#include "fieldview/models/PlacedModel.h"
#include "fieldview/recovery/RecoveryFile.h"
#include "fieldview/view/VerolanthMainField.h"
#include "panels/ModelTreeWindow.h"
#include "render/GpuModel.h"
#include "tests/app/PaneMouse.h"
#include "tests/app/QtTestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCtrl = 0x1D, kKeyZ = 0x2C, kKeyY = 0x15, kKeyG = 0x22, kKeyR = 0x13, kDigit4 = 0x05,
              kDigit5 = 0x06, kReturn = 0x1C;

class UndoRecoveryEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    QApplication::setQuitOnLastWindowClosed(false);
    world_ = fs::temp_directory_path() / ("mg_undo_world_" + std::to_string(getpid()));
    ASSERT_TRUE(MakeSmallDemoWorld(world_));
    previous_ = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(world_.string()));
    Start();
  }
  void TearDown() override {
    if (app_) FinishApplication(app_);
    QDir::setCurrent(previous_);
    fs::remove_all(world_);
  }
  void Start() {
    BuildOptions options;
    options.shaderDirectory = MG_BUILD_DIR "/shader";
    app_ = StartApplication(options);
    ASSERT_TRUE(ShowActive(app_->mainWindow));
    pane_ = static_cast<FieldViewPane*>(app_->fieldView);
    view_ = pane_->View();
  }

  EditingState Editing() { return view_->StateSnapshot().editing; }
  int32_t Mode() { return Editing().editMode; }
  bool WaitForFrames(int64_t count) {
    const int64_t start = view_->FramesDrawn();
    return WaitFor([&] { return view_->FramesDrawn() >= start + count; }, 20000);
  }
  // Holds the keys (in order) for a few frames, then lets them go.
  void Press(std::initializer_list<int> codes) {
    for (int code : codes) view_->FeedKey(code, true);
    ASSERT_TRUE(WaitForFrames(3));
    for (int code : codes) view_->FeedKey(code, false);
    ASSERT_TRUE(WaitForFrames(3));
  }
  void Move(int x, int y) {
    last_ = {x, y};
    SendMouseMove(pane_, last_);
  }
  void LeftClick() { SendClick(pane_, last_, Qt::LeftButton); }
  // Places a crate at pixel (x, y) and returns to placing; its unique name.
  std::u16string PlaceAt(int x, int y, bool backToPlacing = true) {
    Move(x - 3, y - 3);
    Move(x, y);
    LeftClick();
    EXPECT_EQ(Mode(), MODE_ADJUST);
    const std::u16string name(Editing().selectedName.View());
    if (backToPlacing) LeftClick();
    return name;
  }
  void ChooseCrate() {
    CModelTreeWindow* tree = app_->modelTreePane;
    QTreeWidgetItem* item = tree->treeControl->window->topLevelItem(0);
    for (const char* name : {"village", "crate", "crate.mdf"}) {
      QTreeWidgetItem* next = nullptr;
      for (int i = 0; item && i < item->childCount(); ++i) {
        if (item->child(i)->text(0) == QLatin1String(name)) next = item->child(i);
      }
      ASSERT_NE(next, nullptr) << name;
      tree->ClickItem(next);
      item = next;
    }
    ASSERT_TRUE(WaitFor([&] { return Mode() == MODE_PLACE; }, 20000));
    ASSERT_TRUE(WaitForFrames(3));  // the cursor model exchanged
  }

  // The records in list order, each with its model's transform (empty transform: no model).
  std::vector<PlacementSnapshot> Placements() {
    std::vector<PlacementSnapshot> placements;
    view_->WithLists([&](FieldModelLists* lists) {
      CursorListForEach(lists->placementRecords, [&](void* payload) {
        const auto* r = static_cast<const PlacementRecord*>(payload);
        PlacementSnapshot s;
        s.placeAsCopy = r->placeAsCopy;
        s.name.assign(r->name.View());
        s.modelIdentifier.assign(r->modelIdentifier.View());
        s.firstLevelPath.assign(r->firstLevelPath.View());
        s.definitionPath.assign(r->definitionPath.View());
        const PlacedModel* model = FindPlacedModel(lists, r->name.View());
        if (model != nullptr && model->gpuModel != nullptr) {
          for (int i = 0; i < 3; ++i) {
            s.transform.position[i] = model->gpuModel->position[i];
            s.transform.scale[i] = model->gpuModel->scale[i];
            s.transform.rotation[i] = model->gpuModel->rotation[i];
          }
          s.transform.scale[3] = model->gpuModel->scale[3];
        } else {
          s.transform.scale[0] = -1;  // marks a record without its model
        }
        placements.push_back(s);
      });
    });
    return placements;
  }
  std::vector<PlacementSnapshot> RecoveryFileContent(bool* exists) {
    std::ifstream file(world_ / "placement_recovery.txt", std::ios::binary);
    *exists = bool(file);
    std::stringstream text;
    text << file.rdbuf();
    std::vector<PlacementSnapshot> placements;
    std::string error;
    if (*exists) {
      EXPECT_TRUE(ParseRecoveryFile(text.str(), &placements, &error)) << error;
    }
    return placements;
  }
  static std::vector<std::u16string> Names(const std::vector<PlacementSnapshot>& placements) {
    std::vector<std::u16string> names;
    for (const PlacementSnapshot& p : placements) names.push_back(p.name);
    return names;
  }
  // The transforms as the recovery file and the records keep them (scale w aside).
  static void ExpectSamePlacements(const std::vector<PlacementSnapshot>& a, const std::vector<PlacementSnapshot>& b) {
    ASSERT_EQ(Names(a), Names(b));
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].placeAsCopy, b[i].placeAsCopy) << i;
      EXPECT_EQ(a[i].firstLevelPath, b[i].firstLevelPath) << i;
      EXPECT_EQ(a[i].definitionPath, b[i].definitionPath) << i;
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a[i].transform.position[k], b[i].transform.position[k]) << i;
        EXPECT_EQ(a[i].transform.scale[k], b[i].transform.scale[k]) << i;
        EXPECT_EQ(a[i].transform.rotation[k], b[i].transform.rotation[k]) << i;
      }
    }
  }

  fs::path world_;
  QString previous_;
  AppContext* app_ = nullptr;
  FieldViewPane* pane_ = nullptr;
  CVerolanthMainField* view_ = nullptr;
  QPoint last_;
};

TEST_F(UndoRecoveryEndToEnd, PlaceDeleteUndoRedoTypedRotationAndExport) {
  ChooseCrate();
  const int w = pane_->width(), h = pane_->height();

  // A move cancelled by Ctrl+Z comes back to where the crate was placed, and is no step.
  const std::u16string first = PlaceAt(w / 2 - 60, h / 2, false);
  const float placedX = Placements()[0].transform.position[0];
  view_->FeedKey(kKeyG, true);
  ASSERT_TRUE(WaitFor([&] { return Mode() == MODE_ADJUST_MOVE; }, 20000));
  view_->FeedKey(kKeyG, false);
  Move(last_.x() + 50, last_.y() + 20);
  EXPECT_NE(Placements()[0].transform.position[0], placedX);
  Press({kCtrl, kKeyZ});
  EXPECT_EQ(Mode(), MODE_ADJUST);
  EXPECT_EQ(Placements()[0].transform.position[0], placedX);
  EXPECT_EQ(view_->UndoSteps(), 1u);

  // R, Z and a typed 45 turn it by exactly 45 degrees; Enter confirms as a left click does.
  Press({kKeyR});
  Press({kKeyZ});
  ASSERT_EQ(Mode(), MODE_ADJUST_ROTATE_Z);
  Move(last_.x(), last_.y() - 7);  // mouse motion is overridden by the typed number
  Press({kDigit4});
  Press({kDigit5});
  EXPECT_EQ(Placements()[0].transform.rotation[2], 45.0f);
  Press({kReturn});
  EXPECT_EQ(Mode(), MODE_ADJUST);
  EXPECT_EQ(Placements()[0].transform.rotation[2], 45.0f);
  EXPECT_EQ(view_->UndoSteps(), 2u);
  LeftClick();  // back to placing

  pane_->TogglePlaceAsCopy();
  const std::u16string second = PlaceAt(w / 2, h / 2 + 40);
  pane_->TogglePlaceAsCopy();
  const std::u16string third = PlaceAt(w / 2 + 60, h / 2 - 30);
  const std::vector<PlacementSnapshot> placed = Placements();
  ASSERT_EQ(Names(placed), (std::vector<std::u16string>{first, second, third}));
  EXPECT_EQ(placed[1].placeAsCopy, 1);
  EXPECT_EQ(view_->UndoSteps(), 4u);

  // Delete the middle one, undo twice (it comes back at its row; the third goes), redo once.
  ASSERT_TRUE(pane_->RequestRemoval(2));
  ASSERT_TRUE(WaitFor([&] { return Placements().size() == 2; }, 20000));
  Press({kCtrl, kKeyZ});
  ExpectSamePlacements(Placements(), placed);
  Press({kCtrl, kKeyZ});
  ExpectSamePlacements(Placements(), {placed[0], placed[1]});
  EXPECT_EQ(view_->RedoSteps(), 2u);
  Press({kCtrl, kKeyY});
  ExpectSamePlacements(Placements(), placed);
  EXPECT_EQ(view_->RedoSteps(), 1u);

  // The recovery file holds what the list holds.
  view_->FlushRecovery();
  bool exists = false;
  ExpectSamePlacements(RecoveryFileContent(&exists), placed);
  EXPECT_TRUE(exists);

  // The export clears the history and, the list being empty, removes the recovery file.
  QTest::mouseClick(app_->writeFileButton, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return Placements().empty(); }, 20000));
  EXPECT_EQ(view_->UndoSteps(), 0u);
  EXPECT_EQ(view_->RedoSteps(), 0u);
  view_->FlushRecovery();
  RecoveryFileContent(&exists);
  EXPECT_FALSE(exists);
}

TEST_F(UndoRecoveryEndToEnd, ReturnAtTheNextStartRestoresEveryPlacement) {
  ChooseCrate();
  const int w = pane_->width(), h = pane_->height();
  PlaceAt(w / 2 - 40, h / 2);
  pane_->TogglePlaceAsCopy();
  PlaceAt(w / 2 + 40, h / 2 + 20);
  const std::vector<PlacementSnapshot> placed = Placements();
  ASSERT_EQ(placed.size(), 2u);
  view_->FlushRecovery();
  FinishApplication(app_);
  app_ = nullptr;

  // The question comes before the main window shows; Return answers it with the default.
  bool asked = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      asked = true;
      QTest::keyClick(box, Qt::Key_Return);
    }
  });
  answer.start(50);
  Start();
  answer.stop();
  EXPECT_TRUE(asked);
  ExpectSamePlacements(Placements(), placed);
  EXPECT_EQ(Placements()[1].placeAsCopy, 1);
}

}  // namespace
