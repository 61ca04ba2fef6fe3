/*
 * Drives the real list and information widgets against a real PlacementEditor whose field view is
 * a fake. TestSession owns the shared state, records and editor; the widgets get a pointer to it,
 * and the tests change the state directly to set up a case. Results are read back through the
 * widgets' getters, the session's state, or pixels of a grabbed or offscreen image. The last test
 * adds a second thread to check the handshake between a frame thread and the user-interface
 * thread.
 */
#include <gtest/gtest.h>

#include <QWheelEvent>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "panels/InfoWindow.h"
#include "panels/ModelListWindow.h"
#include "tests/app/QtTestSupport.h"
#include "tests/editing/FakeEditTargets.h"

namespace {

// The field view's placement state as the panels reach it: an editor over a fake view.
class TestSession : public PlacementSession {
 public:
  TestSession() : records(CursorListCreate()), editor(&state, records, &view) {}
  ~TestSession() override {
    ClearPlacementRecords(records);
    CursorListDestroy(records);
  }
  // Holds the mutex for as long as work runs. std::mutex is not recursive, so work must not call
  // WithEditor again.
  void WithEditor(const std::function<void(PlacementEditor&)>& work) override {
    std::lock_guard<std::mutex> guard(mutex);
    work(editor);
  }
  // Places `count` models named p0p0_box_000 and on.
  void Place(int count) {
    for (int i = 0; i < count; ++i) {
      // Set anew on each pass, because a placement leaves the editor in MODE_ADJUST with the new
      // model picked.
      state.editMode = MODE_PLACE;
      editor.OnLeftButton({u"box.mdl", u"box.mdf"}, RandomRanges{});
    }
  }
  std::mutex mutex;
  EditingState state;
  CursorList* records;
  FakeEditTargets view;
  // Must stay declared after state, records and view: members are initialized in order of
  // declaration, and the constructor passes records to the editor by value.
  PlacementEditor editor;
};

class PlacementPanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    SetCursorCell(&session_.state, 1, 1);
    session_.editor.AcceptCursorModel({0, 0, 0, 0});
  }
  TestSession session_;
};

// The mask drops the alpha byte, so the result compares with a plain red, green and blue value.
QRgb PixelAt(QWidget* widget, int x, int y) { return widget->grab().toImage().pixel(x, y) & 0xFFFFFF; }

// Whether `image` has a pixel of `color` inside the rectangle.
bool HasColor(const QImage& image, QRect area, QRgb color) {
  // Clipping keeps pixel() within the image. QRect's bottom() and right() are the last rows and
  // columns inside it, hence the <= in the loops.
  area &= image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) return true;
    }
  }
  return false;
}

TEST_F(PlacementPanelsTest, ListPagesPicksAndShowsThePickedRow) {
  QWidget parent;
  parent.resize(400, 400);
  CModelListWindow list;
  CModelListWindow::Links links;
  links.session = &session_;
  list.Create(&parent, 0, 0, 260, 128, links);
  ASSERT_TRUE(ShowActive(&parent));
  session_.Place(11);
  list.repaint();
  // The last placement's row is picked and its page shown: 11 records, 5 rows a page.
  EXPECT_EQ(list.RowsPerPage(), 5);
  EXPECT_EQ(list.CurrentPage(), 2);
  EXPECT_EQ(list.LastPage(), 2);
  // An angle delta of 240 is two notches of 120, enough to go from page 2 back to page 0 in one
  // event. The picked row does not pull the page back.
  QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(&list, &up);
  EXPECT_EQ(list.CurrentPage(), 0);
  EXPECT_EQ(list.LastPage(), 2);

  // A click below the last row picks the last.
  QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(&list, &down);
  QApplication::sendEvent(&list, &down);
  ASSERT_EQ(list.CurrentPage(), 2);
  // Both values are set to the opposite of what the click should leave, so the checks below show
  // that picking a row changed them.
  session_.state.justPlaced = true;
  session_.state.editMode = MODE_VIEW;
  // At 22 pixels a row, y = 100 is the fifth slot, which would be row 10 + 4 + 1 = 15; it is cut
  // to 11. Rows count from 1 but names from 000, so row 11 is p0p0_box_010.
  QTest::mouseClick(&list, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_EQ(list.SelectedRow(), 11);
  EXPECT_EQ(session_.state.editMode, MODE_ADJUST);
  EXPECT_FALSE(session_.state.justPlaced);
  EXPECT_TRUE(session_.state.selectedName.Equals(u"p0p0_box_010"));
  EXPECT_EQ(PixelAt(&list, 200, 12), Rgb(240, 170, 170));  // the picked plate
  QTest::mouseClick(&list, Qt::LeftButton, Qt::NoModifier, QPoint(100, 1));
  EXPECT_EQ(list.SelectedRow(), 11);
  EXPECT_EQ(PixelAt(&list, 200, 12), Rgb(240, 170, 170));
}

TEST_F(PlacementPanelsTest, AnExportThatFailsSaysWhichFilesAndKeepsTheirRows) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("mg_panels_export_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "gridfile");
  std::ofstream(folder / "gridfile" / "lod0") << "not a folder";  // lod0 cannot be created
  std::ofstream(folder / "box.mdf") << "LOD: 0\nPATH: box.mdl\n";
  session_.Place(2);
  const std::string definition = (folder / "box.mdf").string();
  // Place gave the records the relative path box.mdf; the full path makes the export read the
  // definition in this test's folder. Positions start at 1.
  for (int i = 1; i <= 2; ++i) PlacementRecordAt(session_.records, i)->definitionPath.Assign(std::u16string(definition.begin(), definition.end()));

  CModelListWindow list;
  CModelListWindow::Links links;
  links.session = &session_;
  QString reported;
  links.reportExportProblems = [&](const QString& text) { reported = text; };
  const std::string root = (folder / "gridfile").string();
  links.gridRoot = std::u16string(root.begin(), root.end());
  list.Create(nullptr, 0, 0, 260, 128, links);
  list.WriteFiles();
  EXPECT_TRUE(reported.contains(QStringLiteral("lod0/p0p0.gmf"))) << reported.toStdString();
  EXPECT_TRUE(reported.contains(QStringLiteral("p0p0_box_001"))) << reported.toStdString();
  EXPECT_EQ(session_.records->count, 2);
  EXPECT_EQ(session_.view.reloads, 1);

  // With the blocking file gone the same records can be written, so the second call shows that a
  // failed export can simply be repeated.
  std::filesystem::remove(folder / "gridfile" / "lod0");
  reported.clear();
  list.WriteFiles();
  EXPECT_TRUE(reported.isEmpty()) << reported.toStdString();
  EXPECT_EQ(session_.records->count, 0);
  EXPECT_EQ(list.LastPage(), 0);
  // The records leave the list during the export, but the models are taken out of the view in this
  // separate step.
  session_.editor.ApplyPendingRemoval();
  EXPECT_TRUE(session_.view.models.empty());
  std::filesystem::remove_all(folder);
}

TEST_F(PlacementPanelsTest, InfoPaneHighlightsTheValuesTheModeChanges) {
  CInfoWindow info;
  info.Create(nullptr, 0, 0, 260, 300, {&session_, 36, 1.0f});
  QImage image = MakeOffscreenImage(260, 300, 1.0f);
  const QRgb highlight = qRgb(255, 200, 0);
  const QRgb fileColor = qRgb(240, 130, 80);
  // The values sit in the lower part of the box (below M = 300 - 7 x 16.8).
  const QRect values(15, 183, 240, 117);
  // Starts at x = 140 to leave out the file name on the same line, which is drawn in the same
  // colour.
  const QRect originalOrCopy(140, 150, 100, 30);
  info.PaintSnapshot(info.TakeSnapshot(), &image);  // MODE_PLACE: nothing highlighted
  EXPECT_FALSE(HasColor(image, values, highlight));
  EXPECT_FALSE(HasColor(image, originalOrCopy, fileColor));
  EXPECT_TRUE(HasColor(image, QRect(20, 150, 100, 30), fileColor));  // file:p0p0.gmf

  // Set before placing, so that the new record is made as a copy.
  session_.state.placeAsCopy = 1;
  session_.Place(1);  // picked, MODE_ADJUST: all three values, and the COPY word
  info.PaintSnapshot(info.TakeSnapshot(), &image);
  EXPECT_TRUE(HasColor(image, values, highlight));
  EXPECT_TRUE(HasColor(image, originalOrCopy, fileColor));
  EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, Rgb(100, 80, 80));
}

TEST_F(PlacementPanelsTest, TheFrameThreadsRepaintNeverOutwaitsTheStopFlag) {
  CInfoWindow info;
  info.Create(nullptr, 0, 0, 200, 200, {&session_, 36, 1.0f});
  std::atomic<bool> stop{false};
  // The user-interface thread serves the request: the wait ends.
  bool served = false;
  std::thread frame([&] { served = info.RepaintAndWait(stop); });
  EXPECT_TRUE(WaitFor([&] { return served; }, 5000));
  // Joining comes only after WaitFor has let this thread serve the request; joining first would
  // block the one thread that can end the wait.
  frame.join();
  // The user-interface thread is busy joining the frame thread (the close sequence): raising
  // the stop flag ends the wait.
  bool result = true;
  std::thread blocked([&] { result = info.RepaintAndWait(stop); });
  // Gives the thread time to enter its wait before the flag goes up. No events are handled
  // meanwhile, so the flag alone ends the wait, and result starts as true so that false must come
  // from the call.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  stop.store(true);
  blocked.join();
  EXPECT_FALSE(result);
  QCoreApplication::processEvents();  // the queued request runs harmlessly afterwards
}

}  // namespace
