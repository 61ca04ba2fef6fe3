// The tool's log: one line for each thing a designer may want to look up later (a file that
// could not be read and why, what a reader skipped, a missing texture). Lines go to the standard
// error stream (LogLine); panels are handed a LogSink, which the application also writes to a
// file under the user's state folder. Also where the user's cache and state folders are.
#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

// Writes "merrowgate: " + line + a line end to stderr. Safe to call from any thread; lines are
// never interleaved.
void LogLine(std::string_view line);

class LogSink {
 public:
  virtual ~LogSink() = default;
  // Records one message (one line; newlines inside it are kept as "\n" in the file). Safe to
  // call from any thread.
  virtual void Write(std::string_view message) = 0;
};

// A log file, appended to with the local time in front of every line. A file past kMaxBytes at
// opening is moved aside to FILE.old first, so the log never grows without bound. When the file
// cannot be opened the lines still reach stderr (with `echo`).
class FileLog final : public LogSink {
 public:
  static constexpr std::uintmax_t kMaxBytes = std::uintmax_t{4} << 20;

  FileLog(std::filesystem::path file, bool echo);
  void Write(std::string_view message) override;
  const std::filesystem::path& Path() const { return path_; }
  bool Open() const { return stream_.is_open(); }

 private:
  std::filesystem::path path_;
  bool echo_;
  std::mutex mutex_;
  std::ofstream stream_;
};

// $XDG_CACHE_HOME, else $HOME/.cache; empty when neither is set. The tool's own part is the
// folder "merrowgate" inside it.
std::filesystem::path UserCacheDirectory();
// $XDG_STATE_HOME, else $HOME/.local/state; empty when neither is set.
std::filesystem::path UserStateDirectory();
// Where the tool keeps its log: <state folder>/merrowgate/merrowgate.log (empty path when there
// is no state folder).
std::filesystem::path DefaultLogFile();
