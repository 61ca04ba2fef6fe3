// The thumbnail cache; see ThumbnailCache.h. An entry is two files named by a 64-bit hash of the
// key: NAME.png, the picture, and NAME.txt, the key on its first line (so that two keys with
// the same hash never share an entry) and one line per further file.
#include "panels/logic/ThumbnailCache.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/Paths.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;
constexpr std::string_view kKeyVersion = "merrowgate thumbnail 1";

std::string HashName(const std::string& key) {
  uint64_t hash = kFnvOffset;
  for (unsigned char c : key) {
    hash ^= c;
    hash *= kFnvPrime;
  }
  char name[17];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  return name;
}

std::string StampLine(const CacheStamp& stamp) {
  if (!stamp.exists) return stamp.path + "\tmissing";
  return stamp.path + "\t" + std::to_string(stamp.size) + "\t" + std::to_string(stamp.modified);
}

// Writes `bytes` to `target` through a temporary file beside it and a rename.
bool WriteWhole(const fs::path& target, std::string_view bytes) {
  fs::path temporary = target;
  // Unique per process and write, so that two tools sharing the cache never share a temporary.
  static std::atomic<uint64_t> counter{0};
  temporary += ".tmp";
  temporary += std::to_string(getpid());
  temporary += ".";
  temporary += std::to_string(counter.fetch_add(1));
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      out.close();
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code error;
  fs::rename(temporary, target, error);
  if (error) fs::remove(temporary, error);
  return !error;
}

CacheStamp CacheStampOfNative(const fs::path& native) {
  CacheStamp stamp;
  std::error_code error;
  const fs::path absolute = fs::absolute(native, error).lexically_normal();
  stamp.path = (error ? native : absolute).string();
  const fs::file_status status = fs::status(native, error);
  if (error || !fs::is_regular_file(status)) return stamp;
  stamp.size = fs::file_size(native, error);
  if (error) return stamp;
  const fs::file_time_type time = fs::last_write_time(native, error);
  if (error) return stamp;
  stamp.modified = static_cast<int64_t>(time.time_since_epoch().count());
  stamp.exists = true;
  return stamp;
}

}  // namespace

CacheStamp StampOf(std::u16string_view path) { return CacheStampOfNative(fs::path(NativePath(path))); }

std::string ThumbnailKey(const std::vector<CacheStamp>& files, int pictureSize) {
  // Appended piece by piece (GCC 12 misreads "literal" + temporary at -O3).
  std::string key(kKeyVersion);
  key.append(" ").append(std::to_string(pictureSize));
  for (const CacheStamp& file : files) key.append("|").append(StampLine(file));
  return key;
}

fs::path ThumbnailCache::PictureFile(const std::string& key) const {
  return folder_ / (HashName(key) + ".png");
}

std::optional<fs::path> ThumbnailCache::Find(const std::string& key) const {
  const std::string name = HashName(key);
  std::ifstream list(folder_ / (name + ".txt"));
  std::string line;
  if (!list || !std::getline(list, line) || line != key) return std::nullopt;
  // Every further file must still be as it was when the picture was made.
  while (std::getline(list, line)) {
    if (line.empty()) continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) return std::nullopt;
    const CacheStamp current = CacheStampOfNative(fs::path(line.substr(0, tab)));
    if (StampLine(current) != line) return std::nullopt;
  }
  const fs::path picture = folder_ / (name + ".png");
  std::error_code error;
  if (!fs::is_regular_file(picture, error)) return std::nullopt;
  return picture;
}

bool ThumbnailCache::Store(const std::string& key, const std::vector<CacheStamp>& madeFrom,
                           std::string_view pngBytes) const {
  std::error_code error;
  fs::create_directories(folder_, error);
  if (error) return false;
  const std::string name = HashName(key);
  std::string list = key + "\n";
  for (const CacheStamp& file : madeFrom) list += StampLine(file) + "\n";
  // The picture first: a list without its picture is never taken for an entry.
  return WriteWhole(folder_ / (name + ".png"), pngBytes) &&
         WriteWhole(folder_ / (name + ".txt"), list);
}
