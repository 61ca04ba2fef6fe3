// The recovery file: the placements not yet exported, saved after every change so that a crash
// or a kill loses at most the last second of work. Its text form, one placement a line:
//
//   MERROWGATE_RECOVERY 1
//   PLACED <copy> <name> <model id> <first level path> <definition path> <12 floats>
//   END <count> <checksum>
//
// Texts are written as printable ASCII with "%uXXXX" for every other UTF-16 unit (and for "%"),
// so names of any script come back unit for unit; floats with nine significant digits, which
// gives the same float back. The checksum (FNV-1a, 64 bits, of every byte before the END line)
// and the count make a truncated or altered file recognisable as damaged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fieldview/history/PlacementSnapshot.h"

inline constexpr std::u16string_view kRecoveryFilePath = u"./placement_recovery.txt";
// Larger files are not ours: a million placements take about 300 MB.
inline constexpr std::size_t kMaxRecoveryFileBytes = 256u * 1024u * 1024u;

// The file's whole text for `placements`, in list order.
std::string FormatRecoveryFile(const std::vector<PlacementSnapshot>& placements);

// Reads a recovery file's text into `placements`. False with a one-line reason in `error` when
// the text is damaged (bad header, a bad line, a wrong count or checksum, no END line); the
// placements are then left empty.
bool ParseRecoveryFile(std::string_view text, std::vector<PlacementSnapshot>* placements,
                       std::string* error);
