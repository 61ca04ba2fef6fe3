// A small JSON writer for one-line objects: keys and strings are escaped, UTF-16 text is written
// as UTF-8, non-finite numbers are written as null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class JsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The key of the next value inside an object.
  void Key(std::string_view key);

  void String(std::string_view utf8);
  void String(std::u16string_view text);
  void Number(double value);
  void Integer(int64_t value);
  void Bool(bool value);
  // An array of the given numbers.
  void Numbers(const float* values, int count);

  const std::string& Text() const { return out_; }

 private:
  void BeforeValue();
  // Starts or ends an object or an array.
  void Open(char bracket);
  void Close(char bracket);
  void Escaped(std::string_view utf8);

  std::string out_;
  std::vector<bool> needsComma_;  // one entry per open container
  bool afterKey_ = false;
};
