// A sink for what a reader skipped or repaired in a damaged file. Readers take a nullable pointer
// to one; a null sink means nobody asked, and the reader stays silent.
#pragma once

#include <string>
#include <vector>

class WarningSink {
 public:
  // Records one message; the list is capped so that a hostile file cannot grow it without bound.
  void Add(std::string message) {
    if (messages_.size() < kMaxMessages) {
      messages_.push_back(std::move(message));
    } else {
      ++dropped_;
    }
  }
  const std::vector<std::string>& Messages() const { return messages_; }
  std::size_t Dropped() const { return dropped_; }

 private:
  static constexpr std::size_t kMaxMessages = 1000;
  std::vector<std::string> messages_;
  std::size_t dropped_ = 0;
};

// Adds a message when the sink exists.
inline void Warn(WarningSink* sink, std::string message) {
  if (sink != nullptr) sink->Add(std::move(message));
}
