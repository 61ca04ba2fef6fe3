// The entry of the tool: Qt start-up, the screen metrics into the AppContext, the start-up
// builder, the message loop and the orderly end. The working directory is the data folder.
#pragma once

// Runs the tool and returns its exit status, 1 however the loop ended.
int RunApplication(int argc, char** argv);

#include "app/WindowBuilder.h"
#include "app/layout/Layout.h"

struct AppContext;

// The primary screen's size, work-area bottom (the screen height unless the gap lies at the
// bottom) and horizontal logical DPI.
ScreenInfo QueryScreen();

// The steps before the message loop: locale, font substitute, the context filled from the screen
// and published, the keyboard feed, the builder. Needs a QApplication.
AppContext* StartApplication(const BuildOptions& options);

// The steps after the loop: threads stopped, windows and the context released.
void FinishApplication(AppContext* context);
