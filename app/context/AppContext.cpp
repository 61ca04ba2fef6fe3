// The application context and its accessor; see AppContext.h.
#include "app/context/AppContext.h"

#include <atomic>

namespace {
// Holds the one process-wide context pointer and copies window metrics into and out of the record.
// The release store in PublishAppContext pairs with the acquire load in App(), so a thread that
// sees the pointer also sees everything written to the record before publishing.
std::atomic<AppContext*> gContext{nullptr};
}

AppContext* App() { return gContext.load(std::memory_order_acquire); }

void PublishAppContext(AppContext* context) {
  gContext.store(context, std::memory_order_release);
}

// Leaves the column widths, the rectangles and every pane pointer but fieldView untouched;
// BuildWindows sets those later.
void FillAppContext(AppContext* context, const ScreenInfo& screen) {
  const WindowMetrics m = ComputeWindowMetrics(screen);
  context->dpiScale = m.dpiScale;
  context->screenWidth = m.screenWidth;
  context->screenHeight = m.screenHeight;
  context->frameWidth = m.frameWidth;
  context->frameHeight = m.frameHeight;
  context->taskbarHeight = m.taskbarHeight;
  context->windowWidth = m.windowWidth;
  context->windowHeight = m.windowHeight;
  context->windowX = m.windowX;
  context->windowY = m.windowY;
  context->titleBarHeight = m.titleBarHeight;
  context->backgroundColor = kBackgroundColor;
  context->titleColor = kTitleColor;
  context->drag = TitleDrag{};
  context->maximized = false;
  context->fieldView = nullptr;
  context->fontFamily = u"メイリオ";
}

// Copies field by field, so a metric added to WindowMetrics needs a line here and in
// FillAppContext, or it keeps its default.
WindowMetrics MetricsOf(const AppContext& c) {
  WindowMetrics m;
  m.screenWidth = c.screenWidth;
  m.screenHeight = c.screenHeight;
  m.frameWidth = c.frameWidth;
  m.frameHeight = c.frameHeight;
  m.taskbarHeight = c.taskbarHeight;
  m.windowWidth = c.windowWidth;
  m.windowHeight = c.windowHeight;
  m.windowX = c.windowX;
  m.windowY = c.windowY;
  m.titleBarHeight = c.titleBarHeight;
  m.dpiScale = c.dpiScale;
  return m;
}
