// The tool's log; see ToolLog.h.
#include "platform/ToolLog.h"

#include <cstdio>
#include <mutex>
#include <string>

void LogLine(std::string_view line) {
  static std::mutex lock;
  std::string text = "merrowgate: ";
  text.append(line);
  text.push_back('\n');
  std::lock_guard<std::mutex> hold(lock);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}
