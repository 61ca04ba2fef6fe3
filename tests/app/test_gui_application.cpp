// The whole tool on the small demo world under the offscreen platform: the start-up builder, the
// layout of every pane, painting, title-bar drag, maximise and restore, the controls, and the end
// through the close sequence (close button and window-manager close) with every thread joined.
#include <gtest/gtest.h>

#include <QDir>
#include <QTimer>
#include <QTreeWidget>
#include <clocale>
#include <filesystem>

#include "app/AppEntry.h"
#include "app/MainWindow.h"
#include "app/context/AppContext.h"
#include "controls/Controls.h"
#include "panels/ModelTreeWindow.h"
#include "panels/ModelViewerWindow.h"
#include "tests/app/QtTestSupport.h"

namespace {

namespace fs = std::filesystem;

QRect ToQRect(const LayoutRect& r) { return QRect(r.x, r.y, r.width, r.height); }

class ApplicationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    world_ = fs::temp_directory_path() / ("mg_app_world_" + std::to_string(getpid()));
    ASSERT_TRUE(MakeSmallDemoWorld(world_));
  }
  static void TearDownTestSuite() { fs::remove_all(world_); }

  void SetUp() override {
    TestApplication();
    QApplication::setQuitOnLastWindowClosed(false);
    previous_ = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(world_.string()));
    BuildOptions options;
    options.shaderDirectory = MG_BUILD_DIR "/shader";
    app_ = StartApplication(options);
    main_ = static_cast<CMainWindow*>(app_->mainWindow);
  }
  void TearDown() override {
    FinishApplication(app_);
    QDir::setCurrent(previous_);
  }

  // Runs the message loop until the close sequence ends it; returns the loop's exit status.
  int RunUntilClosed(std::function<void()> trigger) {
    QTimer::singleShot(0, main_, std::move(trigger));
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(60000);
    return QApplication::exec();
  }

  static inline fs::path world_;
  QString previous_;
  AppContext* app_ = nullptr;
  CMainWindow* main_ = nullptr;
};

TEST_F(ApplicationTest, BuildsTheWindowLaysItOutAndEndsThroughTheCloseButton) {
  AppContext& a = *app_;
  ASSERT_EQ(App(), app_);
  const QScreen* screen = QGuiApplication::primaryScreen();
  EXPECT_EQ(a.screenWidth, screen->geometry().width());
  EXPECT_EQ(a.windowWidth, static_cast<int>(a.screenWidth / 1.4));
  EXPECT_EQ(a.titleBarHeight, static_cast<int>(a.screenHeight / 30.0));
  EXPECT_EQ(a.fontFamily, u"メイリオ");
  EXPECT_EQ(a.leftColumnWidth, 300);
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");  // numbers keep the C form

  // The restored layout, applied to every pane and control.
  const MainLayout l = RestoredLayout(MetricsOf(a));
  EXPECT_EQ(main_->geometry(), QRect(a.windowX, a.windowY, a.windowWidth, a.windowHeight));
  EXPECT_TRUE(main_->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(a.modelTreePane->geometry(), ToQRect(l.modelTree));
  EXPECT_EQ(a.modelViewerPane->geometry(), ToQRect(l.modelViewer));
  EXPECT_EQ(a.gridCheckBox->geometry(), ToQRect(l.gridCheckBox));
  EXPECT_EQ(a.colliderCheckBox->geometry(), ToQRect(l.colliderCheckBox));
  EXPECT_EQ(a.infoPane->Window()->geometry(), ToQRect(l.info));
  EXPECT_EQ(a.randomRotationEdit[2]->geometry(),
            QRect(l.randomRotationEdit[2].x, l.randomRotationEdit[2].y, 60, 20));
  EXPECT_EQ(a.placementListPane->Window()->geometry(), ToQRect(l.placementList));
  EXPECT_EQ(a.deleteButton->geometry(), ToQRect(l.deleteButton));
  EXPECT_EQ(a.writeFileButton->geometry(), ToQRect(l.writeFileButton));
  EXPECT_EQ(a.fieldView->Window()->geometry(), ToQRect(l.fieldView));
  EXPECT_EQ(a.closeButton->geometry(), ToQRect(l.closeButton));
  EXPECT_EQ(a.minimizeButton->geometry(), ToQRect(l.minimizeButton));
  EXPECT_TRUE(a.gridCheckBox->Checked());
  EXPECT_FALSE(a.skeletonViewCheckBox->Checked());
  EXPECT_EQ(a.copyButton->Label(), u"オリジナルを配置");
  EXPECT_EQ(a.deleteButton->Label(), u"  リストから削除    ");
  // The tree listed ./model of the demo world at once.
  ASSERT_EQ(a.modelTreePane->treeControl->window->topLevelItemCount(), 1);
  EXPECT_GT(a.modelTreePane->treeControl->window->topLevelItem(0)->childCount(), 0);

  // Painting: title bar, pane frames and background.
  const QImage shot = main_->grab().toImage();
  const int t = a.titleBarHeight;
  EXPECT_EQ(shot.pixel(a.windowWidth / 2, t - 2) & 0xFFFFFF, Rgb(100, 70, 70));
  EXPECT_EQ(shot.pixel(l.modelTree.x - 1, l.modelTree.y + 10) & 0xFFFFFF, Rgb(220, 190, 190));
  EXPECT_EQ(shot.pixel(l.info.x + 10, l.info.Bottom() + 1) & 0xFFFFFF, Rgb(220, 190, 190));
  EXPECT_EQ(shot.pixel(l.modelTree.Right() + 8, l.modelTree.y + 100) & 0xFFFFFF,
            Rgb(140, 110, 110));
  EXPECT_EQ(shot.pixel(2, a.windowHeight / 2) & 0xFFFFFF, Rgb(100, 70, 70));  // outline

  // The toggle names the current setting.
  QTest::mouseClick(a.copyButton, Qt::LeftButton);
  EXPECT_EQ(a.copyButton->Label(), u"   コピーを配置 ");
  QTest::mouseClick(a.copyButton, Qt::LeftButton);
  EXPECT_EQ(a.copyButton->Label(), u"オリジナルを配置");

  // A click on the preview stays there: the focused numeric field keeps the focus.
  ASSERT_TRUE(ShowActive(main_));
  QTest::mouseClick(a.randomScaleEdit[1], Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(a.randomScaleEdit[1]->hasFocus());
  QTest::mousePress(a.modelViewerPane, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_FALSE(a.drag.mouseDown);
  QTest::mouseRelease(a.modelViewerPane, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_TRUE(a.randomScaleEdit[1]->hasFocus());
  // A press on the main window's own area takes the focus.
  QTest::mouseClick(main_, Qt::LeftButton, {}, QPoint(l.modelTree.Right() + 10, t + 100));
  EXPECT_FALSE(a.randomScaleEdit[1]->hasFocus());

  // Dragging by the title bar moves the window; a press below it does not.
  const QPoint start = main_->pos();
  QTest::mousePress(main_, Qt::LeftButton, {}, QPoint(a.windowWidth / 3, t + 20));
  QTest::mouseMove(main_, QPoint(a.windowWidth / 3 + 30, t + 40));
  QTest::mouseRelease(main_, Qt::LeftButton, {}, QPoint(a.windowWidth / 3 + 30, t + 40));
  EXPECT_EQ(main_->pos(), start);
  QTest::mousePress(main_, Qt::LeftButton, {}, QPoint(a.windowWidth / 3, t / 2));
  QTest::mouseMove(main_, QPoint(a.windowWidth / 3 + 30, t / 2 + 12));
  QTest::mouseRelease(main_, Qt::LeftButton, {}, QPoint(a.windowWidth / 3 + 30, t / 2 + 12));
  EXPECT_EQ(a.windowX, start.x() + 30);
  EXPECT_EQ(a.windowY, start.y() + 12);
  EXPECT_EQ(main_->pos(), QPoint(a.windowX, a.windowY));

  // Maximise: screen-wide layout above the taskbar; restore returns to the dragged position.
  QTest::mouseClick(a.maximizeButton, Qt::LeftButton);
  EXPECT_TRUE(a.maximized);
  const MainLayout m = MaximizedLayout(MetricsOf(a));
  EXPECT_EQ(a.writeFileButton->geometry(), ToQRect(m.writeFileButton));
  EXPECT_EQ(a.closeButton->pos(), QPoint(m.closeButton.x, m.closeButton.y));
  EXPECT_EQ(a.fieldView->Window()->geometry(), ToQRect(m.fieldView));
  // No dragging while maximised.
  QTest::mousePress(main_, Qt::LeftButton, {}, QPoint(200, t / 2));
  QTest::mouseMove(main_, QPoint(260, t / 2 + 5));
  QTest::mouseRelease(main_, Qt::LeftButton, {}, QPoint(260, t / 2 + 5));
  EXPECT_EQ(a.windowX, start.x() + 30);
  QTest::mouseClick(a.maximizeButton, Qt::LeftButton);
  EXPECT_FALSE(a.maximized);
  EXPECT_EQ(main_->geometry(), QRect(start.x() + 30, start.y() + 12, a.windowWidth, a.windowHeight));
  EXPECT_EQ(a.writeFileButton->geometry(), ToQRect(l.writeFileButton));

  // Minimising and restoring from the taskbar lays the window out again where it was.
  QTest::mouseClick(a.minimizeButton, Qt::LeftButton);
  EXPECT_TRUE(main_->isMinimized());
  main_->move(0, 0);
  main_->showNormal();
  QCoreApplication::processEvents();
  EXPECT_EQ(main_->geometry(), QRect(start.x() + 30, start.y() + 12, a.windowWidth, a.windowHeight));

  // The preview presents frames through its own thread.
  ASSERT_TRUE(WaitFor([&] { return a.modelViewerPane->PresentedFrames() > 3; }))
      << a.modelViewerPane->DeviceDescription();

  const int status = RunUntilClosed([this] {
    QTest::mouseClick(app_->closeButton, Qt::LeftButton, {}, QPoint(3, 3));
  });
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(main_->Closing());
  const int64_t frames = a.modelViewerPane->PresentedFrames();
  QTest::qWait(100);
  EXPECT_EQ(a.modelViewerPane->PresentedFrames(), frames);  // the render thread has ended
}

TEST_F(ApplicationTest, SizeAndPositionGivenFromOutsideAreLaidOutAndKept) {
  AppContext& a = *app_;
  // As the window manager or `xdotool windowsize` would: the window is resized and moved
  // without the layout pass.
  main_->resize(1600, 900);
  main_->move(120, 60);
  QCoreApplication::processEvents();
  EXPECT_EQ(a.windowWidth, 1600);
  EXPECT_EQ(a.windowHeight, 900);
  EXPECT_EQ(a.windowX, 120);
  EXPECT_EQ(a.windowY, 60);
  const MainLayout l = ComputeLayout(1600, 900, 900, a.titleBarHeight);
  EXPECT_EQ(a.modelTreePane->geometry(), ToQRect(l.modelTree));
  EXPECT_EQ(a.modelViewerPane->geometry(), ToQRect(l.modelViewer));
  EXPECT_EQ(a.infoPane->Window()->geometry(), ToQRect(l.info));
  EXPECT_EQ(a.placementListPane->Window()->geometry(), ToQRect(l.placementList));
  EXPECT_EQ(a.writeFileButton->geometry(), ToQRect(l.writeFileButton));
  EXPECT_EQ(a.fieldView->Window()->geometry(), ToQRect(l.fieldView));
  EXPECT_EQ(a.closeButton->geometry(), ToQRect(l.closeButton));
  EXPECT_EQ(a.minimizeButton->geometry(), ToQRect(l.minimizeButton));
  // The whole new area is painted: background beyond the old 1371 x 771, outline at the edge.
  const QImage shot = main_->grab().toImage();
  EXPECT_EQ(shot.pixel(292, 850) & 0xFFFFFF, Rgb(140, 110, 110));
  EXPECT_EQ(shot.pixel(1598, 450) & 0xFFFFFF, Rgb(100, 70, 70));
  // Larger than the screen: the back buffer grows with it.
  main_->resize(2200, 1300);
  QCoreApplication::processEvents();
  EXPECT_EQ(a.writeFileButton->geometry(), ToQRect(ComputeLayout(2200, 1300, 1300,
                                                                 a.titleBarHeight).writeFileButton));
  EXPECT_EQ(main_->grab().toImage().pixel(292, 1200) & 0xFFFFFF, Rgb(140, 110, 110));
  // Maximising and restoring returns to the size and place given from outside.
  main_->resize(1600, 900);
  QCoreApplication::processEvents();
  QTest::mouseClick(a.maximizeButton, Qt::LeftButton);
  ASSERT_TRUE(a.maximized);
  QTest::mouseClick(a.maximizeButton, Qt::LeftButton);
  EXPECT_EQ(main_->geometry(), QRect(120, 60, 1600, 900));
  EXPECT_EQ(a.fieldView->Window()->geometry(), ToQRect(l.fieldView));
}

TEST_F(ApplicationTest, WindowManagerCloseRunsTheCloseSequence) {
  ASSERT_TRUE(WaitFor([&] { return app_->modelViewerPane->PresentedFrames() > 0; }));
  const int status = RunUntilClosed([this] { main_->close(); });
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(main_->Closing());
  EXPECT_TRUE(main_->isVisible());  // the window stays until the loop has ended
}

}  // namespace
