// CP932 goes through glibc's iconv; one conversion descriptor per thread and direction is opened
// on first use and kept. UTF-8 is converted by hand.
#include "platform/TextEncoding.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>

// iconv reads and writes UTF-16LE bytes straight into char16_t buffers.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// A per-thread iconv descriptor, closed when the thread ends.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (Valid()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  void Reset() { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }
  iconv_t Get() const { return handle_; }

 private:
  iconv_t handle_;
};

Converter& FromCp932() {
  thread_local Converter converter("UTF-16LE", "CP932");
  return converter;
}

Converter& ToCp932() {
  thread_local Converter converter("CP932", "UTF-16LE");
  return converter;
}

bool IsAscii(const unsigned char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] >= 0x80) return false;
  }
  return true;
}

}  // namespace

void AppendCp932ToUtf16(std::string_view bytes, std::u16string* out) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (IsAscii(data, bytes.size())) {
    std::size_t base = out->size();
    out->resize(base + bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) (*out)[base + i] = data[i];
    return;
  }
  Converter& converter = FromCp932();
  if (!converter.Valid()) {
    for (unsigned char c : bytes) out->push_back(c < 0x80 ? c : kReplacement);
    return;
  }
  converter.Reset();
  // A CP932 character never gives more UTF-16 units than it has bytes.
  std::size_t base = out->size();
  out->resize(base + bytes.size());
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* outStart = reinterpret_cast<char*>(out->data() + base);
  char* outPtr = outStart;
  std::size_t outLeft = bytes.size() * sizeof(char16_t);
  while (inLeft > 0) {
    std::size_t result = iconv(converter.Get(), &in, &inLeft, &outPtr, &outLeft);
    if (result != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) break;  // cannot happen: the output is sized for the worst case
    // EILSEQ or EINVAL: replace one byte and go on after it.
    char16_t replacement = kReplacement;
    std::memcpy(outPtr, &replacement, sizeof(replacement));
    outPtr += sizeof(char16_t);
    outLeft -= sizeof(char16_t);
    ++in;
    --inLeft;
    converter.Reset();
  }
  std::size_t produced = static_cast<std::size_t>(outPtr - outStart) / sizeof(char16_t);
  out->resize(base + produced);
}

std::u16string Cp932ToUtf16(std::string_view bytes) {
  std::u16string out;
  AppendCp932ToUtf16(bytes, &out);
  return out;
}

std::string Utf16ToCp932(std::u16string_view text) {
  std::string out;
  bool ascii = true;
  for (char16_t unit : text) {
    if (unit >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i]);
    return out;
  }
  Converter& converter = ToCp932();
  out.reserve(text.size() * 2);
  // Converts one character at a time so that a character CP932 lacks costs only itself.
  std::size_t i = 0;
  while (i < text.size()) {
    char16_t unit = text[i];
    if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
      ++i;
      continue;
    }
    std::size_t units = 1;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      units = 2;
    }
    bool converted = false;
    if (converter.Valid() && !(unit >= 0xD800 && unit <= 0xDFFF && units == 1)) {
      converter.Reset();
      char16_t source[2] = {text[i], units == 2 ? text[i + 1] : u'\0'};
      char* in = reinterpret_cast<char*>(source);
      std::size_t inLeft = units * sizeof(char16_t);
      char buffer[8];
      char* outPtr = buffer;
      std::size_t outLeft = sizeof(buffer);
      if (iconv(converter.Get(), &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
          inLeft == 0) {
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        converted = true;
      }
    }
    if (!converted) out.push_back('?');
    i += units;
  }
  return out;
}

namespace {

// A byte that is not part of valid UTF-8 travels through UTF-16 as a lone low surrogate
// U+DC80 + (byte - 0x80), so that a file name from another system comes back byte for byte.
constexpr char16_t kEscapeFirst = 0xDC80;
constexpr char16_t kEscapeLast = 0xDCFF;

char16_t EscapeByte(unsigned char byte) { return static_cast<char16_t>(kEscapeFirst + (byte - 0x80)); }

std::string Utf16ToUtf8With(std::u16string_view text, bool keepEscapes) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t code = text[i++];
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (text[i] - 0xDC00);
        ++i;
      } else {
        code = kReplacement;
      }
    } else if (code >= kEscapeFirst && code <= kEscapeLast && keepEscapes) {
      out.push_back(static_cast<char>(0x80 + (code - kEscapeFirst)));
      continue;
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      code = kReplacement;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) { return Utf16ToUtf8With(text, true); }

std::string Utf16ToValidUtf8(std::u16string_view text) { return Utf16ToUtf8With(text, false); }

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    unsigned char lead = data[i];
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    int extra = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      code = lead & 0x1F;
      minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      code = lead & 0x0F;
      minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      code = lead & 0x07;
      minimum = 0x10000;
    } else {
      out.push_back(EscapeByte(lead));
      ++i;
      continue;
    }
    int taken = 0;
    while (taken < extra && i + 1 + static_cast<std::size_t>(taken) < size &&
           (data[i + 1 + static_cast<std::size_t>(taken)] & 0xC0) == 0x80) {
      code = (code << 6) | (data[i + 1 + static_cast<std::size_t>(taken)] & 0x3F);
      ++taken;
    }
    if (taken < extra || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      // Only the lead byte is escaped; its would-be continuation bytes are looked at again (each
      // one is escaped in turn), so every byte of the sequence comes back.
      out.push_back(EscapeByte(lead));
      ++i;
      continue;
    }
    i += 1 + static_cast<std::size_t>(extra);
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}
