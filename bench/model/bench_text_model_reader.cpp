// Generates a text model of about 50 MB (float arrays, an index line, weights) in a temporary
// folder of the run's own, then times ReadModelFile against a bare pass over the same file that only loads it, splits its
// lines at spaces and converts every token to a float. Prints both speeds in MB/s and the ratio
// (reader time / bare time; goal <= 1.5). Best of several rounds each.
#include <fast_float/fast_float.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "bench/BenchTempFolder.h"
#include "bench/model/BestSeconds.h"
#include "model/TextModelReader.h"
#include "platform/LineReader.h"
#include "platform/TextEncoding.h"

namespace {

constexpr int kRounds = 5;
constexpr int kVertices = 420'000;

// Writes count numbers as one line, each followed by a space, so the line ends in a space before
// its newline. The longest value, "-100.000000 ", takes 12 characters and fits the buffer with its
// terminator.
void AppendFloats(std::string* out, std::mt19937* random, int count) {
  std::uniform_real_distribution<float> value(-100.0f, 100.0f);
  char buffer[32];
  for (int i = 0; i < count; ++i) {
    int length = std::snprintf(buffer, sizeof(buffer), "%f ", value(*random));
    out->append(buffer, static_cast<std::size_t>(length));
  }
  out->push_back('\n');
}

// The header gives width and count separately, while the data line holds width * count numbers: 3
// * 420,000 = 1,260,000 for "pos".
void AppendFloatArray(std::string* out, std::mt19937* random, const char* id, int width, int count) {
  *out += std::string("FLOAT_ARRAY_BEGIN\nFLOAT_ARRAY_ID ") + id + "\nFLOAT_ARRAY_FLOAT_COUNT " +
          std::to_string(width) + "\nFLOAT_ARRAY_COUNT " + std::to_string(count) + "\nFLOAT_ARRAY\n";
  AppendFloats(out, random, width * count);
  *out += "FLOAT_ARRAY_END\n";
}

std::string MakeModel() {
  // The fixed seed repeats the same random sequence on every run, so timings from different runs
  // compare like with like.
  std::mt19937 random(1234);
  std::string out = "MODEL_ID\nbench\nBONE_ARRAY\nroot arm hand\nGEOMETRY_BEGIN\nGEOMETRY_ID g\n";
  AppendFloatArray(&out, &random, "pos", 3, kVertices);
  AppendFloatArray(&out, &random, "nrm", 3, kVertices);
  AppendFloatArray(&out, &random, "uv", 2, kVertices);
  int indices = 2 * kVertices;
  out += "POLYGON_DATA_BEGIN\nMATERIAL_ID m\nVERTEX_ID pos\nVERTEX_OFFSET 0\nNORMAL_OFFSET 0\n"
         "POLYGON_INDEX_COUNT " + std::to_string(indices) + "\n";
  // Both bounds are inclusive, hence the - 1: the largest index is 419,999, the last vertex.
  std::uniform_int_distribution<int> index(0, kVertices - 1);
  for (int i = 0; i < indices; ++i) out += std::to_string(index(random)) + " ";
  out += "\nPOLYGON_DATA_END\nWEIGHTS_BEGIN\nWEIGHTS_SIZE " + std::to_string(kVertices) +
         "\nAPPLY_BONE_NUM 2\n";
  std::uniform_real_distribution<float> weight(0.0f, 1.0f);
  char buffer[64];
  for (int i = 0; i < kVertices; ++i) {
    float w = weight(random);
    // Two bone and weight pairs per vertex, matching APPLY_BONE_NUM 2. The modulo keeps both bones
    // within the three named above and always different (i = 2 gives bones 2 and 0), and the
    // weights add up to 1 before rounding.
    int length = std::snprintf(buffer, sizeof(buffer), "%d %f %d %f ", i % 3, w, (i + 1) % 3, 1.0f - w);
    out.append(buffer, static_cast<std::size_t>(length));
  }
  out += "\nWEIGHTS_END\nGEOMETRY_END\n";
  return out;
}

// Being volatile, it forces the bare pass to store its sum, so the conversions can't be optimized
// away.
volatile double sink;

}  // namespace

int main() {
  std::string text = MakeModel();
  const BenchTempFolder folder;
  const std::string file = folder.File("model.mdl");
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) return 1;
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
  double megabytes = static_cast<double>(text.size()) / 1e6;
  std::u16string path = Utf8ToUtf16(file);

  int64_t tuples = 0;
  double reader = BestSeconds(kRounds, [&] {
    // Each round fills a new model, so creating and releasing it count towards the reader's time.
    ModelData* model = CreateModelData();
    ReadModelFile(model, path);
    tuples = FindFloatArray(RecordAt<ModelGeometry>(model->geometries, 0), u"pos")->tuples->count;
    ReleaseModelData(model);
  });
  double bare = BestSeconds(kRounds, [&] {
    // Declared inside the round so that the buffer is allocated afresh each time and loading is
    // part of the bare time too.
    std::string bytes;
    LoadWholeFile(path, kMaxTextModelFileBytes, &bytes);
    double sum = 0;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
      const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (lineEnd == nullptr) lineEnd = end;
      while (p < lineEnd) {
        while (p < lineEnd && *p == ' ') ++p;
        const char* tokenEnd = static_cast<const char*>(std::memchr(p, ' ', static_cast<std::size_t>(lineEnd - p)));
        if (tokenEnd == nullptr) tokenEnd = lineEnd;
        // A token that is no number, such as a keyword, leaves this 0 and adds nothing to the sum.
        // The same holds for the empty token left after a line's trailing space, where p already
        // equals lineEnd.
        float value = 0;
        fast_float::from_chars(p, tokenEnd, value);
        sum += value;
        p = tokenEnd;
      }
      p = lineEnd + 1;
    }
    sink = sum;
  });
  std::printf("file: %s, %.1f MB, %lld position tuples\n", file.c_str(), megabytes, static_cast<long long>(tuples));
  std::printf("ReadModelFile: %8.1f ms  %7.1f MB/s\n", reader * 1e3, megabytes / reader);
  std::printf("bare pass:     %8.1f ms  %7.1f MB/s\n", bare * 1e3, megabytes / bare);
  // Both times cover the same bytes, so this equals the inverse ratio of the two speeds above.
  std::printf("ratio reader / bare: %.2f (goal <= 1.5)\n", reader / bare);
  return 0;
}
