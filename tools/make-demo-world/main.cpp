// make-demo-world DIR [--small] [--detail N] [--seed S] [--threads N]: writes a complete, generated
// game-data folder into DIR. The same options always give the same bytes.
#include <cstdio>
#include <string>

#include "tools/make-demo-world/DemoWorld.h"

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: make-demo-world DIR [--small] [--detail N] [--seed S] [--threads N]\n");
    return 2;
  }
  demo::WorldOptions options;
  std::string error;
  if (!demo::ParseWorldOptions(argc, argv, 2, &options, &error)) {
    std::fprintf(stderr, "make-demo-world: %s\n", error.c_str());
    return 2;
  }
  if (!demo::MakeDemoWorld(argv[1], options, &error)) {
    std::fprintf(stderr, "make-demo-world: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
