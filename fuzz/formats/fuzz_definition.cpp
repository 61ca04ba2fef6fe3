// Feeds arbitrary bytes to the model definition reader.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "panels/core/ModelDefinition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto definition = std::make_unique<ModelDefinition>();
  WarningSink warnings;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  definition->ReadText(u"fuzz.mdf", text, &warnings);
  // Reading again appends; the capacity must hold either way.
  definition->ReadText(u"fuzz.mdf", text, &warnings);
  if (definition->entryCount < 0 || definition->entryCount > kModelDefinitionCapacity) __builtin_trap();
  for (int i = 0; i < definition->entryCount; ++i) {
    if (definition->paths[i].Empty()) __builtin_trap();
  }
  return 0;
}
