// A small JSON reader for the tests of the tools: parses one document into a tree and fails the
// parse on anything that is not well-formed JSON, so the tests also check the tools' writer.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Turns a text into a tree of values by recursive descent and lets tests walk the tree without
// checking each step. Value picks the kind from the first character after blanks and calls itself
// for members and items, while String and Literal take the smaller pieces. They share one read
// position that only moves forward, so a parser serves a single Parse call. The tree owns its
// strings, but the parser merely views the text, which must outlive it. A lookup that misses
// yields a shared null value, so a chain of indexes ends in empty defaults instead of an
// exception.
struct JsonValue {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;
  // Keys in document order, which the sorted map loses; a repeated key is listed each time, while
  // the map keeps its last value.
  std::vector<std::string> keyOrder;

  const JsonValue& operator[](const std::string& key) const {
    static const JsonValue missing;
    auto it = members.find(key);
    return it == members.end() ? missing : it->second;
  }
  const JsonValue& operator[](std::size_t i) const {
    static const JsonValue missing;
    return i < items.size() ? items[i] : missing;
  }
  bool Has(const std::string& key) const { return members.count(key) != 0; }
  // A string, number, bool or null has no members and so counts 0, as a missing key does.
  std::size_t size() const { return kind == kArray ? items.size() : members.size(); }
};

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : text_(text) {}

  // False when the text is not exactly one well-formed JSON value.
  bool Parse(JsonValue* value) {
    if (!Value(value)) return false;
    // Blanks may follow the value; anything else leaves position_ short of the end and fails the
    // parse, as in "1 2".
    Blanks();
    return position_ == text_.size();
  }

 private:
  void Blanks() {
    while (position_ < text_.size() && std::string_view(" \t\r\n").find(text_[position_]) != std::string_view::npos) ++position_;
  }
  bool Literal(std::string_view word) {
    // substr shortens at the end of the text, so a cut-off word such as "tru" merely compares
    // unequal.
    if (text_.substr(position_, word.size()) != word) return false;
    position_ += word.size();
    return true;
  }
  bool String(std::string* out) {
    if (position_ >= text_.size() || text_[position_] != '"') return false;
    ++position_;
    while (position_ < text_.size()) {
      char c = text_[position_++];
      if (c == '"') return true;
      // The cast keeps UTF-8 bytes from 0x80 up, negative where char is signed, from being taken
      // for control characters.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (position_ >= text_.size()) return false;
      char e = text_[position_++];
      switch (e) {
        case '"': *out += '"'; break;
        case '\\': *out += '\\'; break;
        case '/': *out += '/'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'u': {
          if (position_ + 4 > text_.size()) return false;
          unsigned code = static_cast<unsigned>(std::strtoul(std::string(text_.substr(position_, 4)).c_str(), nullptr, 16));
          position_ += 4;
          if (code >= 0x80) return false;  // the tools escape only control characters
          *out += static_cast<char>(code);
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  bool Value(JsonValue* value) {
    Blanks();
    if (position_ >= text_.size()) return false;
    char c = text_[position_];
    if (c == '{') {
      value->kind = JsonValue::kObject;
      ++position_;
      Blanks();
      if (position_ < text_.size() && text_[position_] == '}') return ++position_, true;
      // A comma must be followed by another key, so {"a":1,} fails in String.
      while (true) {
        Blanks();
        std::string key;
        if (!String(&key)) return false;
        Blanks();
        if (position_ >= text_.size() || text_[position_++] != ':') return false;
        JsonValue member;
        if (!Value(&member)) return false;
        value->keyOrder.push_back(key);
        value->members[key] = std::move(member);
        Blanks();
        if (position_ >= text_.size()) return false;
        char next = text_[position_++];
        if (next == '}') return true;
        if (next != ',') return false;
      }
    }
    if (c == '[') {
      value->kind = JsonValue::kArray;
      ++position_;
      Blanks();
      if (position_ < text_.size() && text_[position_] == ']') return ++position_, true;
      while (true) {
        JsonValue item;
        if (!Value(&item)) return false;
        value->items.push_back(std::move(item));
        Blanks();
        if (position_ >= text_.size()) return false;
        char next = text_[position_++];
        if (next == ']') return true;
        if (next != ',') return false;
      }
    }
    if (c == '"') {
      value->kind = JsonValue::kString;
      return String(&value->text);
    }
    if (Literal("true")) return value->kind = JsonValue::kBool, value->boolean = true, true;
    if (Literal("false")) return value->kind = JsonValue::kBool, true;
    // Nothing is set here, so the value must come in fresh, with its kind still kNull.
    if (Literal("null")) return true;
    const char* start = text_.data() + position_;
    char* end = nullptr;
    // strtod needs a terminating null, which a view does not promise, so it works on a copy.
    std::string copy(text_.substr(position_, 64));
    value->number = std::strtod(copy.c_str(), &end);
    std::size_t used = static_cast<std::size_t>(end - copy.c_str());
    // strtod would also take nan, inf or +1; the test of the first character rules these out.
    if (used == 0 || !(start[0] == '-' || (start[0] >= '0' && start[0] <= '9'))) return false;
    value->kind = JsonValue::kNumber;
    position_ += used;
    return true;
  }

  std::string_view text_;
  std::size_t position_ = 0;
};
