// The tool's log; see ToolLog.h.
#include "platform/ToolLog.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

namespace {

std::filesystem::path FromEnvironment(const char* variable, const char* homeRelative) {
  const char* value = std::getenv(variable);
  // A variable set to an empty string counts as unset, here and for HOME.
  if (value && *value) return value;
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / homeRelative;
  return {};
}

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  return buffer;
}

// One message on one line.
std::string OneLine(std::string_view message) {
  std::string line;
  line.reserve(message.size());
  for (char c : message) {
    // "a\r\nb" becomes a, a backslash, n, b, so one message cannot spread over several lines of
    // the log.
    if (c == '\n') {
      line += "\\n";
    } else if (c != '\r') {
      line += c;
    }
  }
  return line;
}

}  // namespace

FileLog::FileLog(std::filesystem::path file, bool echo) : path_(std::move(file)), echo_(echo) {
  if (path_.empty()) return;
  // With an error_code these calls report failure instead of throwing; a log that cannot be opened
  // shows up only as a closed stream_.
  std::error_code error;
  std::filesystem::create_directories(path_.parent_path(), error);
  // For a missing file file_size returns the largest uintmax_t, which passes the size test, so
  // `error` must be checked after it.
  if (std::filesystem::file_size(path_, error) > kMaxBytes && !error) {
    std::filesystem::path old = path_;
    old += ".old";
    // rename replaces an earlier ".old", so one old log is kept at most.
    std::filesystem::rename(path_, old, error);
  }
  stream_.open(path_, std::ios::app);
}

void FileLog::Write(std::string_view message) {
  const std::string line = TimeStamp() + " " + OneLine(message) + "\n";
  std::lock_guard<std::mutex> lock(mutex_);
  if (stream_.is_open()) {
    stream_ << line;
    // Flushed per line, so that lines already written are not lost from the buffer if the process
    // crashes.
    stream_.flush();
  }
  // Still under mutex_, so stderr gets this log's lines in the same order as the file. LogLine
  // takes its own lock second and never takes mutex_.
  if (echo_) LogLine(OneLine(message));
}

void LogLine(std::string_view line) {
  static std::mutex lock;
  std::string text = "merrowgate: ";
  text.append(line);
  text.push_back('\n');
  std::lock_guard<std::mutex> hold(lock);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

std::filesystem::path UserCacheDirectory() { return FromEnvironment("XDG_CACHE_HOME", ".cache"); }

std::filesystem::path UserStateDirectory() {
  return FromEnvironment("XDG_STATE_HOME", ".local/state");
}

std::filesystem::path DefaultLogFile() {
  const std::filesystem::path state = UserStateDirectory();
  // Without this check the result would be a relative path, and the log would land in the current
  // folder.
  if (state.empty()) return {};
  return state / "merrowgate" / "merrowgate.log";
}
