// A designer at work, for the recovery test: places one model every few tens of milliseconds
// through the recovery writer, and after each placement prints "confirmed <count> <ns>" (the
// steady clock) on its standard output, until it is killed.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fieldview/recovery/RecoveryWriter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: recovery_child FILE SEED\n");
    return 2;
  }
  RecoveryWriter writer(argv[1]);
  std::mt19937 random(unsigned(std::stoul(argv[2])));
  std::uniform_int_distribution<int> pause(10, 80);
  std::vector<PlacementSnapshot> placements;
  for (int i = 0;; ++i) {
    PlacementSnapshot placement;
    const std::string name = "p0p0_rock_" + std::to_string(i);
    placement.name.assign(name.begin(), name.end());
    placement.modelIdentifier = u"rock";
    placement.firstLevelPath = u"./model/rock/rock.mdl";
    placement.definitionPath = u"./model/rock/rock.mdf";
    placement.transform.position[0] = float(i) * 1.5f;
    placements.push_back(placement);
    writer.Submit(placements);
    const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch()).count();
    std::printf("confirmed %zu %lld\n", placements.size(), now);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
  }
}
