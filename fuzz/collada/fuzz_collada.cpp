// libFuzzer entry point for the COLLADA import: any bytes, read as a document in memory. Checks
// the record's promises besides crashes: indices inside their arrays, bone indices inside the
// bone array, a weights row for every position.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/ModelData.h"
#include "model/collada/ImportCollada.h"
#include "tests/collada/ColladaTestUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModelData* model = CreateModelData();
  WarningSink warnings;
  ImportColladaFromMemory(model, u"fuzz/input.dae", data, size, &warnings);
  if (!CheckWellFormed(model).empty()) std::abort();
  ReleaseModelData(model);
  return 0;
}
