// Element selection, texts and number conversions shared by the COLLADA readers.
#include "model/collada/ColladaDocument.h"

#include <fast_float/fast_float.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstring>
#include <system_error>
#include <algorithm>
#include <limits>
#include <vector>

#include "platform/Numbers.h"
#include "platform/TextEncoding.h"
#include "platform/WorkerPool.h"

namespace collada {

namespace {

std::string_view Trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsXmlSpace(text[begin])) ++begin;
  while (end > begin && IsXmlSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool IsText(pugi::xml_node node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

}  // namespace

std::string_view LocalName(pugi::xml_node node) {
  std::string_view name = node.name();
  std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool IsElement(pugi::xml_node node, std::string_view name) {
  return node.type() == pugi::node_element && LocalName(node) == name;
}

bool Matches(pugi::xml_node node, const Step& step) {
  if (!IsElement(node, step.name)) return false;
  if (step.attribute.empty()) return true;
  for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    if (step.attribute == attribute.name()) return step.value == attribute.value();
  }
  return false;
}

pugi::xml_node FirstChild(pugi::xml_node parent, const Step& step) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (Matches(child, step)) return child;
  }
  return {};
}

pugi::xml_node NextSibling(pugi::xml_node node, const Step& step) {
  for (pugi::xml_node next = node.next_sibling(); next; next = next.next_sibling()) {
    if (Matches(next, step)) return next;
  }
  return {};
}

pugi::xml_node FirstAtPath(pugi::xml_node context, std::initializer_list<Step> steps) {
  pugi::xml_node found;
  ForEachAtPath(context, steps, [&](pugi::xml_node node) {
    if (!found) found = node;
  });
  return found;
}

bool Attribute(pugi::xml_node node, const char* name, std::string_view* value) {
  pugi::xml_attribute attribute = node.attribute(name);
  if (!attribute) return false;
  *value = attribute.value();
  return true;
}

bool IntAttribute(pugi::xml_node node, const char* name, int32_t* value) {
  std::string_view text;
  if (!Attribute(node, name, &text)) return false;
  *value = CAtoi(text);
  return true;
}

std::string_view TextOf(pugi::xml_node node, std::string* scratch) {
  // The common case, one text child, is returned in place: number texts can be megabytes long.
  pugi::xml_node first = node.first_child();
  if (first && IsText(first) && !first.next_sibling()) return Trim(first.value());
  scratch->clear();
  // Text of every descendant in document order, walked without recursion.
  pugi::xml_node current = node.first_child();
  while (current) {
    if (IsText(current)) scratch->append(current.value());
    if (current.type() == pugi::node_element && current.first_child()) {
      current = current.first_child();
      continue;
    }
    while (current && current != node && !current.next_sibling()) current = current.parent();
    if (!current || current == node) break;
    current = current.next_sibling();
  }
  return Trim(*scratch);
}

std::string_view DropFirst(std::string_view reference) {
  return reference.empty() ? reference : reference.substr(1);
}

std::size_t CutLength(int64_t count, int64_t factor) {
  if (count <= 0 || factor <= 0) return 0;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max() / 2;
  if (count > kMax / kCharsPerValue / factor) return static_cast<std::size_t>(kMax);
  return static_cast<std::size_t>(count * factor * kCharsPerValue - 1);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPower = 22;
constexpr uint64_t kMaxExactMantissa = uint64_t{1} << 53;
constexpr int kMaxMantissaDigits = 19;  // 10^19 - 1 still fits 64 bits

// The common number of the documents, [-]digits[.digits][e[+|-]digits] ending at a space or at the
// end of the text, with at most 19 digits whose value and power of ten are exact as doubles: the
// quotient or product of the two exact doubles is the correctly rounded value, the same double
// atof gives. Anything else returns false with `p` untouched.
inline bool ScanPlainFloat(const char*& p, const char* end, float* out) {
  const char* q = p;
  const bool negative = *q == '-';
  if (negative) ++q;
  uint64_t mantissa = 0;
  const char* digits = q;
  while (q < end && IsDigit(*q)) mantissa = mantissa * 10 + static_cast<unsigned>(*q++ - '0');
  int64_t count = q - digits;
  int64_t fraction = 0;
  if (q < end && *q == '.') {
    const char* first = ++q;
    while (q < end && IsDigit(*q)) mantissa = mantissa * 10 + static_cast<unsigned>(*q++ - '0');
    fraction = q - first;
    count += fraction;
  }
  if (count == 0 || count > kMaxMantissaDigits) return false;
  int64_t exponent = 0;
  if (q < end && (*q == 'e' || *q == 'E')) {
    ++q;
    const bool down = q < end && *q == '-';
    if (q < end && (*q == '-' || *q == '+')) ++q;
    const char* first = q;
    while (q < end && IsDigit(*q) && q - first < 4) exponent = exponent * 10 + (*q++ - '0');
    if (q == first) return false;
    if (down) exponent = -exponent;
  }
  if (q != end && !IsXmlSpace(*q)) return false;
  exponent -= fraction;
  if (mantissa > kMaxExactMantissa || exponent < -kMaxExactPower || exponent > kMaxExactPower) return false;
  double value = static_cast<double>(mantissa);
  value = exponent < 0 ? value / kExactPowersOfTen[-exponent] : value * kExactPowersOfTen[exponent];
  *out = static_cast<float>(negative ? -value : value);
  p = q;
  return true;
}

#ifdef __SSE2__
// The digit bytes of the 16 characters at `p` as bits (bit k for p[k]).
inline unsigned DigitBits(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i digits = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                       _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
  return static_cast<unsigned>(_mm_movemask_epi8(digits));
}

// The length of the digit run that starts at bit `from` (at most 16 - from).
inline unsigned DigitRun(unsigned bits, unsigned from) { return static_cast<unsigned>(__builtin_ctz(~(bits >> from))); }

// The value of the `n` (1 to 8) digits at `p`, without a branch per digit: the digits are moved to
// the top of eight bytes (the bytes below count as leading zeros) and combined pairwise by three
// multiplications. Reads eight bytes.
inline uint64_t EightDigitsValue(const char* p, unsigned n) {
  uint64_t value;
  std::memcpy(&value, p, sizeof(value));
  value = (value << (8 * (8 - n))) & 0x0F0F0F0F0F0F0F0Full;
  value = (value * 2561) >> 8;
  value = ((value & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
  return ((value & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
}

// Characters a short token may take, with the byte after it: the loads above stay inside.
constexpr std::ptrdiff_t kShortTokenRoom = 18;

// Up to eight digits followed by white space; false (p untouched) for anything else.
inline bool ScanShortUnsigned(const char*& p, const char* end, int32_t* out) {
  if (end - p < kShortTokenRoom) return false;
  const unsigned run = DigitRun(DigitBits(p), 0);
  if (run == 0 || run > 8 || !IsXmlSpace(p[run])) return false;
  *out = static_cast<int32_t>(EightDigitsValue(p, run));
  p += run;
  return true;
}

// [-]digits[.digits] with at most eight digits on each side, followed by white space: the exact
// mantissa over an exact power of ten, the correctly rounded double that atof gives (as in
// ScanPlainFloat). False (p untouched) for anything else.
inline bool ScanShortFloat(const char*& p, const char* end, float* out) {
  const char* q = p;
  const bool negative = *q == '-';
  if (negative) ++q;
  if (end - q < kShortTokenRoom) return false;
  const unsigned bits = DigitBits(q);
  const unsigned whole = DigitRun(bits, 0);
  if (whole > 8) return false;
  unsigned fraction = 0;
  unsigned stop = whole;
  if (q[whole] == '.') {
    fraction = DigitRun(bits, whole + 1);
    if (fraction > 8) return false;
    stop = whole + 1 + fraction;
  }
  if (whole + fraction == 0 || !IsXmlSpace(q[stop])) return false;
  uint64_t mantissa = whole > 0 ? EightDigitsValue(q, whole) : 0;
  if (fraction > 0) {
    mantissa = mantissa * static_cast<uint64_t>(kExactPowersOfTen[fraction]) + EightDigitsValue(q + whole + 1, fraction);
  }
  if (mantissa > kMaxExactMantissa) return false;
  const double value = static_cast<double>(mantissa) / kExactPowersOfTen[fraction];
  *out = static_cast<float>(negative ? -value : value);
  p = q + stop;
  return true;
}
#endif

// atof of one token. Plain decimal numbers, "inf" and "nan" go straight to fast_float, which
// CAtof also uses for them, so the results are the same; tokens that start with a blank or "+",
// and hexadecimal ones, take the general conversion.
inline float ScanFloat(const char*& p, const char* end) {
  float value = 0;
#ifdef __SSE2__
  if (ScanShortFloat(p, end, &value)) return value;
#endif
  if (ScanPlainFloat(p, end, &value)) return value;
  const char* start = p;
  char c = *p;
  const char* q = c == '-' ? p + 1 : p;
  bool general = IsCBlank(static_cast<unsigned char>(c)) || c == '+' ||
                 (end - q >= 2 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X'));
  if (!general) {
    double parsed = 0;
    auto result = fast_float::from_chars(p, end, parsed);
    if (result.ec == std::errc()) {
      value = static_cast<float>(parsed);
      p = result.ptr;
    }
  }
  while (p < end && !IsXmlSpace(*p)) ++p;
  if (general) value = CAtofFloat(std::string_view(start, static_cast<std::size_t>(p - start)));
  return value;
}

// atoi of one token: up to nine digits with an optional "-" are converted here; longer or
// unusual tokens take the general conversion (which wraps as the C run-time does).
inline int32_t ScanInt(const char*& p, const char* end) {
#ifdef __SSE2__
  int32_t fast;
  if (ScanShortUnsigned(p, end, &fast)) return fast;
#endif
  const char* start = p;
  bool negative = *p == '-';
  if (negative) ++p;
  const char* digits = p;
  int32_t value = 0;
  while (p < end && p - digits < 9 && IsDigit(*p)) value = value * 10 + (*p++ - '0');
  if (p > digits && (p == end || IsXmlSpace(*p))) return negative ? -value : value;
  while (p < end && !IsXmlSpace(*p)) ++p;
  return CAtoi(std::string_view(start, static_cast<std::size_t>(p - start)));
}

template <class T, T (*Scan)(const char*&, const char*)>
std::size_t ConvertTokens(std::string_view text, std::size_t* position, T* out, std::size_t max) {
  const char* p = text.data() + *position;
  const char* end = text.data() + text.size();
  std::size_t n = 0;
  while (n < max) {
    while (p < end && IsXmlSpace(*p)) ++p;
    if (p == end) break;
    out[n++] = Scan(p, end);
  }
  *position = static_cast<std::size_t>(p - text.data());
  return n;
}

}  // namespace

std::size_t ConvertFloats(std::string_view text, std::size_t* position, float* out, std::size_t max) {
  return ConvertTokens<float, ScanFloat>(text, position, out, max);
}

std::size_t ConvertInts(std::string_view text, std::size_t* position, int32_t* out, std::size_t max) {
  return ConvertTokens<int32_t, ScanInt>(text, position, out, max);
}

namespace {

// Texts shorter than this are converted on the calling thread.
constexpr std::size_t kParallelTextBytes = 256 * 1024;

// A token starts at every non-space that follows a space (or the start); written without a
// carried state so that the compiler can vectorise it.
// The four tests are combined with bitwise operators, which keep the loop free of branches.
inline unsigned SpaceBit(unsigned char c) {
  return static_cast<unsigned>(c == ' ') | static_cast<unsigned>(c == '\t') | static_cast<unsigned>(c == '\n') |
         static_cast<unsigned>(c == '\r');
}

#ifdef __SSE2__
// The set bits of a 16-bit mask (the baseline instruction set has no population count).
inline std::size_t BitsSet16(unsigned m) {
  m = m - ((m >> 1) & 0x5555u);
  m = (m & 0x3333u) + ((m >> 2) & 0x3333u);
  m = (m + (m >> 4)) & 0x0F0Fu;
  return (m + (m >> 8)) & 0x1Fu;
}

// The white space bytes of 16 characters as a byte mask.
inline __m128i SpaceMask(__m128i bytes) {
  const __m128i space = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')));
  const __m128i lines = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
  return _mm_or_si128(space, lines);
}
#endif

std::size_t CountTokens(const char* text, const char* end) {
  if (text >= end) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  std::size_t count = SpaceBit(p[0]) ^ 1u;
  const std::size_t n = static_cast<std::size_t>(end - text);
  std::size_t i = 1;
#ifdef __SSE2__
  // Sixteen characters at a time: a token starts where a non-space follows a space.
  for (; i + 16 <= n; i += 16) {
    const __m128i here = SpaceMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    const __m128i before = SpaceMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1)));
    count += BitsSet16(static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(here, before))));
  }
#endif
  for (; i < n; ++i) count += (SpaceBit(p[i]) ^ 1u) & SpaceBit(p[i - 1]);
  return count;
}

template <class T, T (*Scan)(const char*&, const char*)>
int64_t ConvertAll(std::string_view text, int64_t limit, const std::function<T*(int64_t)>& room) {
  if (limit == 0 || text.empty()) return 0;
  int chunks = static_cast<int>(
      std::min<std::size_t>(static_cast<std::size_t>(UsableCores()), text.size() / kParallelTextBytes + 1));
  // Chunk k is [bounds[k], bounds[k + 1]); every bound but the ends falls on a space.
  std::vector<std::size_t> bounds(static_cast<std::size_t>(chunks) + 1, text.size());
  bounds[0] = 0;
  for (int k = 1; k < chunks; ++k) {
    std::size_t at = std::max(bounds[static_cast<std::size_t>(k) - 1], text.size() / static_cast<std::size_t>(chunks) * static_cast<std::size_t>(k));
    while (at < text.size() && !IsXmlSpace(text[at])) ++at;
    bounds[static_cast<std::size_t>(k)] = at;
  }
  std::vector<int64_t> counts(static_cast<std::size_t>(chunks), 0);
  ParallelFor(chunks, [&](int k) {
    counts[static_cast<std::size_t>(k)] = static_cast<int64_t>(
        CountTokens(text.data() + bounds[static_cast<std::size_t>(k)], text.data() + bounds[static_cast<std::size_t>(k) + 1]));
  });
  std::vector<int64_t> offsets(static_cast<std::size_t>(chunks) + 1, 0);
  for (int k = 0; k < chunks; ++k) offsets[static_cast<std::size_t>(k) + 1] = offsets[static_cast<std::size_t>(k)] + counts[static_cast<std::size_t>(k)];
  int64_t total = offsets.back();
  if (limit >= 0 && total > limit) total = limit;
  if (total == 0) return 0;
  T* out = room(total);
  ParallelFor(chunks, [&](int k) {
    std::size_t index = static_cast<std::size_t>(k);
    int64_t first = offsets[index];
    if (first >= total) return;
    std::size_t want = static_cast<std::size_t>(std::min(offsets[index + 1], total) - first);
    std::string_view piece = text.substr(0, bounds[index + 1]);
    std::size_t position = bounds[index];
    ConvertTokens<T, Scan>(piece, &position, out + first, want);
  });
  return total;
}

}  // namespace

int64_t ConvertAllFloats(std::string_view text, int64_t limit, const std::function<float*(int64_t)>& room) {
  return ConvertAll<float, ScanFloat>(text, limit, room);
}

int64_t ConvertAllInts(std::string_view text, int64_t limit, const std::function<int32_t*(int64_t)>& room) {
  return ConvertAll<int32_t, ScanInt>(text, limit, room);
}

int64_t ReadFloatArray(pugi::xml_node floatArray, int32_t count, int64_t limit,
                       const std::function<float*(int64_t)>& room, std::string* scratch) {
  return ConvertAllFloats(Cut(TextOf(floatArray, scratch), CutLength(count)), limit, room);
}

void* AppendZeroed(GrowArray* array, int64_t n) { return GrowArrayAppendZeroed(array, n); }


int ReadMatrix(std::string_view text, Matrix16* matrix) {
  std::memset(matrix, 0, sizeof(*matrix));
  int read = 0;
  ForEachFloat(text, 16, [&](float value) { matrix->m[read++] = value; });
  return read;
}

std::u16string ToUtf16(std::string_view utf8) { return Utf8ToUtf16(utf8); }

std::unordered_map<std::u16string, ModelBone*> BonesByName(const ModelData* model) {
  std::unordered_map<std::u16string, ModelBone*> bones;
  for (int64_t i = 0; i < GrowArrayCount(model->boneArray); ++i) {
    ModelBone* bone = RecordAt<ModelBone>(model->boneArray, i);
    if (bone != nullptr) bones.emplace(std::u16string(bone->name.View()), bone);
  }
  return bones;
}

void AssignText(Text1024* target, std::string_view utf8) {
  // Record texts hold 1023 units, so longer names need not be converted in full.
  constexpr std::size_t kMaxBytes = 4 * 1024;
  if (utf8.size() > kMaxBytes) utf8 = utf8.substr(0, kMaxBytes);
  target->Assign(Utf8ToUtf16(utf8));
}

void Warn(const ColladaDocument& document, const std::string& message) {
  ::Warn(document.warnings, "collada: " + message);
}

std::string Quote(std::string_view text) {
  constexpr std::size_t kMaxShown = 64;
  std::string shown = "\"";
  for (std::size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    shown += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
  }
  if (text.size() > kMaxShown) shown += "...";
  shown += '"';
  return shown;
}

}  // namespace collada
