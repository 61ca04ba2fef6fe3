// The start-up builder: creates the main window and every pane and control in a fixed order
// (later steps read what earlier ones stored), starts the worker threads and the timers, loads
// the two models that exist from the start and shows the main window.
#pragma once

#include <filesystem>
#include <string>

struct AppContext;
class LogSink;

struct BuildOptions {
  std::string shaderDirectory = "shader";  // where the preview's device reads its programs
  // The user's cache folder; the tree's thumbnails are kept in merrowgate/thumbnails inside it
  // (none: thumbnails are drawn every time).
  std::filesystem::path cacheDirectory;
  // Where the preview's reasons and warnings and the missing textures are written (none: they
  // are only shown). Must outlive the windows.
  LogSink* log = nullptr;
};

// Runs once on the UI thread with the filled and published context; returns true.
bool BuildWindows(AppContext* context, const BuildOptions& options = {});
