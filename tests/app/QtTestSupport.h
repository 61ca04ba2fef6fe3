// What the widget tests share: one QApplication on the offscreen platform for the whole test
// binary, and the leak report's exceptions for system libraries that keep allocations for the
// process's lifetime (fontconfig's cache, D-Bus, the CPU Vulkan driver with LLVM, the loader and
// the validation layer; the drivers are kept loaded so the report can name them). Include from
// exactly one file per test binary.
#pragma once

#include <dlfcn.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>

#include "platform/qt/QtGlue.h"

namespace test_support {
struct KeepDriversLoaded {
  KeepDriversLoaded() {
    for (const char* library : {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"}) {
      dlopen(library, RTLD_NOW | RTLD_NODELETE);
    }
  }
};
inline KeepDriversLoaded keepDriversLoaded;
}  // namespace test_support

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libvulkan_lvp.so\n"
         "leak:libLLVM\n"
         "leak:libVkLayer_khronos_validation.so\n"
         "leak:libvulkan.so\n"
         "leak:libdbus-1.so\n"
         "leak:libfontconfig.so\n";
}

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
