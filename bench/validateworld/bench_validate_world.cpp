// Times validate-world over the default demo world (generated into a temporary folder, or the
// folder given with --world DIR) against model-info run over the same files: every model,
// definition and placement file, every collider (--collider) and the character's animations
// (--model). model-info reads each file once on one thread and decodes no image; validate-world
// reads them all, decodes every texture and picture and relates the files to each other, on
// every processor it may use. Prints the best of the rounds for each, their ratio and the ratio
// to the few-seconds limit. Run it pinned to two cores to match the target machine:
// taskset -c 0,1 bench_validate_world [ROUNDS] [--world DIR]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/model/BestSeconds.h"
#include "tools/make-demo-world/DemoWorld.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr double kLimitSeconds = 3.0;

// Runs the program with its output thrown away; its exit status, or -1.
int Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// model-info's command line over the files of the world, and their count.
std::vector<std::string> ModelInfoCommand(const fs::path& world, std::size_t* files) {
  std::vector<std::string> plain, colliders, animations;
  for (const auto& entry : fs::recursive_directory_iterator(world)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    const std::string path = entry.path().string();
    if (ext == ".mdl" || ext == ".dae" || ext == ".mdf" || ext == ".gmf") plain.push_back(path);
    if (ext == ".col") colliders.push_back(path);
    if (ext == ".ani") animations.push_back(path);
  }
  std::sort(plain.begin(), plain.end());
  std::vector<std::string> command = {MODEL_INFO_EXE};
  command.insert(command.end(), plain.begin(), plain.end());
  for (const std::string& collider : colliders) {
    command.push_back("--collider");
    command.push_back(collider);
  }
  command.push_back("--model");
  command.push_back((world / "model/character/skelton/skelton.mdl").string());
  command.insert(command.end(), animations.begin(), animations.end());
  *files = plain.size() + colliders.size() + animations.size();
  return command;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  fs::path world;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--world" && i + 1 < argc) {
      world = argv[++i];
    } else if (std::atoi(arg.c_str()) > 0) {
      rounds = std::atoi(arg.c_str());
    } else {
      std::fprintf(stderr, "usage: bench_validate_world [ROUNDS] [--world DIR]\n");
      return 2;
    }
  }
  const bool generated = world.empty();
  if (generated) {
    world = fs::temp_directory_path() / ("mg-bench-validate-world-" + std::to_string(::getpid()));
    std::string error;
    if (!demo::MakeDemoWorld(world.string(), demo::WorldOptions(), &error)) {
      std::fprintf(stderr, "bench_validate_world: %s\n", error.c_str());
      return 1;
    }
  }
  std::size_t files = 0;
  const std::vector<std::string> modelInfo = ModelInfoCommand(world, &files);
  int validateStatus = 0;
  int modelInfoStatus = 0;
  const double validate = BestSeconds(rounds, [&] { validateStatus = Run({VALIDATE_WORLD_EXE, world.string()}); });
  const double info = BestSeconds(rounds, [&] { modelInfoStatus = Run(modelInfo); });
  if (generated) fs::remove_all(world);

  std::printf("validate-world over %s: %.3f s (exit %d)\n", world.string().c_str(), validate, validateStatus);
  std::printf("model-info over the same %zu files: %.3f s (exit %d)\n", files, info, modelInfoStatus);
  std::printf("best of %d rounds; ratio validate-world / model-info %.2f; ratio to the %.0f s limit %.3f\n", rounds,
              validate / info, kLimitSeconds, validate / kLimitSeconds);
  return validateStatus == 0 && modelInfoStatus == 0 ? 0 : 1;
}
