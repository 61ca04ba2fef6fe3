// Thumbnails of the model tree on the small demo world: pictures drawn off screen and kept in
// the cache under XDG_CACHE_HOME (a folder of the test), keys that follow the files, the
// "cannot read" picture, and the tip that shows the picture after half a second of hovering.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "panels/ModelTreeWindow.h"
#include "panels/ThumbnailRenderer.h"
#include "panels/TreeHoverTip.h"
#include "platform/ToolLog.h"
#include "tests/app/QtTestSupport.h"

namespace {

namespace fs = std::filesystem;

const char16_t kFence[] = u"./model/village/fence/fence.mdf";

// Pixels that differ clearly from the preview's background, and pixels of exactly `colour`.
int ModelPixels(const QImage& picture) {
  const QColor background = QColor::fromRgbF(0.75f, 0.70f, 0.70f);
  int count = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
              std::abs(c.blue() - background.blue()) > 24) {
        ++count;
      }
    }
  }
  return count;
}

class ThumbnailTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    world_ = fs::temp_directory_path() / ("mg_thumbnail_world_" + std::to_string(getpid()));
    ASSERT_TRUE(MakeSmallDemoWorld(world_));
  }
  static void TearDownTestSuite() { fs::remove_all(world_); }

  void SetUp() override {
    TestApplication();
    cacheHome_ = fs::temp_directory_path() / ("mg_thumbnail_cache_" + std::to_string(getpid()));
    fs::remove_all(cacheHome_);
    // Never the real user's cache.
    setenv("XDG_CACHE_HOME", cacheHome_.c_str(), 1);
    previous_ = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(world_.string()));
  }
  void TearDown() override {
    QDir::setCurrent(previous_);
    fs::remove_all(cacheHome_);
    unsetenv("XDG_CACHE_HOME");
  }

  std::unique_ptr<ThumbnailRenderer> NewRenderer() {
    return std::make_unique<ThumbnailRenderer>(UserCacheDirectory() / "merrowgate" / "thumbnails",
                                               MG_BUILD_DIR "/shader");
  }

  static inline fs::path world_;
  fs::path cacheHome_;
  QString previous_;
};

TEST_F(ThumbnailTest, PicturesAreCachedUntilTheirFilesChange) {
  auto renderer = NewRenderer();
  EXPECT_EQ(renderer->Cache().Folder(), cacheHome_ / "merrowgate" / "thumbnails");
  const std::string key = renderer->KeyOf(kFence);
  const QImage first = renderer->Picture(kFence);
  ASSERT_EQ(first.size(), QSize(160, 160));
  EXPECT_GT(ModelPixels(first), 500);
  EXPECT_EQ(renderer->Drawn(), 1);
  EXPECT_TRUE(fs::exists(renderer->Cache().PictureFile(key)));

  // The second time, and in a renderer of its own (the next session), it comes from the cache.
  const QImage again = renderer->Picture(kFence);
  EXPECT_EQ(renderer->Drawn(), 1);
  EXPECT_EQ(again.convertToFormat(QImage::Format_RGB32), first.convertToFormat(QImage::Format_RGB32));
  auto next = NewRenderer();
  EXPECT_FALSE(next->Picture(kFence).isNull());
  EXPECT_EQ(next->Drawn(), 0);

  // A changed model file changes the key; the picture is drawn again.
  { std::ofstream(world_ / "model/village/fence/fence.mdl", std::ios::app) << "\n"; }
  EXPECT_NE(renderer->KeyOf(kFence), key);
  renderer->Picture(kFence);
  EXPECT_EQ(renderer->Drawn(), 2);
  renderer->Picture(kFence);
  EXPECT_EQ(renderer->Drawn(), 2);
  // So does a changed texture, which is not part of the key but of the entry.
  { std::ofstream(world_ / "model/village/fence/wood.png", std::ios::app) << "x"; }
  renderer->Picture(kFence);
  EXPECT_EQ(renderer->Drawn(), 3);
}

TEST_F(ThumbnailTest, UnreadableModelsGiveACannotReadPicture) {
  const fs::path bad = world_ / "model/bad";
  fs::create_directories(bad);
  std::ofstream(bad / "garbage.mdl", std::ios::binary) << "\x01\x02 not a model\n";
  std::ofstream(bad / "garbage.mdf") << "PATH: ./model/bad/garbage.mdl\n";
  std::ofstream(bad / "missing.mdf") << "PATH: ./model/bad/missing.dae\n";
  auto renderer = NewRenderer();
  const QImage reference = CannotReadPicture("");
  for (const char16_t* definition :
       {u"./model/bad/garbage.mdf", u"./model/bad/missing.mdf", u"./model/bad/none.mdf"}) {
    const QImage picture = renderer->Picture(definition);
    ASSERT_EQ(picture.size(), QSize(160, 160));
    int heading = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 160; ++x) {
        if ((picture.pixel(x, y) & 0xFFFFFF) == (reference.pixel(x, y) & 0xFFFFFF)) ++heading;
      }
    }
    EXPECT_EQ(heading, 160 * 40);  // "cannot read" at the top, as in the reference
    EXPECT_GT(ModelPixels(picture), 30);  // and the words and reason drawn
  }
  fs::remove_all(bad);
}

TEST_F(ThumbnailTest, HoverShowsThePictureAfterHalfASecond) {
  QWidget main;
  main.resize(600, 400);
  auto* tree = new CModelTreeWindow;
  tree->Create(&main, 20, 20, 260, 275, nullptr);
  tree->SetThumbnails(new ThumbnailRenderer(UserCacheDirectory() / "merrowgate" / "thumbnails",
                                            MG_BUILD_DIR "/shader", tree));
  main.show();
  QTreeWidget* view = tree->treeControl->window;
  // Open village/fence and find fence.mdf.
  QTreeWidgetItem* item = view->topLevelItem(0);
  for (const char* name : {"village", "fence", "fence.mdf"}) {
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; item && i < item->childCount(); ++i) {
      if (item->child(i)->text(0) == name) next = item->child(i);
    }
    item = next;
    ASSERT_NE(item, nullptr) << name;
    tree->ClickItem(item);
    view->expandItem(item);
  }
  QCoreApplication::processEvents();
  auto hover = [&](QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
  };
  QLabel* tip = tree->HoverTip()->Tip();
  for (int round = 0; round < 2; ++round) {
    QElapsedTimer timer;
    timer.start();
    hover(view->visualItemRect(item).center());
    EXPECT_EQ(tree->HoverTip()->Hovered(), kFence);
    ASSERT_TRUE(WaitFor([&] { return tip->isVisible(); }, 20000)) << round;
    EXPECT_GE(timer.elapsed(), TreeHoverTip::kDelayMs);
    if (round == 1) {
      EXPECT_LT(timer.elapsed(), 2000);  // from the cache
    }
    EXPECT_EQ(tip->pixmap().size(), QSize(160, 160));
    // Off the item (a folder row), the tip goes.
    hover(view->visualItemRect(view->topLevelItem(0)).center());
    EXPECT_FALSE(tip->isVisible());
  }
}

}  // namespace
