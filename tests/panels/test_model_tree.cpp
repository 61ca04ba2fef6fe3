// The model tree on a small folder written at test time: listing rules, lazy scanning, clicks,
// look and the owner-drawn scroll bars.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <utility>

#include "panels/ModelTreeFilter.h"
#include "panels/ModelTreeWindow.h"
#include "panels/TreeView.h"
#include "tests/app/QtTestSupport.h"

namespace {

namespace fs = std::filesystem;

class RecordingSink : public DefinitionClickSink {
 public:
  void OnDefinitionClicked(std::u16string_view path) override { paths.emplace_back(path); }
  std::vector<std::u16string> paths;
};

const QColor kFolderIconColour(0, 200, 0);
const QColor kMdfIconColour(0, 0, 200);

// Pixels of row `row` of `image` in exactly `colour`.
int PixelsInRow(const QImage& image, const QRect& row, const QColor& colour) {
  int count = 0;
  for (int y = std::max(row.top(), 0); y <= std::min(row.bottom(), image.height() - 1); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF)) ++count;
    }
  }
  return count;
}

class ModelTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    previous_ = QDir::currentPath();
    root_ = fs::temp_directory_path() / ("mg_model_tree_" + std::to_string(getpid()));
    fs::remove_all(root_);
    for (const char* f : {"model/a.mdf", "model/B.MDF", "model/.hidden.mdf", "model/note.txt",
                          "model/folder.mdf/inner.mdf", "model/.secret/s.mdf",
                          "model/rocks/rock.mdf", "model/rocks/deep/deeper/d.mdf",
                          "model/rocks/deep/deeper/deepest/e.mdf",
                          "model/rocks/deep/deeper/deepest/last/f.mdf",
                          "model/many/大きな岩.mdf", "model/rocks/deep/小岩.MDF.mdf"}) {
      fs::create_directories((root_ / f).parent_path());
      std::ofstream(root_ / f) << "PATH: ./model/none.mdl\n";
    }
    fs::create_directories(root_ / "model/empty");
    for (int i = 0; i < 40; ++i) {
      fs::create_directories(root_ / "model/many");
      std::ofstream(root_ / ("model/many/item_with_a_rather_long_name_" + std::to_string(100 + i) +
                             ".mdf"));
    }
    // Plain one-colour icons, so that a drawn icon is found by its colour.
    fs::create_directories(root_ / "pict");
    for (const auto& [name, colour] : {std::pair{"pict/IconDir.png", kFolderIconColour},
                                       std::pair{"pict/IconMdf.png", kMdfIconColour}}) {
      QImage icon(32, 32, QImage::Format_RGB32);
      icon.fill(colour);
      icon.save(QString::fromStdString((root_ / name).string()));
    }
    QDir::setCurrent(QString::fromStdString(root_.string()));
    parentWindow_ = std::make_unique<QWidget>();
    parentWindow_->resize(600, 400);
    tree_ = new CModelTreeWindow;
    tree_->Create(parentWindow_.get(), 20, 20, 260, 275, &sink_);
    parentWindow_->show();
  }
  void TearDown() override {
    parentWindow_.reset();
    QDir::setCurrent(previous_);
    fs::remove_all(root_);
  }
  QTreeWidget* Tree() { return tree_->treeControl->window; }
  // The filter's definition rows, top to bottom, as paths; every row on the way is in view.
  std::vector<std::u16string> FilterRows() {
    std::vector<std::u16string> rows;
    TreeView* results = tree_->Filter()->Results();
    for (QTreeWidgetItem* item = results->topLevelItem(0); item; item = results->itemBelow(item)) {
      if (!ModelTreeFilter::PathOf(item).empty()) rows.push_back(ModelTreeFilter::PathOf(item));
    }
    return rows;
  }
  static int CountItems(QTreeWidgetItem* item) {
    int count = 1;
    for (int i = 0; i < item->childCount(); ++i) count += CountItems(item->child(i));
    return count;
  }
  QTreeWidgetItem* Model() { return Tree()->topLevelItem(0); }
  static QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& name) {
    for (int i = 0; i < parent->childCount(); ++i) {
      if (parent->child(i)->text(0) == name) return parent->child(i);
    }
    return nullptr;
  }
  static QStringList Names(QTreeWidgetItem* parent) {
    QStringList names;
    for (int i = 0; i < parent->childCount(); ++i) names << parent->child(i)->text(0);
    return names;
  }

  QString previous_;
  fs::path root_;
  std::unique_ptr<QWidget> parentWindow_;
  CModelTreeWindow* tree_ = nullptr;
  RecordingSink sink_;
};

TEST_F(ModelTreeTest, StartListsTheFirstLevelOnly) {
  ASSERT_EQ(Tree()->topLevelItemCount(), 1);
  EXPECT_EQ(Model()->text(0), "model");
  EXPECT_EQ(Names(Model()),
            (QStringList{".hidden.mdf", "a.mdf", "empty", "folder.mdf", "many", "rocks"}));
  QTreeWidgetItem* folderMdf = Child(Model(), "folder.mdf");
  QTreeWidgetItem* empty = Child(Model(), "empty");
  QTreeWidgetItem* rocks = Child(Model(), "rocks");
  ASSERT_TRUE(folderMdf && empty && rocks);
  EXPECT_EQ(CModelTreeWindow::NodeOf(folderMdf)->kind, 1);  // a folder, whatever its name
  EXPECT_EQ(CModelTreeWindow::NodeOf(Child(Model(), "a.mdf"))->kind, 2);
  EXPECT_EQ(rocks->childCount(), 0);
  // "model" is open from the start on its first level; as an expanded item, a click on it lists
  // nothing deeper.
  EXPECT_TRUE(Model()->isExpanded());
  EXPECT_TRUE(Tree()->visualItemRect(rocks).isValid());
  tree_->ClickItem(Model());
  EXPECT_EQ(rocks->childCount(), 0);
  // Folders show their expand button before their contents are known, even when empty.
  EXPECT_EQ(empty->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  EXPECT_EQ(CModelTreeWindow::NodeOf(Child(Model(), "a.mdf"))->path.View(), u"./model/a.mdf");
}

TEST_F(ModelTreeTest, ClickListsThreeLevelsAndNothingTwice) {
  QTreeWidgetItem* rocks = Child(Model(), "rocks");
  tree_->ClickItem(rocks);
  EXPECT_EQ(Names(rocks), (QStringList{"deep", "rock.mdf"}));
  QTreeWidgetItem* deeper = Child(Child(rocks, "deep"), "deeper");
  ASSERT_NE(deeper, nullptr);
  EXPECT_EQ(Names(deeper), (QStringList{"d.mdf", "deepest"}));
  // Depth 3 below the clicked folder: "deepest" is listed, the folder under it is not yet.
  QTreeWidgetItem* deepest = Child(deeper, "deepest");
  EXPECT_EQ(Names(deepest), (QStringList{"e.mdf", "last"}));
  EXPECT_EQ(Child(deepest, "last")->childCount(), 0);
  EXPECT_TRUE(sink_.paths.empty());  // a folder click loads nothing

  // Files written after a folder was listed do not appear; nothing is listed twice.
  std::ofstream(root_ / "model/rocks/late.mdf");
  tree_->ClickItem(rocks);
  tree_->ClickItem(Child(rocks, "deep"));
  EXPECT_EQ(Names(rocks), (QStringList{"deep", "rock.mdf"}));
  EXPECT_EQ(Names(deeper), (QStringList{"d.mdf", "deepest"}));
  EXPECT_EQ(Names(deepest), (QStringList{"e.mdf", "last"}));
  // A click on a listed folder reaches three levels below it.
  EXPECT_EQ(Names(Child(deepest, "last")), (QStringList{"f.mdf"}));

  // Expanding by the button lists the folder as a click would.
  QTreeWidgetItem* folderMdf = Child(Model(), "folder.mdf");
  Tree()->expandItem(folderMdf);
  EXPECT_EQ(Names(folderMdf), (QStringList{"inner.mdf"}));
}

TEST_F(ModelTreeTest, DefinitionClickHandsItsPathOver) {
  tree_->ClickItem(Child(Model(), "a.mdf"));
  ASSERT_EQ(sink_.paths.size(), 1u);
  EXPECT_EQ(sink_.paths[0], u"./model/a.mdf");
  EXPECT_EQ(Tree()->currentItem(), Child(Model(), "a.mdf"));
  // The same through a real mouse click on the item.
  QTreeWidgetItem* hidden = Child(Model(), ".hidden.mdf");
  Tree()->expandItem(Model());
  const QRect r = Tree()->visualItemRect(hidden);
  QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, r.center());
  ASSERT_EQ(sink_.paths.size(), 2u);
  EXPECT_EQ(sink_.paths[1], u"./model/.hidden.mdf");
}

TEST_F(ModelTreeTest, LookAndScrollBars) {
  Tree()->expandItem(Model());
  QTreeWidgetItem* many = Child(Model(), "many");
  tree_->ClickItem(many);
  Tree()->expandItem(many);
  QCoreApplication::processEvents();
  EXPECT_EQ(Tree()->visualItemRect(Model()).height(), 24);
  Tree()->scrollToBottom();
  QCoreApplication::processEvents();
  QScrollBar* nativeV = Tree()->verticalScrollBar();
  EXPECT_FALSE(nativeV->isVisible());
  ASSERT_GT(nativeV->maximum(), 0);
  // The owner-drawn bar mirrors the native one.
  CScrollBar* bar = tree_->verticalScrollBar;
  EXPECT_FLOAT_EQ(bar->state.position, static_cast<float>(nativeV->value()));
  EXPECT_EQ(bar->parentWidget(), parentWindow_.get());
  EXPECT_EQ(bar->geometry(), QRect(20 + 260 - bar->state.thickness, 20, bar->state.thickness,
                                   275 - bar->state.thickness));
  Tree()->scrollToTop();
  QCoreApplication::processEvents();
  EXPECT_FLOAT_EQ(bar->state.position, 0.0f);
  // A click below the thumb scrolls the tree by a twentieth of the range.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 2));
  EXPECT_GT(nativeV->value(), 0);
  EXPECT_FLOAT_EQ(bar->state.position, static_cast<float>(nativeV->value()));
  // Wheel scrolling is mirrored too.
  const int before = nativeV->value();
  QWheelEvent wheel(QPointF(50, 50), Tree()->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(Tree()->viewport(), &wheel);
  EXPECT_GT(nativeV->value(), before);
  EXPECT_FLOAT_EQ(bar->state.position, static_cast<float>(nativeV->value()));

  Tree()->scrollToTop();
  Tree()->setCurrentItem(Model());
  QCoreApplication::processEvents();
  const QImage selected = Tree()->grab().toImage();
  const QRect modelRow = Tree()->visualItemRect(Model());
  EXPECT_EQ(selected.pixel(200, modelRow.center().y()) & 0xFFFFFF,
            Rgb(150, 130, 130));
  const QRect next = Tree()->visualItemRect(Child(Model(), ".hidden.mdf"));
  EXPECT_EQ(selected.pixel(200, next.center().y()) & 0xFFFFFF, Rgb(100, 80, 80));
  // Folders show their icon and definition files theirs, selected or not (no tinting).
  EXPECT_GT(PixelsInRow(selected, modelRow, kFolderIconColour), 200);
  EXPECT_GT(PixelsInRow(selected, Tree()->visualItemRect(Child(Model(), "empty")),
                        kFolderIconColour), 200);
  EXPECT_GT(PixelsInRow(selected, next, kMdfIconColour), 200);
}

TEST_F(ModelTreeTest, MissingModelFolderLeavesTheRootEmpty) {
  fs::remove_all(root_ / "model");
  CModelTreeWindow other;
  other.Create(parentWindow_.get(), 300, 20, 260, 200, nullptr);
  ASSERT_EQ(other.treeControl->window->topLevelItemCount(), 1);
  EXPECT_EQ(other.treeControl->window->topLevelItem(0)->childCount(), 0);
  // The background of the control where no item is.
  EXPECT_EQ(PixelOf(other.treeControl->window, 100, 150), Rgb(90, 70, 70));
}

TEST_F(ModelTreeTest, FilterShowsMatchingDefinitionsWithTheirFoldersOpen) {
  struct Case {
    QString text;
    std::vector<std::u16string> rows;
  };
  const std::vector<Case> cases = {
      {"rock", {u"./model/rocks/rock.mdf"}},
      {"ＲＯＣＫ", {u"./model/rocks/rock.mdf"}},  // full-width capitals, as an input method types
      {"岩", {u"./model/many/大きな岩.mdf", u"./model/rocks/deep/小岩.MDF.mdf"}},
      {"INNER", {u"./model/folder.mdf/inner.mdf"}},
      {".mdf", {u"./model/.hidden.mdf", u"./model/a.mdf", u"./model/folder.mdf/inner.mdf"}},
      {"zzz", {}},
  };
  for (const Case& c : cases) {
    tree_->Filter()->Open(c.text);
    ASSERT_TRUE(WaitFor([&] { return !tree_->Filter()->Listing(); }));
    QCoreApplication::processEvents();
    std::vector<std::u16string> rows = FilterRows();
    if (c.text == ".mdf") rows.resize(std::min<size_t>(rows.size(), 3));  // the first three
    EXPECT_EQ(rows, c.rows) << c.text.toStdString();
    EXPECT_TRUE(tree_->Filter()->Results()->isVisible());
    tree_->Filter()->Close();
  }
  // Nothing under a hidden folder, nothing with an upper-case extension.
  tree_->Filter()->Open("s.mdf");
  ASSERT_TRUE(WaitFor([&] { return !tree_->Filter()->Listing(); }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(FilterRows().empty());
}

TEST_F(ModelTreeTest, EscapeRestoresTheTreeAsItWasAndItStaysLazy) {
  ASSERT_TRUE(ShowActive(parentWindow_.get()));
  QTreeWidgetItem* rocks = Child(Model(), "rocks");
  tree_->ClickItem(rocks);
  Tree()->expandItem(rocks);
  const int items = CountItems(Model());
  // Typing while the tree has the focus opens the filter with what was typed.
  Tree()->setFocus();
  QTest::keyClicks(Tree(), "dee");
  ModelTreeFilter* filter = tree_->Filter();
  ASSERT_TRUE(filter->IsOpen());
  EXPECT_EQ(filter->Line()->text(), "dee");
  EXPECT_TRUE(filter->Line()->hasFocus());
  ASSERT_TRUE(WaitFor([&] { return !filter->Listing(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(CountItems(Model()), items);  // the filter's listing adds nothing to the tree
  QTest::keyClick(filter->Line(), Qt::Key_Escape);
  EXPECT_FALSE(filter->IsOpen());
  EXPECT_FALSE(filter->Results()->isVisible());
  EXPECT_TRUE(Tree()->isVisible());
  EXPECT_TRUE(Model()->isExpanded());
  EXPECT_TRUE(rocks->isExpanded());
  EXPECT_FALSE(Child(rocks, "deep")->isExpanded());
  EXPECT_EQ(CountItems(Model()), items);
  EXPECT_TRUE(Tree()->hasFocus());
  // Ctrl+F opens it again, empty.
  QTest::keyClick(Tree(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(filter->IsOpen());
  EXPECT_TRUE(filter->Line()->text().isEmpty());
}

TEST_F(ModelTreeTest, KeyboardMovesTheHighlightAndEnterLoadsIt) {
  ASSERT_TRUE(ShowActive(parentWindow_.get()));
  // In the tree: Down moves the highlight without loading, Enter loads what is highlighted.
  Tree()->setFocus();
  Tree()->setCurrentItem(Child(Model(), ".hidden.mdf"));
  QTest::keyClick(Tree(), Qt::Key_Down);
  EXPECT_EQ(Tree()->currentItem(), Child(Model(), "a.mdf"));
  EXPECT_TRUE(sink_.paths.empty());
  QTest::keyClick(Tree(), Qt::Key_Return);
  ASSERT_EQ(sink_.paths.size(), 1u);
  EXPECT_EQ(sink_.paths[0], u"./model/a.mdf");
  // Enter on a folder opens it (and lists it).
  Tree()->setCurrentItem(Child(Model(), "rocks"));
  QTest::keyClick(Tree(), Qt::Key_Return);
  EXPECT_TRUE(Child(Model(), "rocks")->isExpanded());
  EXPECT_EQ(Names(Child(Model(), "rocks")), (QStringList{"deep", "rock.mdf"}));
  // In the filter: the first match is highlighted, Down goes to the next, Enter loads it.
  tree_->Filter()->Open("mdf");
  ASSERT_TRUE(WaitFor([&] { return !tree_->Filter()->Listing(); }));
  QCoreApplication::processEvents();
  QLineEdit* line = tree_->Filter()->Line();
  EXPECT_EQ(ModelTreeFilter::PathOf(tree_->Filter()->Results()->currentItem()),
            u"./model/.hidden.mdf");
  QTest::keyClick(line, Qt::Key_Down);
  QTest::keyClick(line, Qt::Key_Down);
  QTest::keyClick(line, Qt::Key_Up);
  QTest::keyClick(line, Qt::Key_Return);
  ASSERT_EQ(sink_.paths.size(), 2u);
  EXPECT_EQ(sink_.paths[1], u"./model/a.mdf");
}

TEST_F(ModelTreeTest, BlankSpaceKeepsTheHighlightAndTheLastRowClearsTheBar) {
  QTreeWidgetItem* a = Child(Model(), "a.mdf");
  Tree()->setCurrentItem(a);
  QCoreApplication::processEvents();
  // Seven rows of 24 pixels: the space below them is blank.
  QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, QPoint(60, 200));
  EXPECT_EQ(Tree()->currentItem(), a);
  EXPECT_TRUE(a->isSelected());
  EXPECT_TRUE(sink_.paths.empty());

  // Connecting lines in the line colour in the indentation of a child row.
  const QImage shot = Tree()->viewport()->grab().toImage();
  const QRect row = Tree()->visualItemRect(a);
  int linePixels = 0;
  for (int y = row.top(); y <= row.bottom(); ++y) {
    for (int x = 0; x < 2 * Tree()->indentation(); ++x) {
      if ((shot.pixel(x, y) & 0xFFFFFF) == Rgb(200, 180, 180)) ++linePixels;
    }
  }
  EXPECT_GT(linePixels, 10);

  // Scrolled to the end, the last row ends above the horizontal bar.
  QTreeWidgetItem* many = Child(Model(), "many");
  tree_->ClickItem(many);
  Tree()->expandItem(many);
  Tree()->scrollToBottom();
  QCoreApplication::processEvents();
  QTreeWidgetItem* last = many->child(many->childCount() - 1);
  const QRect lastRow = Tree()->visualItemRect(last);
  const QPoint bottom = Tree()->viewport()->mapTo(tree_, QPoint(0, lastRow.bottom()));
  EXPECT_LT(bottom.y(), tree_->height - tree_->horizontalScrollBar->state.thickness);
  EXPECT_GE(lastRow.top(), 0);
}

TEST_F(ModelTreeTest, MissingIconPictureDrawsNothing) {
  fs::remove(root_ / "pict/IconMdf.png");
  CModelTreeWindow other;
  other.Create(parentWindow_.get(), 300, 20, 260, 200, nullptr);
  QTreeWidget* tree = other.treeControl->window;
  QCoreApplication::processEvents();
  const QImage shot = tree->grab().toImage();
  QTreeWidgetItem* model = tree->topLevelItem(0);
  QTreeWidgetItem* a = nullptr;
  for (int i = 0; i < model->childCount(); ++i) {
    if (model->child(i)->text(0) == "a.mdf") a = model->child(i);
  }
  ASSERT_NE(a, nullptr);
  const QRect row = tree->visualItemRect(a);
  EXPECT_EQ(PixelsInRow(shot, row, QColor(0, 0, 0)), 0);
  EXPECT_GT(PixelsInRow(shot, tree->visualItemRect(model), kFolderIconColour), 200);
}

}  // namespace
