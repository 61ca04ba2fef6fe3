/*
 * Builds JSON text in out_ as the calls come in and places the commas itself. needsComma_ holds
 * one flag per open bracket, and afterKey_ marks that a key awaits its value. Nesting is not
 * checked: callers must pair each Begin with its End and follow each key with one value.
 */
#include "tools/model-info/JsonWriter.h"

#include <cmath>
#include <cstdio>

#include "platform/TextEncoding.h"

void JsonWriter::BeforeValue() {
  // The key has already written the comma, so its value must not add another: in {"a":1,"b":2} the
  // comma comes from Key("b").
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!needsComma_.empty()) {
    if (needsComma_.back()) out_ += ',';
    needsComma_.back() = true;
  }
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  out_ += bracket;
  needsComma_.push_back(false);
}

void JsonWriter::Close(char bracket) {
  out_ += bracket;
  // The enclosing level's flag was set when this bracket opened, so the next sibling gets its
  // comma.
  needsComma_.pop_back();
}

void JsonWriter::BeginObject() { Open('{'); }
void JsonWriter::EndObject() { Close('}'); }
void JsonWriter::BeginArray() { Open('['); }
void JsonWriter::EndArray() { Close(']'); }

void JsonWriter::Key(std::string_view key) {
  BeforeValue();
  Escaped(key);
  out_ += ':';
  afterKey_ = true;
}

void JsonWriter::Escaped(std::string_view utf8) {
  out_ += '"';
  for (char c : utf8) {
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof(escape), "\\u%04x", byte);
          out_ += escape;
        } else {
          out_ += c;
        }
    }
  }
  out_ += '"';
}

void JsonWriter::String(std::string_view utf8) {
  BeforeValue();
  // Messages may carry bytes of a damaged file; only valid UTF-8 goes out.
  Escaped(Utf16ToValidUtf8(Utf8ToUtf16(utf8)));
}

void JsonWriter::String(std::u16string_view text) {
  BeforeValue();
  Escaped(Utf16ToValidUtf8(text));
}

void JsonWriter::Number(double value) {
  BeforeValue();
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(value)) {
    out_ += "null";
    return;
  }
  char buffer[32];
  // Nine significant digits are enough to restore any 32-bit float exactly; 0.1f prints as
  // 0.100000001.
  std::snprintf(buffer, sizeof(buffer), "%.9g", value);
  out_ += buffer;
}

void JsonWriter::Integer(int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::Numbers(const float* values, int count) {
  BeginArray();
  for (int i = 0; i < count; ++i) Number(values[i]);
  EndArray();
}
