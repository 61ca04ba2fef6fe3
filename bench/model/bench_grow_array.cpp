// Appends 10 million floats to a GrowArray and to a std::vector in the same run and prints the
// best of several rounds of each and their ratio (GrowArray time / vector time; goal <= 1.5).
#include <cstdio>
#include <vector>

#include "bench/model/BestSeconds.h"
#include "model/GrowArray.h"

namespace {

constexpr int kValues = 10'000'000;
constexpr int kRounds = 7;

volatile float sink;

}  // namespace

int main() {
  double grow = BestSeconds(kRounds, [] {
    GrowArray* array = GrowArrayCreate(sizeof(float));
    for (int i = 0; i < kValues; ++i) GrowArrayPush(array, static_cast<float>(i));
    sink = *GrowArrayGet<float>(array, kValues - 1);
    GrowArrayDestroy(array);
  });
  double vector = BestSeconds(kRounds, [] {
    std::vector<float> values;
    for (int i = 0; i < kValues; ++i) values.push_back(static_cast<float>(i));
    sink = values.back();
  });
  std::printf("GrowArrayPush        %d floats: %8.2f ms\n", kValues, grow * 1e3);
  std::printf("std::vector push_back %d floats: %8.2f ms\n", kValues, vector * 1e3);
  std::printf("ratio GrowArray / vector: %.2f (goal <= 1.5)\n", grow / vector);
  return 0;
}
