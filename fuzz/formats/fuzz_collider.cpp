// Feeds arbitrary bytes to the collider file reader and releases what it built.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "collision/ColliderFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Collider collider;
  collider = Collider{};
  InitCollider(&collider);
  WarningSink warnings;
  ReadColliderText(&collider, std::string_view(reinterpret_cast<const char*>(data), size), &warnings);
  // Every index list must agree with its pair count, and every weights table with its rows.
  for (int64_t s = 0; s < GrowArrayCount(collider.shapes); ++s) {
    CollisionShape* shape = RecordAt<CollisionShape>(collider.shapes, s);
    for (int64_t p = 0; p < GrowArrayCount(shape->polygons); ++p) {
      CollisionPolygons* polygons = RecordAt<CollisionPolygons>(shape->polygons, p);
      if (polygons->pairCount > GrowArrayCount(polygons->normalIndices)) __builtin_trap();
    }
    if (shape->weights != nullptr) {
      volatile float last = shape->weights[shape->weightsSize - 1].slots[7].weight;
      (void)last;
    }
  }
  ReleaseCollider(&collider);
  return 0;
}
