/*
 * Splits bytes held in memory into pieces of lines, each read starting at the shared position_ and
 * moving it past what it consumed. ReadNarrow and ReadWide cut by buffer size, SkipLine drops what
 * is left of a line, and RestOfLineLength measures it without moving. Narrow pieces point into the
 * caller's data, while wide ones point into wide_, which the next wide read overwrites.
 */
#include "platform/LineReader.h"

#include <cstdio>
#include <cstring>

#include "platform/Paths.h"
#include "platform/TextEncoding.h"

bool LineReader::ReadNarrow(std::size_t bufferSize, LinePiece<char>* piece) {
  if (position_ >= data_.size()) return false;
  // One place is kept for the terminator, as in fgets: a bufferSize of 5 allows 4 characters. The
  // minimum of 1 makes every read advance.
  std::size_t limit = bufferSize < 2 ? 1 : bufferSize - 1;
  const char* start = data_.data() + position_;
  std::size_t remaining = data_.size() - position_;
  // One more byte than the limit: a "\r\n" there still fits as one "\n".
  std::size_t window = remaining < limit + 1 ? remaining : limit + 1;
  const char* newline = static_cast<const char*>(std::memchr(start, '\n', window));
  if (newline != nullptr) {
    std::size_t index = static_cast<std::size_t>(newline - start);
    // With limit 4, "abc\r\n" has its newline at index 4, just inside the window; three letters
    // and one "\n" fit, so the whole line is returned.
    if (index > 0 && start[index - 1] == '\r') {
      piece->text = std::string_view(start, index - 1);
      piece->endsLine = true;
      position_ += index + 1;
      return true;
    }
    // A bare newline at index == limit does not fit. With limit 4, "abcd\n" gives "abcd" without a
    // line end, and the next read gives an empty piece with endsLine set.
    if (index < limit) {
      piece->text = std::string_view(start, index);
      piece->endsLine = true;
      position_ += index + 1;
      return true;
    }
  }
  std::size_t length = remaining < limit ? remaining : limit;
  piece->text = std::string_view(start, length);
  piece->endsLine = false;
  position_ += length;
  return true;
}

bool LineReader::ReadWide(std::size_t bufferSize, LinePiece<char16_t>* piece) {
  if (position_ >= data_.size()) return false;
  std::size_t limit = bufferSize < 2 ? 1 : bufferSize - 1;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data_.data());
  std::size_t end = data_.size();
  std::size_t cursor = position_;
  std::size_t characters = 0;
  bool endsLine = false;
  std::size_t textEnd = position_;
  // Counts characters and not bytes, so a two-byte character uses one place of the limit. textEnd
  // stops before a line end while cursor goes past it.
  while (cursor < end && characters < limit) {
    unsigned char c = bytes[cursor];
    if (c == '\n') {
      textEnd = cursor;
      ++cursor;
      endsLine = true;
      break;
    }
    // Only a "\r" directly followed by "\n" belongs to the line end; a lone one is kept as text.
    if (c == '\r' && cursor + 1 < end && bytes[cursor + 1] == '\n') {
      textEnd = cursor;
      cursor += 2;
      endsLine = true;
      break;
    }
    std::size_t length = static_cast<std::size_t>(Cp932CharLength(c));
    // A lead byte cut off by the end of the data or by a line end stands alone.
    if (length == 2 && (cursor + 1 >= end || bytes[cursor + 1] == '\n' || bytes[cursor + 1] == '\r')) {
      length = 1;
    }
    cursor += length;
    textEnd = cursor;
    ++characters;
  }
  // A line end right after a full buffer stays for the next read (as fgetws leaves it).
  wide_.clear();
  AppendCp932ToUtf16(data_.substr(position_, textEnd - position_), &wide_);
  piece->text = wide_;
  piece->endsLine = endsLine;
  position_ = cursor;
  return true;
}

bool LineReader::SkipLine() {
  if (position_ >= data_.size()) return false;
  const char* start = data_.data() + position_;
  const char* newline = static_cast<const char*>(std::memchr(start, '\n', data_.size() - position_));
  // Without a newline the last line runs to the end of the data, and the next call returns false.
  position_ = newline == nullptr ? data_.size() : static_cast<std::size_t>(newline - data_.data()) + 1;
  return true;
}

std::size_t LineReader::RestOfLineLength() const {
  if (position_ >= data_.size()) return 0;
  const char* start = data_.data() + position_;
  std::size_t remaining = data_.size() - position_;
  const char* newline = static_cast<const char*>(std::memchr(start, '\n', remaining));
  std::size_t length = newline == nullptr ? remaining : static_cast<std::size_t>(newline - start);
  // The "\r" is dropped only before a newline: "abc\r\n" gives 3, but a last line "abc\r" without
  // a newline gives 4.
  if (newline != nullptr && length > 0 && start[length - 1] == '\r') --length;
  return length;
}
