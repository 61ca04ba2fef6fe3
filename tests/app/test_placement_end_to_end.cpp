// The whole placement job on the small demo world under the offscreen platform, with the real
// frame, preview and loader threads: a definition chosen in the tree, three models placed with
// the mouse, one moved with G and X, one scaled with S, one rotated with R and Z, one deleted
// from the list, the rest exported, and the exported models read back as models of their
// placement cells. Mouse and keys go in through the same entry points the windows use.
#include <gtest/gtest.h>

#include <QDir>
#include <QMouseEvent>
#include <QTreeWidget>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/AppEntry.h"
#include "app/FieldViewPane.h"
#include "app/context/AppContext.h"
#include "controls/Controls.h"
#include "fieldview/core/PlacementFile.h"
#include "fieldview/models/FieldModelLists.h"
#include "fieldview/models/PlacedModel.h"
#include "fieldview/placement/PlacementCells.h"
#include "fieldview/view/VerolanthMainField.h"
#include "panels/ModelListWindow.h"
#include "panels/ModelTreeWindow.h"
#include "platform/TextEncoding.h"
#include "render/GpuModel.h"
#include "tests/app/PaneMouse.h"
#include "tests/app/QtTestSupport.h"

namespace {

namespace fs = std::filesystem;

class PlacementEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    QApplication::setQuitOnLastWindowClosed(false);
    world_ = fs::temp_directory_path() / ("mg_placement_world_" + std::to_string(getpid()));
    ASSERT_TRUE(MakeSmallDemoWorld(world_));
    previous_ = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(world_.string()));
    BuildOptions options;
    options.shaderDirectory = MG_BUILD_DIR "/shader";
    app_ = StartApplication(options);
    ASSERT_TRUE(ShowActive(app_->mainWindow));
    pane_ = static_cast<FieldViewPane*>(app_->fieldView);
    view_ = pane_->View();
  }
  void TearDown() override {
    FinishApplication(app_);
    QDir::setCurrent(previous_);
    fs::remove_all(world_);
  }

  EditingState Editing() { return view_->StateSnapshot().editing; }
  int32_t Mode() { return Editing().editMode; }
  // Waits (running the event loop) until the field view reaches `mode`.
  bool WaitForMode(int32_t mode) {
    return WaitFor([&] { return Mode() == mode; }, 20000);
  }

  void Move(int x, int y) {
    last_ = {x, y};
    SendMouseMove(pane_, last_);
  }
  void Click(Qt::MouseButton button) { SendClick(pane_, last_, button); }
  // Holds a key until the frame thread has read it into the mode `mode`, then lets it go.
  bool HoldKeyUntil(Qt::Key key, int32_t mode) {
    QTest::keyPress(app_->mainWindow, key);
    const bool reached = WaitForMode(mode);
    QTest::keyRelease(app_->mainWindow, key);
    QTest::qWait(100);
    return reached;
  }
  // Places the cursor model at pixel (x, y) of the pane: MODE_ADJUST on the new model.
  std::u16string PlaceAt(int x, int y) {
    Move(x - 3, y - 3);
    Move(x, y);
    Click(Qt::LeftButton);
    EXPECT_EQ(Mode(), MODE_ADJUST);
    return std::u16string(Editing().selectedName.View());
  }
  ModelTransform PlacedTransform(const std::u16string& name) {
    ModelTransform t{};
    view_->WithLists([&](FieldModelLists* lists) {
      const PlacedModel* model = FindPlacedModel(lists, name);
      if (model == nullptr || model->gpuModel == nullptr) return;
      const GpuModel* g = model->gpuModel;
      t = {{g->position[0], g->position[1], g->position[2], 0}, {g->scale[0], g->scale[1], g->scale[2], 0},
           {g->rotation[0], g->rotation[1], g->rotation[2], 0}};
    });
    return t;
  }
  static QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& name) {
    for (int i = 0; parent && i < parent->childCount(); ++i) {
      if (parent->child(i)->text(0) == name) return parent->child(i);
    }
    return nullptr;
  }

  fs::path world_;
  QString previous_;
  AppContext* app_ = nullptr;
  FieldViewPane* pane_ = nullptr;
  CVerolanthMainField* view_ = nullptr;
  QPoint last_;
};

// The lines of `file` whose first field is `name`, split into their fields.
std::vector<std::vector<std::string>> LinesNamed(const fs::path& file, const std::u16string& name) {
  std::vector<std::vector<std::string>> found;
  std::ifstream in(file);
  std::string line;
  const std::string wanted(name.begin(), name.end());
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t bar = line.find('|'); bar != std::string::npos; bar = line.find('|', start)) {
      fields.push_back(line.substr(start, bar - start));
      start = bar + 1;
    }
    fields.push_back(line.substr(start));
    if (fields[0] == wanted) found.push_back(fields);
  }
  return found;
}

std::string Fixed(float value) {
  char text[64];
  std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
  return text;
}

TEST_F(PlacementEndToEnd, PlaceAdjustDeleteExportAndReadBack) {
  // Choose the crate's definition in the tree; the preview hands its model to the field view.
  CModelTreeWindow* tree = app_->modelTreePane;
  QTreeWidgetItem* model = tree->treeControl->window->topLevelItem(0);
  QTreeWidgetItem* village = Child(model, QStringLiteral("village"));
  ASSERT_NE(village, nullptr);
  tree->ClickItem(village);
  QTreeWidgetItem* crateFolder = Child(village, QStringLiteral("crate"));
  ASSERT_NE(crateFolder, nullptr);
  tree->ClickItem(crateFolder);
  QTreeWidgetItem* crate = Child(crateFolder, QStringLiteral("crate.mdf"));
  ASSERT_NE(crate, nullptr);
  tree->ClickItem(crate);
  ASSERT_TRUE(WaitForMode(MODE_PLACE));
  const int64_t frames = view_->FramesDrawn();
  ASSERT_TRUE(WaitFor([&] { return view_->FramesDrawn() > frames + 2; }, 20000));  // exchanged

  const int w = pane_->width();
  const int h = pane_->height();
  // First model, moved along x with G and X.
  const std::u16string moved = PlaceAt(w / 2 - 60, h / 2);
  const ModelTransform placedFirst = PlacedTransform(moved);
  ASSERT_TRUE(HoldKeyUntil(Qt::Key_G, MODE_ADJUST_MOVE));
  ASSERT_TRUE(HoldKeyUntil(Qt::Key_X, MODE_ADJUST_MOVE_X));
  Move(last_.x() + 40, last_.y() + 25);
  Click(Qt::LeftButton);  // confirms the move
  EXPECT_EQ(Mode(), MODE_ADJUST);
  Click(Qt::LeftButton);  // done with this model: back to placing
  EXPECT_EQ(Mode(), MODE_PLACE);
  const ModelTransform first = PlacedTransform(moved);
  EXPECT_GT(first.position.x, placedFirst.position.x + 0.5f);  // moved to the right, along x only
  EXPECT_EQ(first.position.y, placedFirst.position.y);
  EXPECT_EQ(first.position.z, placedFirst.position.z);

  // Second model, scaled with S by ten pixels upwards: 1.05^10.
  const std::u16string scaled = PlaceAt(w / 2, h / 2 + 40);
  ASSERT_TRUE(HoldKeyUntil(Qt::Key_S, MODE_ADJUST_SCALE));
  Move(last_.x(), last_.y() - 10);
  Click(Qt::LeftButton);
  Click(Qt::LeftButton);
  EXPECT_NEAR(PlacedTransform(scaled).scale.x, 1.628895f, 1e-4f);

  // Third model, turned about z with R and Z by fifteen pixels upwards: 15 degrees.
  const std::u16string turned = PlaceAt(w / 2 + 60, h / 2 - 30);
  ASSERT_TRUE(HoldKeyUntil(Qt::Key_R, MODE_ADJUST_ROTATE));
  ASSERT_TRUE(HoldKeyUntil(Qt::Key_Z, MODE_ADJUST_ROTATE_Z));
  Move(last_.x(), last_.y() - 15);
  Click(Qt::LeftButton);
  Click(Qt::LeftButton);
  const ModelTransform third = PlacedTransform(turned);
  EXPECT_FLOAT_EQ(third.rotation.z, 15.0f);
  EXPECT_NE(moved, scaled);
  EXPECT_NE(scaled, turned);

  // Delete the scaled one: pick its row in the list, then the delete button.
  auto* list = static_cast<CModelListWindow*>(app_->placementListPane);
  QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, QPoint(50, 22 + 5));
  EXPECT_EQ(list->SelectedRow(), 2);
  QTest::mouseClick(app_->deleteButton, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] {
    int32_t count = 0;
    view_->WithLists([&](FieldModelLists* lists) { count = lists->placedModels->count; });
    return count == 2;
  }));
  EXPECT_EQ(Editing().selectedName.View(), turned);  // the row now picked names its model

  // Export: one line per level (the crate has two) for each remaining model, none for the
  // deleted one.
  QTest::mouseClick(app_->writeFileButton, Qt::LeftButton);
  const std::map<std::u16string, ModelTransform> kept = {{moved, first}, {turned, third}};
  for (int lod = 0; lod <= 1; ++lod) {
    for (const auto& [name, t] : kept) {
      const fs::path file = world_ / "gridfile" / ("lod" + std::to_string(lod)) /
                            fs::path(Utf16ToUtf8(PlacementFileNameOf(name)));
      const auto lines = LinesNamed(file, name);
      ASSERT_EQ(lines.size(), 1u) << file;
      ASSERT_EQ(lines[0].size(), 17u);
      EXPECT_EQ(lines[0][1], "crate");
      EXPECT_EQ(lines[0][8], Fixed(t.position.x));
      EXPECT_EQ(lines[0][9], Fixed(t.position.y));
      EXPECT_EQ(lines[0][10], Fixed(t.position.z));
      EXPECT_EQ(lines[0][11], Fixed(t.scale.x));
      EXPECT_EQ(lines[0][16], Fixed(t.rotation.z));
    }
    const fs::path deletedFile = world_ / "gridfile" / ("lod" + std::to_string(lod)) /
                                 fs::path(Utf16ToUtf8(PlacementFileNameOf(scaled)));
    EXPECT_TRUE(LinesNamed(deletedFile, scaled).empty());
  }

  // After the next loader pass the two come back as models of their placement cells, and the
  // placed list is empty.
  EXPECT_TRUE(WaitFor(
      [&] {
        bool placedEmpty = false;
        int found = 0;
        view_->WithLists([&](FieldModelLists* lists) {
          placedEmpty = lists->placedModels->count == 0;
          ForEachInList<void>(lists->placementCells, [&](void* cell) {
            if (static_cast<PlacementCell*>(cell)->ready.load() == 0) return;
            ForEachInList<PlacedModel>(PlacementCellModels(cell), [&](PlacedModel* m) {
              if (m->name.Equals(moved) || m->name.Equals(turned)) ++found;
            });
          });
        });
        return placedEmpty && found == 2;
      },
      30000));
  EXPECT_EQ(list->LastPage(), 0);
}

}  // namespace
