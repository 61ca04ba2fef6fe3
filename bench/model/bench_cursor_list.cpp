// A per-frame pass over a CursorList of 1,000, 3,000 and 10,000 entries: iterating the nodes
// (what the frame passes do) against fetching every position in turn. Prints the time per pass
// and per entry, and the ratio of the per-entry cost at 10,000 to that at 1,000 (linear: about
// 1; goal <= 1.5), measured in the same run.
#include <cstdio>
#include <vector>

#include "bench/model/BestSeconds.h"
#include "model/CursorList.h"

namespace {

constexpr int kSizes[] = {1'000, 3'000, 10'000};
constexpr int kRounds = 7;
constexpr int kPassesPerRound = 20;

volatile long long sink;

struct Pass {
  double iterate;     // seconds per pass
  double positional;  // seconds per pass
};

Pass MeasurePass(int size) {
  std::vector<int> values(static_cast<size_t>(size));
  CursorList* list = CursorListCreate();
  for (int i = 0; i < size; ++i) {
    values[static_cast<size_t>(i)] = i;
    CursorListAppend(list, &values[static_cast<size_t>(i)]);
  }
  Pass pass{};
  pass.iterate = BestSeconds(kRounds, [&] {
                   long long sum = 0;
                   for (int p = 0; p < kPassesPerRound; ++p) {
                     CursorListForEach(list, [&](void* payload) { sum += *static_cast<int*>(payload); });
                   }
                   sink = sum;
                 }) /
                 kPassesPerRound;
  pass.positional = BestSeconds(kRounds, [&] {
    long long sum = 0;
    for (int position = 1; position <= size; ++position) {
      sum += *static_cast<int*>(CursorListAt(list, position));
    }
    sink = sum;
  });
  CursorListDestroy(list);
  return pass;
}

}  // namespace

int main() {
  std::vector<Pass> passes;
  for (int size : kSizes) {
    const Pass pass = MeasurePass(size);
    passes.push_back(pass);
    std::printf("%6d entries: iterate %9.4f ms/pass (%6.2f ns/entry), by position %9.4f ms/pass\n",
                size, pass.iterate * 1e3, pass.iterate * 1e9 / size, pass.positional * 1e3);
  }
  const double small = passes.front().iterate / kSizes[0];
  const double large = passes.back().iterate / kSizes[2];
  std::printf("per-entry cost 10,000 / 1,000 (iterate): %.2f (goal <= 1.5: linear)\n",
              large / small);
  std::printf("per-entry cost 10,000 / 1,000 (by position): %.2f (quadratic: about 10)\n",
              (passes.back().positional / kSizes[2]) / (passes.front().positional / kSizes[0]));
  std::printf("10,000 entries, by position / iterate: %.1f\n",
              passes.back().positional / passes.back().iterate);
  return 0;
}
