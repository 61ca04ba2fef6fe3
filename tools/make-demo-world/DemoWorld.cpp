// The generator's driver: option parsing and the order in which the parts of the world are
// written.
#include "tools/make-demo-world/DemoWorld.h"

#include <charconv>
#include <cstring>
#include <filesystem>

#include "tools/make-demo-world/Character.h"
#include "tools/make-demo-world/Models.h"
#include "tools/make-demo-world/Placement.h"
#include "tools/make-demo-world/Terrain.h"
#include "tools/make-demo-world/Textures.h"

namespace demo {

namespace {

// Turns command line arguments into options and then writes the world part by part, stopping at
// the first failure. One Terrain built from the seed serves both the field and the placements, and
// the families that the model step fills in are read by the placement step, so the models must
// come first. The number below is the upper limit for --detail and is repeated in that option's
// error text, so change both together.
constexpr int kMaxDetail = 256;

template <typename T>
bool ParseNumber(const char* text, T* value) {
  // Succeeds only if the whole text is one number in range for T. "12x" stops before the end,
  // while an empty text, a leading space or plus sign, an overflow, or a minus sign for an
  // unsigned T gives an error code.
  const char* end = text + std::strlen(text);
  auto res = std::from_chars(text, end, *value);
  return res.ec == std::errc() && res.ptr == end;
}

}  // namespace

bool ParseWorldOptions(int argc, char** argv, int first, WorldOptions* options,
                       std::string* error) {
  // Values are stored as they are read, so options accepted before a bad argument stay set. A
  // repeated option keeps its last value. An option that needs a value but comes last fails its i
  // + 1 test and ends up as an unknown option.
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--small") {
      options->small = true;
    } else if (arg == "--detail" && i + 1 < argc) {
      int n = 0;
      if (!ParseNumber(argv[++i], &n) || n < 1 || n > kMaxDetail) {
        *error = "--detail takes a whole number from 1 to 256";
        return false;
      }
      options->detail = n;
    } else if (arg == "--seed" && i + 1 < argc) {
      std::uint64_t s = 0;
      if (!ParseNumber(argv[++i], &s)) {
        *error = "--seed takes a non-negative whole number";
        return false;
      }
      options->seed = s;
    } else if (arg == "--threads" && i + 1 < argc) {
      int n = 0;
      // Zero is refused here, so the automatic thread count is had only by leaving the option out.
      if (!ParseNumber(argv[++i], &n) || n < 1 || n > 64) {
        *error = "--threads takes a whole number from 1 to 64";
        return false;
      }
      options->threads = n;
    } else {
      *error = "unknown option " + arg;
      return false;
    }
  }
  return true;
}

bool MakeDemoWorld(const std::string& dir, const WorldOptions& options, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // Tests the error code, not the return value, because create_directories also returns false when
  // the folder already exists.
  if (ec) {
    *error = "cannot create " + dir;
    return false;
  }
  Terrain terrain(options.seed);
  std::vector<Family> families;
  // The || chain runs the writers from left to right and skips the rest once one fails; the
  // failing writer has been given error for its message.
  if (!WriteField(dir, options, terrain, error) || !WriteCharacter(dir, options, error) ||
      !WriteModels(dir, options, &families, error) ||
      !WritePlacements(dir, families, terrain, error)) {
    return false;
  }
  // WritePictures takes no error argument, so the message is set here.
  if (!WritePictures(dir + "/pict")) {
    *error = "cannot write the pictures";
    return false;
  }
  return true;
}

}  // namespace demo
