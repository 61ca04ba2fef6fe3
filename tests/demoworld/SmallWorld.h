// The small demo world the tests load: generated once per test process into a temporary folder
// that is removed when the process's tests end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/make-demo-world/DemoWorld.h"

namespace demoworld_test {

inline std::string FreshDir(const std::string& tag) {
  std::filesystem::path p = std::filesystem::temp_directory_path() /
                            ("demoworld-" + tag + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(p);
  return p.string();
}

// Removes the folders it was given when the process ends.
struct Cleanup {
  ~Cleanup() {
    for (const auto& d : dirs) std::filesystem::remove_all(d);
  }
  std::vector<std::string> dirs;
};

inline Cleanup* Environment() {
  static Cleanup cleanup;
  return &cleanup;
}

// Generates a world with `options` into a fresh folder removed at the end of the process.
inline std::string Generate(const std::string& tag, const demo::WorldOptions& options) {
  std::string dir = FreshDir(tag);
  Environment()->dirs.push_back(dir);
  std::string error;
  EXPECT_TRUE(demo::MakeDemoWorld(dir, options, &error)) << error;
  return dir;
}

// The small world, generated on first use. MG_DEMO_WORLD names an existing world to check
// instead (for example the default world: MG_DEMO_WORLD=build/demo-world).
inline const std::string& SmallWorld() {
  static const std::string dir = [] {
    if (const char* given = std::getenv("MG_DEMO_WORLD")) return std::string(given);
    demo::WorldOptions options;
    options.small = true;
    return Generate("small", options);
  }();
  return dir;
}

}  // namespace demoworld_test
