// Reads lines out of a file held whole in memory the way fgets and fgetws read a file opened in
// text mode: "\r\n" and "\n" both end a line and come back as one "\n"; a read returns at most
// bufferSize - 1 characters, so a longer line comes back in pieces, and a piece that fills the
// buffer exactly leaves the line end for the next read. Narrow reads count bytes; wide reads
// count CP932 characters and return UTF-16. Both kinds may be mixed on one reader, as the game's
// readers mix fgets and fgetws on one file. Each read costs only the bytes it returns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/FileLoad.h"  // LoadWholeFile, for the readers that split what it loads

// One piece of a line. `text` excludes the line end; `endsLine` tells whether the piece ended
// with it (the fgets buffer would hold a trailing "\n").
template <typename Char>
struct LinePiece {
  std::basic_string_view<Char> text;
  bool endsLine = false;
};

class LineReader {
 public:
  // The reader keeps a view of `data`; the bytes must outlive it.
  explicit LineReader(std::string_view data) : data_(data) {}

  // fgets with a buffer of `bufferSize` bytes (at least 2 are used). False at the end of the data.
  bool ReadNarrow(std::size_t bufferSize, LinePiece<char>* piece);

  // fgetws with a buffer of `bufferSize` wide characters (at least 2 are used); the piece's text
  // stays valid until the next wide read. False at the end of the data.
  bool ReadWide(std::size_t bufferSize, LinePiece<char16_t>* piece);

  // Skips the rest of the current line including its end (what a value line read with an
  // unbounded buffer would consume). False at the end of the data.
  bool SkipLine();

  bool AtEnd() const { return position_ >= data_.size(); }
  std::size_t Position() const { return position_; }
  std::size_t Remaining() const { return data_.size() - position_; }
  // Bytes from the current position to the end of the current line (without the line end).
  std::size_t RestOfLineLength() const;

 private:
  std::string_view data_;
  std::size_t position_ = 0;
  std::u16string wide_;
};

