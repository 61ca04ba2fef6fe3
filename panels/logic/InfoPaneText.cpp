/*
 * Turns the editing mode and the editing state into the texts, colours and numbers of the info
 * pane, without drawing. The mode number steers most of it: sub-modes are split into an operation
 * and an axis, and the remaining modes are matched by name. MakeInfoSnapshot gathers the state's
 * values into one object, from which AssistLinesOf builds its lines without going back to the
 * editing state. The metrics and the value text depend only on their arguments.
 */
#include "panels/logic/InfoPaneText.h"

#include <cstdio>

#include "fieldview/editing/PlacementRecord.h"
#include "platform/TextEncoding.h"

namespace {

constexpr std::u16string_view kConfirm = u"[左クリック]: 決定";
constexpr std::u16string_view kCancel = u"[右クリック]: キャンセル";
constexpr std::u16string_view kCamera = u"[+Shift]: カメラ操作";

// The header colour of a sub-mode: the placement colour on the cursor model, the highlight on
// the placed model.
InfoColor SubModeColor(int32_t mode) { return IsAdjustSubMode(mode) ? kInfoHighlight : kInfoPlacementHeader; }

// Axis 0 means no axis is chosen yet, so the help offers the X, Y and Z keys; axes 1 to 3 index
// kHeaders directly and drop those keys. The returned views refer to string literals, so they
// outlive this call.
ModeText SubModeText(int32_t mode) {
  const int32_t axis = SubModeAxis(mode);
  const InfoColor color = SubModeColor(mode);
  switch (SubModeOperation(mode)) {
    case EditOperation::kMove: {
      constexpr std::u16string_view kHeaders[4] = {u"<移動モード>", u"<X軸移動モード>", u"<Y軸移動モード>",
                                                   u"<Z軸移動モード>"};
      if (axis == 0) {
        return {kHeaders[0], color, {u"[X]: X軸移動", u"[Y]: Y軸移動", u"[Z]: Z軸移動", kConfirm, kCancel, kCamera}};
      }
      return {kHeaders[axis], color, {kConfirm, kCancel, kCamera}};
    }
    case EditOperation::kScale: {
      constexpr std::u16string_view kHeaders[4] = {u"<スケーリングモード>", u"<X軸スケーリングモード>",
                                                   u"<Y軸スケーリングモード>", u"<Z軸スケーリングモード>"};
      if (axis == 0) {
        return {kHeaders[0], color,
                {u"[X]: X軸スケール", u"[Y]: Y軸スケール", u"[Z]: Z軸スケール", kConfirm, kCancel, kCamera}};
      }
      return {kHeaders[axis], color, {kConfirm, kCancel, kCamera}};
    }
    case EditOperation::kRotate:
    default: {
      constexpr std::u16string_view kHeaders[4] = {u"<回転モード>", u"<X軸回転モード>", u"<Y軸回転モード>",
                                                   u"<Z軸回転モード>"};
      // Without an axis a click confirms nothing, so there is no confirm line.
      if (axis == 0) return {kHeaders[0], color, {u"[X]: X軸回転", u"[Y]: Y軸回転", u"[Z]: Z軸回転", kCancel, kCamera}};
      return {kHeaders[axis], color, {kConfirm, kCancel, kCamera}};
    }
  }
}

}  // namespace

ModeText ModeTextOf(int32_t mode) {
  // Sub-modes must be caught first: the switch below names only the base modes, and a sub-mode
  // would fall to the default and ask for a model to be selected.
  if (IsSubMode(mode)) return SubModeText(mode);
  switch (mode) {
    case MODE_PLACE:
      return {u"<モデル配置モード>", kInfoPlacementHeader,
              {u"[G]: モデル移動", u"[S]: モデル拡大・縮小", u"[R]: モデル回転", u"[左クリック]: モデル配置",
               u"[右クリック]: 移動モード", kCamera}};
    case MODE_VIEW:
      return {u"<移動モード>", kInfoMoveHeader, {u"[中クリック]モデル配置モード"}};
    case MODE_ADJUST:
      return {u"<配置モデル調整モード>", kInfoHighlight,
              {u"[G]: モデル移動", u"[S]: モデル拡大・縮小", u"[R]: モデル回転", u"[左クリック]: 配置決定",
               u"[右クリック]: キャンセル", kCamera}};
    case MODE_NO_MODEL:
    default:
      return {u"<移動モード>", kInfoMoveHeader, {u"モデルを選択してください"}};
  }
}

// Adjusting a placed model highlights all three values, a sub-mode only the one its operation
// changes, and the other modes none.
ValueHighlight HighlightOf(int32_t mode) {
  if (mode == MODE_ADJUST) return {true, true, true};
  if (!IsSubMode(mode)) return {false, false, false};
  const EditOperation operation = SubModeOperation(mode);
  return {operation == EditOperation::kMove, operation == EditOperation::kScale,
          operation == EditOperation::kRotate};
}

InfoValues ValuesOf(const EditingState& s) {
  const bool placed = s.editMode == MODE_ADJUST || IsAdjustSubMode(s.editMode);
  if (placed) return {s.placedPosition, s.placedScale, s.placedRotation};
  // The offset is taken off so that the pane shows the model's position, not the cursor's: point
  // (10, 0, 5) with offset (1, 0, 2) shows (9, 0, 3).
  const Float4 shown{s.cursorPoint.x - s.cursorOffset.x, s.cursorPoint.y - s.cursorOffset.y,
                     s.cursorPoint.z - s.cursorOffset.z, 0.0f};
  return {shown, s.cursorScale, s.cursorRotation};
}

std::u16string FormatInfoValue(const Float4& v) {
  // Room for the longest finite values: each takes up to 44 characters (sign, 39 digits, point, 3
  // decimals), so three with brackets and separators need 138 and the terminator.
  char text[160];
  std::snprintf(text, sizeof(text), "(%.03f, %.03f, %.03f)", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return Cp932ToUtf16(text);
}

InfoMetrics InfoMetricsOf(int32_t titleBarHeight, float dpiScale) {
  const double t = titleBarHeight;
  // A scale of zero or below, or NaN, counts as 1, which keeps the divisions below finite. Height
  // 40 at scale 2 gives smallPoints 5, valuePoints 6, linePitch 15 and boxUnit 18.
  const double dpi = dpiScale > 0.0f ? dpiScale : 1.0;
  InfoMetrics m;
  m.smallPoints = static_cast<float>(t * 0.25 / dpi);
  m.valuePoints = static_cast<float>(t * 0.3 / dpi);
  m.linePitch = m.smallPoints + 10.0f;
  m.boxUnit = 6.0f * static_cast<float>(dpi) + m.valuePoints;
  return m;
}

InfoSnapshot MakeInfoSnapshot(const EditingState& state, const PlacementRecord* picked) {
  InfoSnapshot snapshot;
  snapshot.editMode = state.editMode;
  snapshot.values = ValuesOf(state);
  snapshot.cellName.assign(state.cellName.View());
  if (picked != nullptr) snapshot.placementKind = picked->placeAsCopy == 0 ? u"ORIGINAL" : u"COPY";
  // Widening each char is enough for the ASCII characters of a number.
  for (char c : state.assist.typed.Text()) snapshot.typedNumber.push_back(static_cast<char16_t>(c));
  snapshot.groundAlign = state.assist.groundAlign;
  return snapshot;
}

std::vector<std::u16string> AssistLinesOf(const InfoSnapshot& snapshot) {
  std::vector<std::u16string> lines;
  if (!snapshot.typedNumber.empty()) {
    lines.push_back(u"Typed value: " + snapshot.typedNumber + u"  (Enter: confirm, Esc: cancel)");
  }
  if (snapshot.groundAlign) lines.push_back(u"Align to ground: on (Ctrl+G)");
  return lines;
}
