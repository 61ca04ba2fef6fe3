// The start-up builder: creates the main window and every pane and control in a fixed order
// (later steps read what earlier ones stored), starts the worker threads and the timers, loads
// the two models that exist from the start and shows the main window.
#pragma once

#include <string>

struct AppContext;

struct BuildOptions {
  std::string shaderDirectory = "shader";  // where the preview's device reads its programs
};

// Runs once on the UI thread with the filled and published context; returns true.
bool BuildWindows(AppContext* context, const BuildOptions& options = {});
