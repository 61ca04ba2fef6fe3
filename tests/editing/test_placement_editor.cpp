#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fieldview/editing/PlacementEditor.h"
#include "tests/editing/FakeEditTargets.h"

namespace {

class PlacementEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("mg_editor_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(root_);
    records_ = CursorListCreate();
    const std::string root = root_.string();
    editor_ = std::make_unique<PlacementEditor>(&state_, records_, &view_, std::u16string(root.begin(), root.end()));
    SetCursorCell(&state_, 10, 10);
    editor_->AcceptCursorModel({2, 3, 0, 0});
  }
  void TearDown() override {
    ClearPlacementRecords(records_);
    CursorListDestroy(records_);
    std::filesystem::remove_all(root_);
  }
  // A left click in MODE_PLACE with the cursor point at (x, y, 0).
  void PlaceAt(float x, float y, const char16_t* path = u"box.mdl") {
    state_.editMode = MODE_PLACE;
    state_.cursorPoint = {x, y, 0, 1};
    editor_->OnLeftButton({path, u"box.mdf"}, RandomRanges{});
  }
  std::u16string NameAt(int32_t row) { return std::u16string(PlacementRecordAt(records_, row)->name.View()); }

  std::filesystem::path root_;
  EditingState state_;
  CursorList* records_ = nullptr;
  FakeEditTargets view_;
  std::unique_ptr<PlacementEditor> editor_;
};

TEST_F(PlacementEditorTest, PlacingRecordsAndSelectsTheNewModel) {
  state_.placeAsCopy = 1;
  PlaceAt(10, 20);
  ASSERT_EQ(view_.models.size(), 1u);
  EXPECT_EQ(view_.models[0].name, u"p0p0_box_000");
  // Shown at cursorPoint - cursorOffset: the offset is the footprint's centre (2, 3).
  EXPECT_EQ(view_.models[0].transform.position.x, 8.0f);
  EXPECT_EQ(view_.models[0].transform.position.y, 17.0f);
  EXPECT_EQ(view_.models[0].transform.position.w, 1.0f);
  ASSERT_EQ(records_->count, 1);
  const PlacementRecord* record = PlacementRecordAt(records_, 1);
  EXPECT_EQ(record->placeAsCopy, 1);
  EXPECT_TRUE(record->modelIdentifier.Equals(u"box"));
  EXPECT_TRUE(record->firstLevelPath.Equals(u"box.mdl"));
  EXPECT_TRUE(record->definitionPath.Equals(u"box.mdf"));
  EXPECT_EQ(state_.selectedRow, 1);
  EXPECT_EQ(state_.editMode, MODE_ADJUST);
  EXPECT_TRUE(state_.justPlaced);
  EXPECT_TRUE(state_.selectedName.Equals(u"p0p0_box_000"));

  editor_->TogglePlaceAsCopy();  // later toggles do not touch existing records
  EXPECT_EQ(PlacementRecordAt(records_, 1)->placeAsCopy, 1);

  // A left click confirms the placement and returns to placing; the next gets the next counter.
  editor_->OnLeftButton({u"box.mdl", u"box.mdf"}, RandomRanges{});
  EXPECT_EQ(state_.editMode, MODE_PLACE);
  EXPECT_FALSE(state_.justPlaced);
  EXPECT_EQ(state_.selectedRow, -1);
  PlaceAt(11, 20);
  EXPECT_EQ(NameAt(2), u"p0p0_box_001");
}

TEST_F(PlacementEditorTest, NamesAlreadyInTheCellFileAreSkipped) {
  std::filesystem::create_directories(root_ / "lod0");
  std::ofstream(root_ / "lod0" / "p0p0.gmf") << "p0p0_box_000|box|0|0|0|0|a.mdl|a.mdl|0|0|0|1|1|1|0|0|0\n";
  PlaceAt(10, 20);
  EXPECT_EQ(NameAt(1), u"p0p0_box_001");
}

TEST_F(PlacementEditorTest, AFailedLoadAddsNothingAndStaysPlacing) {
  PlaceAt(10, 20, u"missing.mdl");
  EXPECT_TRUE(view_.models.empty());
  EXPECT_EQ(records_->count, 0);
  EXPECT_EQ(state_.editMode, MODE_PLACE);
  EXPECT_FALSE(state_.justPlaced);
  EXPECT_EQ(state_.selectedRow, -1);
  PlaceAt(10, 20, u"");  // a definition without levels
  EXPECT_EQ(records_->count, 0);
}

TEST_F(PlacementEditorTest, RightClickTakesBackTheModelJustPlaced) {
  PlaceAt(10, 20);
  editor_->OnRightButton();
  EXPECT_EQ(state_.pendingRemoval, REMOVE_LAST_PLACED);
  EXPECT_EQ(state_.editMode, MODE_PLACE);  // justPlaced is still set
  editor_->ApplyPendingRemoval();
  EXPECT_EQ(state_.pendingRemoval, REMOVE_NONE);
  EXPECT_TRUE(view_.models.empty());
  EXPECT_EQ(records_->count, 0);
}

TEST_F(PlacementEditorTest, ButtonRulesOfTheSubModes) {
  // A left click in a rotation without an axis confirms nothing.
  state_.editMode = MODE_PLACE_ROTATE;
  state_.cursorRotation = {0, 0, 40, 0};
  state_.cursorRotationBackup = {0, 0, 10, 0};
  editor_->OnLeftButton({u"box.mdl", u"box.mdf"}, RandomRanges{});
  EXPECT_EQ(state_.editMode, MODE_PLACE_ROTATE);
  // A right click restores the rotation and, with nothing just placed, ends in MODE_VIEW.
  editor_->OnRightButton();
  EXPECT_EQ(state_.cursorRotation.z, 10.0f);
  EXPECT_EQ(state_.editMode, MODE_VIEW);
  EXPECT_EQ(view_.cursor.rotation.z, 10.0f);
  editor_->OnMiddleButton();
  EXPECT_EQ(state_.editMode, MODE_PLACE);

  // Confirming a scale of the cursor model makes it the base of later random draws.
  state_.editMode = MODE_PLACE_SCALE_Y;
  state_.cursorScale = {1, 3, 1, 1};
  editor_->OnLeftButton({u"box.mdl", u"box.mdf"}, RandomRanges{});
  EXPECT_EQ(state_.cursorScaleBase.y, 3.0f);
  EXPECT_EQ(state_.editMode, MODE_PLACE);

  // Shift hands the mouse to the camera.
  state_.shiftHeld = true;
  editor_->OnRightButton();
  EXPECT_EQ(state_.editMode, MODE_PLACE);
}

TEST_F(PlacementEditorTest, AnAdjustmentIsPushedAndCancelled) {
  PlaceAt(10, 20);
  state_.editMode = MODE_ADJUST_ROTATE_Z;
  state_.mouseDelta = {};
  state_.lastCursor = {0, 100};
  EXPECT_TRUE(editor_->OnMouseMoveEdit({0, 90}, nullptr));
  EXPECT_EQ(view_.models[0].transform.rotation.z, 10.0f);
  editor_->OnRightButton();
  EXPECT_EQ(state_.editMode, MODE_ADJUST);
  EXPECT_EQ(view_.models[0].transform.rotation.z, 0.0f);
  state_.shiftHeld = true;  // with Shift the move belongs to the camera
  state_.editMode = MODE_ADJUST_ROTATE_Z;
  EXPECT_FALSE(editor_->OnMouseMoveEdit({0, 50}, nullptr));
}

TEST_F(PlacementEditorTest, RemovingThePickedRowPicksTheModelThatTakesItsPlace) {
  for (int i = 0; i < 3; ++i) {
    PlaceAt(10.0f + static_cast<float>(i), 20);
    editor_->OnLeftButton({u"box.mdl", u"box.mdf"}, RandomRanges{});
  }
  view_.models[2].transform.position.z = 9.0f;
  ASSERT_TRUE(editor_->SelectRow(2));
  ASSERT_TRUE(editor_->RequestRemoval(state_.selectedRow));
  EXPECT_FALSE(editor_->RequestRemoval(state_.selectedRow));  // a second click while the removal is pending
  editor_->ApplyPendingRemoval();
  ASSERT_EQ(records_->count, 2);
  EXPECT_EQ(state_.selectedRow, 2);
  EXPECT_TRUE(state_.selectedName.Equals(NameAt(2)));
  EXPECT_EQ(NameAt(2), u"p0p0_box_002");
  EXPECT_EQ(state_.placedPosition.z, 9.0f);  // the transform is that model's
  EXPECT_EQ(state_.editMode, MODE_ADJUST);

  ASSERT_TRUE(editor_->RequestRemoval(state_.selectedRow));  // the last row: the new last one is picked
  editor_->ApplyPendingRemoval();
  EXPECT_EQ(state_.selectedRow, 1);
  EXPECT_TRUE(state_.selectedName.Equals(u"p0p0_box_000"));

  ASSERT_TRUE(editor_->RequestRemoval(state_.selectedRow));
  editor_->ApplyPendingRemoval();
  EXPECT_EQ(records_->count, 0);
  EXPECT_TRUE(view_.models.empty());
  EXPECT_EQ(state_.selectedRow, 0);
  EXPECT_EQ(state_.editMode, MODE_VIEW);
  EXPECT_FALSE(editor_->RequestRemoval(state_.selectedRow));  // no row picked
}

TEST_F(PlacementEditorTest, APickMadeAfterTheDeleteClickStaysWithItsModel) {
  for (int i = 0; i < 3; ++i) PlaceAt(10.0f + static_cast<float>(i), 20);
  editor_->SelectRow(1);
  ASSERT_TRUE(editor_->RequestRemoval(state_.selectedRow));
  editor_->SelectRow(3);  // picked before the frame thread removed row 1
  editor_->ApplyPendingRemoval();
  EXPECT_EQ(state_.selectedRow, 2);
  EXPECT_TRUE(state_.selectedName.Equals(u"p0p0_box_002"));
  EXPECT_TRUE(state_.selectedName.Equals(NameAt(state_.selectedRow)));
}

TEST_F(PlacementEditorTest, AnExportRemovesTheWrittenRecordsAndLetsTheFrameReleaseTheModels) {
  for (int i = 0; i < 3; ++i) PlaceAt(10.0f + static_cast<float>(i), 20);
  editor_->SelectRow(3);
  editor_->FinishExport({u"p0p0_box_000", u"p0p0_box_002"});  // box_001 could not be written
  ASSERT_EQ(records_->count, 1);
  EXPECT_EQ(NameAt(1), u"p0p0_box_001");
  EXPECT_EQ(view_.reloads, 1);
  EXPECT_EQ(view_.models.size(), 3u);  // released by the frame thread, not here
  EXPECT_EQ(state_.selectedRow, -1);   // the picked model was exported
  EXPECT_TRUE(state_.selectedName.Empty());
  EXPECT_EQ(state_.editMode, MODE_VIEW);
  editor_->ApplyPendingRemoval();
  ASSERT_EQ(view_.models.size(), 1u);
  EXPECT_EQ(view_.models[0].name, u"p0p0_box_001");
}

TEST_F(PlacementEditorTest, SelectRowCutsToTheListAndNeedsAPlacedModel) {
  for (int i = 0; i < 2; ++i) PlaceAt(10.0f + static_cast<float>(i), 20);
  state_.editMode = MODE_VIEW;
  EXPECT_TRUE(editor_->SelectRow(7));
  EXPECT_EQ(state_.selectedRow, 2);
  EXPECT_EQ(state_.editMode, MODE_ADJUST);
  EXPECT_FALSE(editor_->SelectRow(0));
  view_.models.clear();  // a record whose model is gone leaves the mode alone
  state_.editMode = MODE_VIEW;
  EXPECT_TRUE(editor_->SelectRow(1));
  EXPECT_EQ(state_.editMode, MODE_VIEW);
}

}  // namespace
