/*
 * Converts a placement list to the recovery text and back, with the two directions mirroring each
 * other field by field. Formatting appends the header and the placement lines, then hashes all of
 * that for the END line. Parsing walks line by line, collects placements, and accepts them only
 * when END matches the count and the bytes read so far. A change to the escaping, field order or
 * number format must be made on both sides, or files already on disk are reported as damaged.
 */
#include "fieldview/recovery/RecoveryFile.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::string_view kHeader = "MERROWGATE_RECOVERY 1\n";
constexpr int kFloatCount = 12;

// Multiplication wraps modulo 2^64, as this hash expects. The bytes are taken as unsigned char
// because a negative char would be sign-extended and alter the upper bits of the hash.
uint64_t Fnv1a(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

void AppendText(std::u16string_view text, std::string* out) {
  if (text.empty()) {
    out->append("%u0000");  // an empty text still takes its place among the fields
    return;
  }
  for (char16_t unit : text) {
    // Space and line feed fall outside this range and are escaped, which is what lets the file
    // split fields at spaces and records at line feeds. "%" is escaped because it starts an
    // escape.
    if (unit > 0x20 && unit < 0x7F && unit != u'%') {
      out->push_back(char(unit));
    } else {
      // Six characters and the terminator need seven bytes: U+4E2D becomes "%u4E2D".
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "%%u%04X", unsigned(unit));
      out->append(escaped);
    }
  }
}

bool ParseText(std::string_view token, std::u16string* out) {
  out->clear();
  if (token == "%u0000") return true;
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (token[i] != '%') {
      out->push_back(char16_t(static_cast<unsigned char>(token[i])));
      continue;
    }
    // An escape is exactly six characters, so one cut off by the end of the token is refused
    // before its digits are read. Lower-case hex is refused too, since the writer emits upper
    // case.
    if (i + 6 > token.size() || token[i + 1] != 'u') return false;
    unsigned value = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
      const char c = token[k];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) return false;
      value = value * 16 + unsigned(digit);
    }
    out->push_back(char16_t(value));
    // Skips five of the six characters; the loop's own increment takes the sixth.
    i += 5;
  }
  return true;
}

bool ParseFloat(std::string_view token, float* out) {
  // strtof needs a terminated string, and a token is only a view into the line. Without the copy
  // it could read on past the field.
  const std::string copy(token);
  char* end = nullptr;
  *out = std::strtof(copy.c_str(), &end);
  return end == copy.c_str() + copy.size() && !copy.empty() && std::isfinite(*out);
}

// Splits at single spaces; fields never hold spaces.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  // The <= makes a trailing space yield a last empty field, and two spaces in a row yield an empty
  // one between them, so stray spaces upset the field count instead of passing unnoticed.
  while (start <= line.size()) {
    const std::size_t space = line.find(' ', start);
    const std::size_t end = space == std::string_view::npos ? line.size() : space;
    fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

bool ParsePlacedLine(std::string_view line, PlacementSnapshot* placement) {
  const std::vector<std::string_view> fields = SplitFields(line);
  // Eighteen fields: the tag, the copy flag, four texts and twelve floats. Checking the count
  // first keeps the indexing below in range.
  if (fields.size() != 6 + kFloatCount || fields[0] != "PLACED") return false;
  if (fields[1] != "0" && fields[1] != "1") return false;
  placement->placeAsCopy = fields[1] == "1" ? 1 : 0;
  if (!ParseText(fields[2], &placement->name) || placement->name.empty() ||
      !ParseText(fields[3], &placement->modelIdentifier) ||
      !ParseText(fields[4], &placement->firstLevelPath) ||
      !ParseText(fields[5], &placement->definitionPath)) {
    return false;
  }
  float* targets[3] = {placement->transform.position, placement->transform.scale,
                       placement->transform.rotation};
  for (int i = 0; i < kFloatCount; ++i) {
    // Four values go to each array in turn: i = 6 reads field 12 into scale[2].
    if (!ParseFloat(fields[6 + i], &targets[i / 4][i % 4])) return false;
  }
  return true;
}

}  // namespace

std::string FormatRecoveryFile(const std::vector<PlacementSnapshot>& placements) {
  std::string text(kHeader);
  for (const PlacementSnapshot& placement : placements) {
    text.append("PLACED ");
    text.append(placement.placeAsCopy ? "1" : "0");
    for (std::u16string_view field : {std::u16string_view(placement.name),
                                      std::u16string_view(placement.modelIdentifier),
                                      std::u16string_view(placement.firstLevelPath),
                                      std::u16string_view(placement.definitionPath)}) {
      text.push_back(' ');
      AppendText(field, &text);
    }
    const float* sources[3] = {placement.transform.position, placement.transform.scale,
                               placement.transform.rotation};
    for (int i = 0; i < kFloatCount; ++i) {
      char number[32];
      std::snprintf(number, sizeof number, " %.9g", double(sources[i / 4][i % 4]));
      text.append(number);
    }
    text.push_back('\n');
  }
  char end[64];
  // The hash is taken before this line is appended, so it covers the header and the PLACED lines
  // but not END itself.
  std::snprintf(end, sizeof end, "END %zu %016" PRIx64 "\n", placements.size(), Fnv1a(text));
  text.append(end);
  return text;
}

bool ParseRecoveryFile(std::string_view text, std::vector<PlacementSnapshot>* placements,
                       std::string* error) {
  placements->clear();
  // Each failure goes through here, so placements collected from earlier lines never reach the
  // caller.
  auto fail = [&](std::string reason) {
    placements->clear();
    *error = std::move(reason);
    return false;
  };
  if (text.substr(0, kHeader.size()) != kHeader) return fail("it does not start with its header");
  std::size_t position = kHeader.size();
  int lineNumber = 1;
  while (position < text.size()) {
    ++lineNumber;
    const std::size_t feed = text.find('\n', position);
    if (feed == std::string_view::npos) return fail("it ends inside line " + std::to_string(lineNumber));
    const std::string_view line = text.substr(position, feed - position);
    // The END line is rebuilt from what was actually read and compared as a whole, so a different
    // count, checksum or spelling fails alike. position still points at the start of this line,
    // which gives the same byte range the writer hashed.
    if (line.rfind("END ", 0) == 0) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "END %zu %016" PRIx64, placements->size(),
                    Fnv1a(text.substr(0, position)));
      if (line != expected) return fail("its count or checksum does not match (line " +
                                        std::to_string(lineNumber) + ")");
      if (feed + 1 != text.size()) return fail("it goes on after its END line");
      return true;
    }
    PlacementSnapshot placement;
    if (!ParsePlacedLine(line, &placement)) return fail("line " + std::to_string(lineNumber) + " is damaged");
    placements->push_back(std::move(placement));
    position = feed + 1;
  }
  return fail("it has no END line (cut short)");
}
