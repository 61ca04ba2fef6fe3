// The entry of the tool; see AppEntry.h.
#include "app/AppEntry.h"

#include <QApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "app/MainWindow.h"
#include "app/WindowBuilder.h"
#include "app/context/AppContext.h"
#include "panels/ModelTreeWindow.h"
#include "platform/ToolLog.h"
#include "platform/qt/KeyboardFilter.h"
#include "platform/qt/QtGlue.h"

namespace {

constexpr int kExitStatus = 1;
int gSignalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  const char byte = 1;
  // Only async-signal-safe work here: the UI thread reads the byte and runs the close sequence.
  [[maybe_unused]] const ssize_t written = write(gSignalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the tool through the close sequence, as the close button does.
void InstallTerminationHandlers(QObject* owner) {
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [notifier] {
    char byte = 0;
    [[maybe_unused]] const ssize_t got = read(gSignalPipe[0], &byte, 1);
    notifier->setEnabled(false);
    if (AppContext* app = App(); app && app->shell) app->shell->Close();
  });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

ScreenInfo QueryScreen() {
  ScreenInfo info;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return info;
  const QRect g = screen->geometry();
  const QRect work = screen->availableGeometry();
  info.width = g.width();
  info.height = g.height();
  // The taskbar counts only when the gap between work area and screen lies at the bottom.
  const int workBottom = work.y() + work.height() - g.y();
  info.workAreaBottom = (work.y() == g.y() && workBottom < g.height()) ? workBottom : g.height();
  info.logicalDpiX = screen->logicalDotsPerInchX();
  return info;
}

AppContext* StartApplication(const BuildOptions& options) {
  // Qt takes the locale from the environment; numbers are read and written in the C form.
  std::setlocale(LC_NUMERIC, "C");
  RegisterFontSubstitutes();
  auto* context = new AppContext;
  FillAppContext(context, QueryScreen());
  PublishAppContext(context);
  new KeyboardFilter(
      [](int code, bool down) {
        if (AppContext* app = App(); app && app->fieldView) app->fieldView->FeedKey(code, down);
      },
      [] {
        if (AppContext* app = App(); app && app->fieldView) app->fieldView->ClearKeys();
      },
      QCoreApplication::instance());
  BuildWindows(context, options);
  return context;
}

void FinishApplication(AppContext* context) {
  if (!context) return;
  // Every worker thread has been joined by the close sequence; an end of the loop by another
  // way (the last window closed by the platform) stops them here.
  if (context->fieldView) {
    context->fieldView->RequestStop();
    context->fieldView->Join();
  }
  delete context->mainWindow;  // its children: every pane and control
  delete context->definitionClick;
  delete context->backBuffer;
  PublishAppContext(nullptr);
  delete context;
}

int RunApplication(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  InstallTerminationHandlers(&application);
  FileLog log(DefaultLogFile(), /*echo=*/true);
  BuildOptions options;
  options.cacheDirectory = UserCacheDirectory();
  options.log = &log;
  AppContext* context = StartApplication(options);
  QApplication::exec();
  FinishApplication(context);
  return kExitStatus;
}
