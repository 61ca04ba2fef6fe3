// validate-world DIR [--json] [--threads N]: checks a game-data folder the way the tool and the
// game read it and lists every problem with its file and line. Exit status: 0 when nothing was
// found, 1 when problems were, 2 for bad usage.
#include <sched.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/validate-world/ProgressLine.h"
#include "tools/validate-world/Report.h"
#include "tools/validate-world/WorldCheck.h"

namespace {

constexpr int kExitClean = 0;
constexpr int kExitProblems = 1;
constexpr int kExitUsage = 2;
constexpr int kMaxThreads = 256;

void Usage(std::FILE* out) {
  std::fprintf(out,
               "usage: validate-world DIR [--json] [--threads N]\n"
               "  checks the game-data folder DIR (the folder the tool is started in)\n"
               "  --json       one JSON object per problem instead of the report\n"
               "  --threads N  read with N threads (default: the processors this process may use)\n");
}

// Prints the reason and the usage text to stderr, then returns the exit status so that main can
// end with a single return.
int BadUsage(const std::string& why) {
  std::fprintf(stderr, "validate-world: %s\n", why.c_str());
  Usage(stderr);
  return kExitUsage;
}

// Counts the processors in the affinity mask, so a process pinned to 4 of 16 gets 4. If the mask
// can't be read, one thread is used.
int UsableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return CPU_COUNT(&set);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  bool json = false;
  int threads = UsableProcessors();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return kExitClean;
    }
    if (arg == "--json") {
      json = true;
    } else if (arg == "--threads") {
      if (i + 1 >= argc) return BadUsage("--threads needs a number");
      // Advancing i consumes the number, so the next pass doesn't take it for the folder.
      const std::string_view value = argv[++i];
      auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), threads);
      // from_chars stops at the first character it can't use: "8x" yields 8 with end at the x,
      // hence the end test. "0" and "300" parse fully and fail the range test.
      if (error != std::errc() || end != value.data() + value.size() || threads < 1 || threads > kMaxThreads) {
        return BadUsage("--threads needs a number from 1 to " + std::to_string(kMaxThreads));
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return BadUsage("unknown option " + std::string(arg));
    } else if (!folder.empty()) {
      return BadUsage("only one data folder can be checked at a time");
    } else {
      // A lone "-" also counts as a folder name. An empty argument leaves folder empty and is
      // reported below as missing.
      folder = arg;
    }
  }
  if (folder.empty()) return BadUsage("no data folder given");
  const World world(folder);
  if (StatFile(world.Resolve(u".")).state != FileState::kNotRegular) {
    return BadUsage(folder + " is not a folder");
  }

  // Progress goes to stderr, keeping stdout for the report alone, so --json output can be piped.
  ProgressLine progress(stderr, isatty(STDERR_FILENO) == 1);
  CheckOptions options;
  options.threads = threads;
  // Runs on worker threads and holds progress by reference, so progress must outlive CheckWorld.
  options.progress = [&](std::string_view stage, std::size_t done, std::size_t total) {
    progress.Show(stage, done, total);
  };
  const CheckSummary summary = CheckWorld(world, options);
  // Cleared before the report is written, since stdout and stderr may share a terminal.
  progress.Clear();
  if (json) {
    WriteJsonReport(stdout, summary);
  } else {
    WriteHumanReport(stdout, summary);
  }
  return summary.problems.empty() ? kExitClean : kExitProblems;
}
