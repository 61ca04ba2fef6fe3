// What the info pane shows, as plain data: the header and help lines of each editing mode with
// their colours, which of the three values the mode highlights, the values of the model being
// edited, the pane's font sizes and line pitches, and the value text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fieldview/editing/EditingState.h"
#include "fieldview/editing/PlacementRecord.h"

struct InfoColor {
  uint8_t r, g, b;
};

inline constexpr InfoColor kInfoBackground{100, 80, 80};
inline constexpr InfoColor kInfoHelpColor{180, 160, 160};
inline constexpr InfoColor kInfoBoxColor{70, 50, 50};
inline constexpr InfoColor kInfoHighlight{255, 200, 0};
inline constexpr InfoColor kInfoPlacementHeader{255, 100, 150};
inline constexpr InfoColor kInfoMoveHeader{250, 220, 220};
inline constexpr InfoColor kInfoFileColor{240, 130, 80};

struct ModeText {
  std::u16string_view header;
  InfoColor headerColor;
  std::vector<std::u16string_view> help;  // one line each, in order
};

// The header, its colour and the help lines of `editMode` (a value outside 0..27 shows as 0).
ModeText ModeTextOf(int32_t editMode);

// Which values the mode highlights: position, scale, rotation.
struct ValueHighlight {
  bool position, scale, rotation;
};
ValueHighlight HighlightOf(int32_t editMode);

// The values shown: the cursor model's (cursorPoint - cursorOffset, its scale and rotation) in
// modes 0, 1, 2 and 4 to 15, the selected placed model's otherwise.
struct InfoValues {
  Float4 position, scale, rotation;
};
InfoValues ValuesOf(const EditingState& state);

// "(%.03f, %.03f, %.03f)" of x, y and z.
std::u16string FormatInfoValue(const Float4& value);

// Font sizes in points and the pitches derived from them, for title bar height T.
struct InfoMetrics {
  float smallPoints;  // T x 0.25 / dpiScale: mode texts and value labels
  float valuePoints;  // T x 0.3 / dpiScale: the file line, ORIGINAL / COPY and the values
  float linePitch;    // smallPoints + 10
  float boxUnit;      // 6 x dpiScale + valuePoints
};
InfoMetrics InfoMetricsOf(int32_t titleBarHeight, float dpiScale);

// Everything one paint of the info pane reads, copied under the view's editing lock.
struct InfoSnapshot {
  int32_t editMode = 0;
  InfoValues values{};
  std::u16string cellName;
  // "ORIGINAL" or "COPY" of the picked record; empty when no existing record is picked.
  std::u16string placementKind;
  // The number typed during the edit in progress ("-12.5"); empty when none.
  std::u16string typedNumber;
  bool groundAlign = false;
};

// The lines shown under the mode's help: the typed number and the "align to ground" setting
// (none when neither is in use).
std::vector<std::u16string> AssistLinesOf(const InfoSnapshot& snapshot);

// The snapshot of `state` with the picked record (null when none) of the placement list.
InfoSnapshot MakeInfoSnapshot(const EditingState& state, const PlacementRecord* pickedRecord);
