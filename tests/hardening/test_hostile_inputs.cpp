// Hostile files against every reader: each is generated here (sparse where big), read in a
// forked child, and must be refused or cut while the child's peak memory stays within the memory
// policy (64 MiB + 8 x the file's size, plus a small allowance). The child measures its growth
// and writes it to a pipe: the peak resident size (VmHWM after the read against VmRSS before it,
// from /proc/self/status) in a plain build; under AddressSanitizer, whose quarantine keeps freed
// blocks resident and whose redzones double small blocks, the peak of live heap bytes kept by
// the sanitizer's allocation hooks, plus the growth of file pages mapped in (RssFile).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "collision/ColliderFile.h"
#include "fieldview/core/PlacementFile.h"
#include "model/AnimationReader.h"
#include "model/TextModelReader.h"
#include "model/collada/ImportCollada.h"
#include "panels/core/ModelDefinition.h"
#include "platform/MemoryPolicy.h"
#include "platform/TextEncoding.h"
#include "platform/image/ImageDecoder.h"

namespace {

namespace fs = std::filesystem;

uint64_t StatusKiB(const char* key) {
  FILE* file = std::fopen("/proc/self/status", "r");
  if (file == nullptr) return 0;
  char line[256];
  uint64_t value = 0;
  const std::size_t length = std::strlen(key);
  while (std::fgets(line, sizeof(line), file) != nullptr) {
    if (std::strncmp(line, key, length) == 0) value = std::strtoull(line + length, nullptr, 10);
  }
  std::fclose(file);
  return value;
}

// Stacks, the test's own buffers and what the C library keeps around.
constexpr uint64_t kToolAllowance = uint64_t{32} << 20;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MG_HEAP_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MG_HEAP_HOOKS 1
#endif

#ifdef MG_HEAP_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void*);
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};
void OnMalloc(const volatile void*, size_t size) {
  int64_t live = g_live.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
  int64_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
}
void OnFree(const volatile void* block) { g_live.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(block))); }
#endif

// Watches the memory a read takes, in the child.
class MemoryWatch {
 public:
  MemoryWatch() {
#ifdef MG_HEAP_HOOKS
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    g_peak = g_live.load();
    start_ = g_live.load();
    fileStart_ = StatusKiB("RssFile:");
#else
    start_ = static_cast<int64_t>(StatusKiB("VmRSS:") * 1024);
#endif
  }
  // Peak growth in bytes since construction.
  uint64_t Grown() const {
#ifdef MG_HEAP_HOOKS
    const uint64_t file = StatusKiB("RssFile:");
    const int64_t heap = g_peak.load() - start_;
    return static_cast<uint64_t>(heap > 0 ? heap : 0) + (file > fileStart_ ? (file - fileStart_) * 1024 : 0);
#else
    const int64_t peak = static_cast<int64_t>(StatusKiB("VmHWM:") * 1024);
    return static_cast<uint64_t>(peak > start_ ? peak - start_ : 0);
#endif
  }

 private:
  int64_t start_ = 0;
  uint64_t fileStart_ = 0;
};

struct ChildResult {
  bool exited = false;
  bool accepted = false;    // what the reader returned
  uint64_t grownBytes = 0;  // peak memory growth of the read
  std::string warnings;     // every warning, one per line
};

// Runs `read` in a child; it returns whether the reader accepted the file and adds its warnings.
ChildResult RunInChild(const std::function<bool(WarningSink*)>& read) {
  int channel[2];
  if (::pipe(channel) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    WarningSink warnings;
    MemoryWatch watch;
    const bool accepted = read(&warnings);
    std::string report = std::string(accepted ? "1" : "0") + " " + std::to_string(watch.Grown()) + "\n";
    for (const std::string& message : warnings.Messages()) report += message + "\n";
    ssize_t ignored = ::write(channel[1], report.data(), report.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string report;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(channel[0], buffer, sizeof(buffer))) > 0) report.append(buffer, static_cast<std::size_t>(got));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ChildResult result;
  result.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0 && report.size() >= 2;
  if (!result.exited) return result;
  result.accepted = report[0] == '1';
  std::size_t lineEnd = report.find('\n');
  result.grownBytes = std::strtoull(report.c_str() + 2, nullptr, 10);
  result.warnings = report.substr(lineEnd + 1);
  return result;
}

class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("mg_hostile_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes `head`, then makes the file `size` bytes long (a sparse tail of zeros when larger).
  std::u16string Write(const std::string& name, const std::string& head, uint64_t size = 0) {
    fs::path path = dir_ / name;
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(descriptor, 0);
    EXPECT_EQ(::write(descriptor, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    if (size > head.size()) {
      EXPECT_EQ(::ftruncate(descriptor, static_cast<off_t>(size)), 0);
    }
    ::close(descriptor);
    return Utf8ToUtf16(path.string());
  }
  uint64_t SizeOf(const std::u16string& path) { return fs::file_size(Utf16ToUtf8(path)); }

  // What a file of `bytes` bytes may make a reader take: the policy plus the sanitizer's share.
  static uint64_t Bound(uint64_t bytes) { return MemoryBudgetFor(bytes) + kToolAllowance; }

  fs::path dir_;
};

struct Case {
  const char* label;
  std::function<bool(WarningSink*)> read;
  uint64_t fileBytes;   // what the bound is computed from (0 for files refused unread)
  bool accepted;        // refused (false) or cut with a warning (true)
  const char* warning;  // what a warning must say
};

void Check(const Case& c) {
  SCOPED_TRACE(c.label);
  ChildResult result = RunInChild(c.read);
  ASSERT_TRUE(result.exited) << "the child crashed";
  std::printf("  %-48s %8.1f MB of %8.1f MB allowed\n", c.label, static_cast<double>(result.grownBytes) / 1e6,
              static_cast<double>(MemoryBudgetFor(c.fileBytes) + kToolAllowance) / 1e6);
  EXPECT_EQ(result.accepted, c.accepted);
  EXPECT_LE(result.grownBytes, MemoryBudgetFor(c.fileBytes) + kToolAllowance);
  EXPECT_NE(result.warnings.find(c.warning), std::string::npos) << result.warnings;
}

template <class Reader>
std::function<bool(WarningSink*)> ModelReader(std::u16string path, Reader reader) {
  return [path, reader](WarningSink* warnings) {
    ModelData* model = CreateModelData();
    bool read = reader(model, path, warnings);
    ReleaseModelData(model);
    return read;
  };
}

std::string Repeat(const std::string& piece, uint64_t bytes) {
  std::string text;
  text.reserve(bytes + piece.size());
  while (text.size() < bytes) text += piece;
  return text;
}

TEST_F(HostileFiles, TextModelsAndAnimations) {
  auto model = [](ModelData* m, std::u16string_view p, WarningSink* w) { return ReadModelFile(m, p, w); };
  auto collada = [](ModelData* m, std::u16string_view p, WarningSink* w) { return ImportCollada(m, p, w); };
  auto animation = [](ModelData* m, std::u16string_view p, WarningSink* w) { return ReadAnimationFile(m, p, w); };
  const std::u16string materials = Write("materials.mdl", Repeat("MATERIAL_BEGIN\nMATERIAL_END\n", 16u << 20));
  const std::u16string bones = Write("bones.mdl", Repeat("BONE_ARRAY\n" + Repeat("b ", 16000) + "\n", 8u << 20));
  const std::u16string bigCollada = Write("big.dae", "<COLLADA>", uint64_t{1} << 30);
  const std::u16string channels = Write("channels.ani", Repeat("ANIMATION_BEGIN\nANIMATION_END\n", 8u << 20));
  const Case cases[] = {
      {"16 MB of empty material blocks", ModelReader(materials, model), SizeOf(materials), true, ""},
      {"8 MB of bone names", ModelReader(bones, model), SizeOf(bones), true, "bones skipped"},
      {"/dev/zero as a model", ModelReader(u"/dev/zero", model), 0, false, "not a regular file"},
      {"a 1 GiB sparse COLLADA document", ModelReader(bigCollada, collada), 0, false, "larger than the limit"},
      {"8 MB of empty animation channels", ModelReader(channels, animation), SizeOf(channels), true, ""},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(HostileFiles, ColliderFiles) {
  const std::u16string weights = Write("weights.col", "GEOMETRY_BEGIN\nWEIGHTS_BEGIN\nWEIGHTS_SIZE 2147483647\nAPPLY_BONE_NUM 1\n" +
                                                          Repeat("1 1 ", 8u << 20) + "\nWEIGHTS_END\nGEOMETRY_END\n");
  const std::u16string shapes = Write("shapes.col", Repeat("GEOMETRY_BEGIN\nGEOMETRY_END\n", 16u << 20));
  auto collider = [](std::u16string path) {
    return [path](WarningSink* warnings) {
      Collider c{};
      InitCollider(&c);
      bool read = ReadColliderFile(&c, path, warnings);
      ReleaseCollider(&c);
      return read;
    };
  };
  const Case cases[] = {
      {"WEIGHTS_SIZE 2147483647 over 8 MB of rows", collider(weights), SizeOf(weights), true, "memory limit"},
      {"16 MB of empty shapes", collider(shapes), SizeOf(shapes), true, "memory limit"},
      {"a named folder", collider(Utf8ToUtf16(dir_.string())), 0, false, "is a folder"},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(HostileFiles, PlacementAndDefinitionFiles) {
  const std::u16string feeds = Write("feeds.gmf", std::string(30u << 20, '\n'));
  const std::u16string definition = Write("lines.mdf", std::string(30u << 20, '\n'));
  auto placement = [](std::u16string path) {
    return [path](WarningSink* warnings) {
      GrowArray* lines = GrowArrayCreate(kPlacementLineBuffer);
      bool read = ReadPlacementFileLines(path, lines, warnings);
      GrowArrayDestroy(lines);
      return read;
    };
  };
  const Case cases[] = {
      {"30 MB of line feeds as a grid file", placement(feeds), SizeOf(feeds), true, "memory limit"},
      {"a sparse 1 GiB grid file", placement(Write("huge.gmf", "", uint64_t{1} << 30)), 0, false, "larger than the limit"},
      {"30 MB of line feeds as a definition",
       [definition](WarningSink* warnings) { return std::make_unique<ModelDefinition>()->Read(definition, warnings); },
       SizeOf(definition), true, ""},
  };
  for (const Case& c : cases) Check(c);
}

// PNG chunks need their CRC; this is the standard CRC-32 of the type and body.
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string Chunk(const std::string& type, const std::string& body) {
  return Be32(static_cast<uint32_t>(body.size())) + type + body + Be32(Crc32(type + body));
}

std::string PngHead(uint32_t width, uint32_t height, char depth, char colourType) {
  std::string ihdr = Be32(width) + Be32(height) + std::string{depth, colourType, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr);
}

TEST_F(HostileFiles, Images) {
  // 16384 x 16384 RGBA16 would decode to 2 GiB; its 2.1 MB of image data can inflate that far.
  const std::u16string bomb = Write("bomb.png", PngHead(16384, 16384, 16, 6) + Chunk("IDAT", std::string(2100000, 'x')) + Chunk("IEND", ""));
  const std::u16string sparse = Write("sparse.png", PngHead(64, 64, 8, 2), uint64_t{1} << 30);
  auto decode = [](std::u16string path) {
    return [path](WarningSink* warnings) {
      DecodedImage image;
      std::string error;
      bool ok = DecodeImageFile(path, image, &error, warnings);
      if (!ok) warnings->Add(error);
      return ok;
    };
  };
  const Case cases[] = {
      {"a 2.1 MB PNG declaring 16384 x 16384 RGBA16", decode(bomb), SizeOf(bomb), false, "more than the limit of 67108864"},
      {"a 1 GiB sparse PNG", decode(sparse), 0, false, "PNG"},
      {"/dev/zero as a texture", decode(u"/dev/zero"), 0, false, "not a regular file"},
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace
