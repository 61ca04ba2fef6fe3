// Generates the default demo world (or the one the options name) into a temporary folder and
// prints the wall time, the files and bytes written, and their ratios to the one-minute and the
// 200 MB limits. Run it pinned to two cores to match the target machine:
// taskset -c 0,1 bench_demo_world
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/make-demo-world/DemoWorld.h"

int main(int argc, char** argv) {
  demo::WorldOptions options;
  std::string error;
  if (!demo::ParseWorldOptions(argc, argv, 1, &options, &error)) {
    std::fprintf(stderr, "bench_demo_world: %s\n", error.c_str());
    return 2;
  }
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "mg-bench-demo-world";
  fs::remove_all(dir);

  auto start = std::chrono::steady_clock::now();
  if (!demo::MakeDemoWorld(dir.string(), options, &error)) {
    std::fprintf(stderr, "bench_demo_world: %s\n", error.c_str());
    return 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::uintmax_t bytes = 0;
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      bytes += entry.file_size();
      ++files;
    }
  }
  constexpr double kLimitSeconds = 60.0;
  constexpr double kLimitMegabytes = 200.0;
  const double megabytes = static_cast<double>(bytes) / 1e6;
  std::printf(
      "demo world (detail %d%s): %.2f s, %zu files, %.1f MB; ratio to the %.0f s limit %.3f, "
      "to the %.0f MB limit %.3f\n",
      options.detail, options.small ? ", small" : "", seconds, files, megabytes, kLimitSeconds,
      seconds / kLimitSeconds, kLimitMegabytes, megabytes / kLimitMegabytes);
  fs::remove_all(dir);
  return 0;
}
