// A folder of this run's own under the system's temporary directory ($TMPDIR or /tmp) for the
// files a benchmark generates, so that two runs never share a file; removed with everything in
// it when the object goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class BenchTempFolder {
 public:
  BenchTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mg_bench_XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~BenchTempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  BenchTempFolder(const BenchTempFolder&) = delete;
  BenchTempFolder& operator=(const BenchTempFolder&) = delete;

  // The path of `name` inside the folder; empty names give the folder. Empty when the folder
  // could not be made.
  std::string File(const std::string& name) const { return path_.empty() ? path_ : path_ + "/" + name; }

 private:
  std::string path_;
};
