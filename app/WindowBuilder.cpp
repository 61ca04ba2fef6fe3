// The start-up builder; see WindowBuilder.h.
#include "app/WindowBuilder.h"

#include <QImage>

#include "app/FieldViewPane.h"
#include "app/MainWindow.h"
#include "app/RecoveryPrompt.h"
#include "controls/Controls.h"
#include "fieldview/core/RandomGenerator.h"
#include "fieldview/recovery/RecoveryFile.h"
#include "panels/InfoWindow.h"
#include "panels/ModelListWindow.h"
#include "panels/ModelTreeWindow.h"
#include "panels/ModelViewerWindow.h"
#include "panels/PreviewOnDefinitionClick.h"
#include "panels/ThumbnailRenderer.h"
#include "platform/Paths.h"
#include "platform/TextEncoding.h"
#include "platform/ToolLog.h"
#include "platform/qt/MissingTexture.h"
#include "platform/qt/QtGlue.h"

namespace {
constexpr Argb kWriteFileFill{255, 250, 180, 80};
constexpr Argb kWriteFileText{255, 100, 80, 80};
constexpr Argb kListButtonFill{255, 120, 100, 100};
constexpr Argb kListButtonText{255, 200, 180, 180};

// Gives a text button its colours and label, then creates it at the rectangle.
void CreateTextButton(CCustomButton* button, QWidget* parent, const LayoutRect& r, Argb fill,
                      Argb text, std::u16string_view label, float dpiScale) {
  button->fillColor = fill;
  button->textColor = text;
  button->SetLabel(label);
  button->Create(parent, r.x, r.y, r.width, r.height, dpiScale);
}
}  // namespace

bool BuildWindows(AppContext* a, const BuildOptions& options) {
  const int32_t w = a->windowWidth;
  const int32_t h = a->windowHeight;
  const int32_t t = a->titleBarHeight;
  const MainLayout l = ComputeLayout(w, h, h, t);

  // 1. The main window.
  auto* main = new CMainWindow(a);
  a->mainWindow = main;
  a->shell = main;
  // 2. Column widths; 3. the font family.
  a->leftColumnWidth = kLeftColumnWidth;
  a->rightColumnWidth = kRightColumnWidth;
  a->fontFamily = kToolFontFamily;

  // The panes that others act on exist as objects first; their windows are created in the
  // order below. A definition click loads the preview and resets the six fields; the preview
  // offers what it takes over to the field view.
  auto* viewer = new CModelViewerWindow;
  a->modelViewerPane = viewer;
  for (int i = 0; i < 3; ++i) {
    a->randomScaleEdit[i] = new CEditWindow;
    a->randomRotationEdit[i] = new CEditWindow;
  }
  FieldViewInterface* field = CreateFieldView(a, options.shaderDirectory);
  a->fieldView = field;
  auto* definitionClick = new PreviewOnDefinitionClick(
      viewer, {a->randomScaleEdit[0], a->randomScaleEdit[1], a->randomScaleEdit[2],
               a->randomRotationEdit[0], a->randomRotationEdit[1], a->randomRotationEdit[2]});
  a->definitionClick = definitionClick;

  // 4. The model tree, which lists ./model at once.
  a->modelTreeRect = l.modelTree;
  auto* tree = new CModelTreeWindow;
  a->modelTreePane = tree;
  tree->Create(main, l.modelTree.x, l.modelTree.y, l.modelTree.width, l.modelTree.height,
               definitionClick);
  const std::filesystem::path thumbnails =
      options.cacheDirectory.empty() ? std::filesystem::path()
                                     : options.cacheDirectory / "merrowgate" / "thumbnails";
  tree->SetThumbnails(new ThumbnailRenderer(thumbnails, options.shaderDirectory, tree));
  tree->repaint();

  // 5. The preview with its device, camera and render thread.
  a->modelViewerRect = l.modelViewer;
  viewer->SetLog(options.log);
  viewer->Create(
      main, l.modelViewer.x, l.modelViewer.y, l.modelViewer.width, l.modelViewer.height,
      [field](std::u16string_view path) { field->OfferCursorModel(path); },
      options.shaderDirectory);
  viewer->SetTextureFailureHandler([log = options.log](const std::u16string& message) {
    if (log) log->Write(Utf16ToUtf8(message));
    ShowMissingTextureMessage(message);
  });

  // 6. The three check boxes; the grid starts checked.
  CCheckBox** boxes[3] = {&a->gridCheckBox, &a->skeletonViewCheckBox, &a->colliderCheckBox};
  const LayoutRect boxRects[3] = {l.gridCheckBox, l.skeletonViewCheckBox, l.colliderCheckBox};
  LayoutRect* storedRects[3] = {&a->gridCheckBoxRect, &a->skeletonViewCheckBoxRect,
                                &a->colliderCheckBoxRect};
  for (int i = 0; i < 3; ++i) {
    auto* box = new CCheckBox;
    *boxes[i] = box;
    *storedRects[i] = boxRects[i];
    box->Create(main, boxRects[i].x, boxRects[i].y, boxRects[i].width, boxRects[i].height,
                a->dpiScale);
    box->LoadImages(u"./pict/CheckBoxUnChecked.png", u"./pict/CheckBoxChecked.png");
  }
  a->gridCheckBox->SetChecked(true);

  // 7. The info pane.
  a->infoRect = l.info;
  auto* info = new CInfoWindow;
  a->infoPane = info;
  info->Create(main, l.info.x, l.info.y, l.info.width, l.info.height,
               {field->Placement(), a->titleBarHeight, a->dpiScale});

  // 8. The six numeric fields (constructed above), created scale X, Y, Z, rotation X, Y, Z.
  for (int i = 0; i < 3; ++i) {
    a->randomScaleEditPos[i] = l.randomScaleEdit[i];
    a->randomScaleEdit[i]->Create(main, l.randomScaleEdit[i].x, l.randomScaleEdit[i].y,
                                  a->dpiScale);
  }
  for (int i = 0; i < 3; ++i) {
    a->randomRotationEditPos[i] = l.randomRotationEdit[i];
    a->randomRotationEdit[i]->Create(main, l.randomRotationEdit[i].x, l.randomRotationEdit[i].y,
                                     a->dpiScale);
  }

  // 9. The write-file button.
  a->writeFileButtonRect = l.writeFileButton;
  auto* writeFile = new CButtonWriteFile(field);
  a->writeFileButton = writeFile;
  CreateTextButton(writeFile, main, l.writeFileButton, kWriteFileFill, kWriteFileText,
                   u"配置リストをファイルに書き出し", a->dpiScale);

  // 10. The field view: its generator seeded with 1234, its window at the creation rectangle,
  // its camera's aspect ratio from the screen until the first layout pass.
  field->SeedRandom(kRandomStartSeed);
  const LayoutRect fieldRect = InitialFieldViewRect(MetricsOf(*a));
  field->Create(main, fieldRect.x, fieldRect.y, fieldRect.width, fieldRect.height);
  field->SetAspectRatio(static_cast<float>(a->screenWidth - 600) /
                        static_cast<float>(a->screenHeight));

  // 11. The placement list; 12. its toggle and delete buttons.
  a->placementListRect = l.placementList;
  auto* list = new CModelListWindow;
  a->placementListPane = list;
  CModelListWindow::Links listLinks;
  listLinks.session = field->Placement();
  listLinks.repaintMainWindow = [main] { main->repaint(); };
  listLinks.dpiScale = a->dpiScale;
  list->Create(main, l.placementList.x, l.placementList.y, l.placementList.width,
               l.placementList.height, std::move(listLinks));
  a->copyButtonRect = l.copyButton;
  auto* copy = new CButtonCopy(field);
  a->copyButton = copy;
  CreateTextButton(copy, main, l.copyButton, kListButtonFill, kListButtonText,
                   kPlaceOriginalLabel, a->dpiScale);
  a->deleteButtonRect = l.deleteButton;
  auto* remove = new CButtonDelete(field, list);
  a->deleteButton = remove;
  CreateTextButton(remove, main, l.deleteButton, kListButtonFill, kListButtonText,
                   u"  リストから削除    ", a->dpiScale);

  // 13. The main window's screen-sized back buffer.
  a->backBufferWidth = a->screenWidth;
  a->backBufferHeight = a->screenHeight;
  a->backBuffer = new QImage(MakeOffscreenImage(a->screenWidth, a->screenHeight, a->dpiScale));

  // 14. The title buttons: close, maximise/restore, minimise, right to left.
  struct TitleButton {
    CCustomButton* button;
    LayoutRect rect;
    const char16_t* normal;
    const char16_t* pressed;
  };
  auto* close = new CButtonClose(main);
  auto* maximize = new CButtonMaximize(main);
  auto* minimize = new CButtonMinimize(main);
  a->closeButton = close;
  a->maximizeButton = maximize;
  a->minimizeButton = minimize;
  const TitleButton titleButtons[3] = {
      {close, l.closeButton, u"./pict/ButtonClose.png", u"./pict/ButtonCloseDown.png"},
      {maximize, l.maximizeButton, u"./pict/ButtonSize.png", u"./pict/ButtonSizeDown.png"},
      {minimize, l.minimizeButton, u"./pict/ButtonMin.png", u"./pict/ButtonMinDown.png"},
  };
  for (const TitleButton& b : titleButtons) {
    b.button->Create(main, b.rect.x, b.rect.y, b.rect.width, b.rect.height, a->dpiScale);
    b.button->LoadImages(b.normal, b.pressed);
  }

  // Placements a crash or a kill left unexported come back before the field view starts.
  OfferRecoveryAtStart(NativePath(kRecoveryFilePath), field, main);

  // 15, 16. The walking character and the low-detail field; 17. the field view starts.
  field->LoadStartModels();
  field->Start();

  // 18. Showing the window runs the first (restored) layout pass; 19. the title timer.
  main->show();
  // Showing a window activates it, so the keyboard reaches the tool from the start (also where
  // no window manager does it).
  main->activateWindow();
  main->StartTitleTimer();
  // 20.
  main->repaint();
  return true;
}
