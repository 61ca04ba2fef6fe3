// AppContext: the one application context record. Screen and window metrics, dpiScale, the
// title bar height, the colours, the font family, every pane, control and the field view, and
// the rectangles of all panes. Created zero-filled at start-up, filled from the screen metrics,
// published through App() before the first window exists and never freed.
//
// Pointers to panes and controls are set once by the start-up builder on the user-interface
// thread, before any worker thread that reads them is started, and never change afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "app/context/PaneInterfaces.h"
#include "app/layout/Layout.h"

class QImage;
class QWidget;
class CModelTreeWindow;
class CModelViewerWindow;
class CEditWindow;
class CButtonClose;
class CButtonMinimize;
class CButtonMaximize;
class CButtonWriteFile;
class CButtonCopy;
class CButtonDelete;
class CCheckBox;
class DefinitionClickSink;

struct AppContext {
  QWidget* mainWindow = nullptr;
  AppShell* shell = nullptr;  // the main window's actions (close sequence, minimise, maximise)
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  int32_t taskbarHeight = 0;
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;
  int32_t leftColumnWidth = 0;
  int32_t rightColumnWidth = 0;
  int32_t windowX = 0;
  int32_t windowY = 0;
  int32_t titleBarHeight = 0;
  Argb backgroundColor;
  Argb titleColor;
  TitleDrag drag;  // mouseDown, draggingTitleBar and dragAnchor of the main window
  bool maximized = false;
  float dpiScale = 1.0f;
  QImage* backBuffer = nullptr;  // the main window's screen-sized off-screen image
  int32_t backBufferWidth = 0;
  int32_t backBufferHeight = 0;
  FieldViewInterface* fieldView = nullptr;
  CModelTreeWindow* modelTreePane = nullptr;
  DefinitionClickSink* definitionClick = nullptr;  // a tree click: the preview's load, the reset
  CModelViewerWindow* modelViewerPane = nullptr;
  InfoPaneInterface* infoPane = nullptr;
  PlacementListInterface* placementListPane = nullptr;
  CEditWindow* randomScaleEdit[3] = {};
  CEditWindow* randomRotationEdit[3] = {};
  CButtonClose* closeButton = nullptr;
  CButtonMinimize* minimizeButton = nullptr;
  CButtonMaximize* maximizeButton = nullptr;
  CButtonWriteFile* writeFileButton = nullptr;
  CButtonCopy* copyButton = nullptr;
  CButtonDelete* deleteButton = nullptr;
  CCheckBox* gridCheckBox = nullptr;
  CCheckBox* skeletonViewCheckBox = nullptr;
  CCheckBox* colliderCheckBox = nullptr;
  LayoutRect modelTreeRect;
  LayoutRect modelViewerRect;
  LayoutRect infoRect;
  LayoutRect placementListRect;
  LayoutPoint randomScaleEditPos[3];
  LayoutPoint randomRotationEditPos[3];
  LayoutRect writeFileButtonRect;
  LayoutRect gridCheckBoxRect;
  LayoutRect skeletonViewCheckBoxRect;
  LayoutRect colliderCheckBoxRect;
  LayoutRect copyButtonRect;
  LayoutRect deleteButtonRect;
  std::u16string fontFamily;  // "メイリオ"
};

// The one context. Null until PublishAppContext.
AppContext* App();
// Publishes `context` for App(); called once before the first window is created (tests may
// publish their own).
void PublishAppContext(AppContext* context);

// Fills the metrics, colours and flags of `context` from a screen description.
void FillAppContext(AppContext* context, const ScreenInfo& screen);

// The window metrics currently in `context`.
WindowMetrics MetricsOf(const AppContext& context);
