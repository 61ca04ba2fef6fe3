// What the widget tests share: one QApplication on the offscreen platform for the whole test
// binary, the leak report's exceptions for the driver and system libraries, waiting on the event
// loop and the small demo world. Include from exactly one file per test binary.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/DriverLeakSuppressions.h"
#include "platform/qt/QtGlue.h"

inline QApplication* TestApplication() {
  static int argc = 1;
  static char name[] = "merrowgate-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // A 1920 x 1080 screen at 96 DPI, the screen the layout's worked example is made for.
    const QString config = QDir::temp().filePath(
        QStringLiteral("mg-offscreen-%1.json").arg(QCoreApplication::applicationPid()));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      file.write(R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": false,
        "screens": [{"name": "main", "x": 0, "y": 0, "width": 1920, "height": 1080,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
      file.close();
    }
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    auto* a = new QApplication(argc, argv);
    RegisterFontSubstitutes();
    return a;
  }();
  return app;
}

// Shows a top-level widget and makes it the active window, so focus moves inside it.
inline bool ShowActive(QWidget* window) {
  window->show();
  window->activateWindow();
  return QTest::qWaitForWindowActive(window);
}

inline QRgb PixelOf(QWidget* widget, int x, int y) {
  return widget->grab().toImage().pixel(x, y) & 0xFFFFFF;
}

inline QRgb Rgb(int r, int g, int b) { return qRgb(r, g, b) & 0xFFFFFF; }

// Runs the event loop until the condition holds; false when the time runs out first.
template <typename Condition>
bool WaitFor(Condition condition, int milliseconds = 30000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Makes the small demo world afresh in the folder; false when the generator fails.
inline bool MakeSmallDemoWorld(const std::filesystem::path& folder) {
  std::filesystem::remove_all(folder);
  const std::string command = std::string(MG_BUILD_DIR) +
                              "/tools/make-demo-world/make-demo-world " + folder.string() +
                              " --small > /dev/null";
  return std::system(command.c_str()) == 0;
}
