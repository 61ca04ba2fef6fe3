// The undo and redo history of the field view's placements: placing a model, each confirmed
// move / scale / rotate of a placed model, and a deletion. Steps keep placement records and
// transforms by value (a few hundred bytes each, no model data), so the history holds
// kHistoryDepth steps; the oldest step is dropped when a new one would exceed it.
//
// The history does not touch the view itself: undo and redo call a PlacementTarget, which the
// view implements on its lists (and tests implement on a plain vector).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

#include "fieldview/history/PlacementSnapshot.h"

inline constexpr std::size_t kHistoryDepth = 1000;

// What undo and redo change: the placed models with their records. Rows are 1-based.
class PlacementTarget {
 public:
  virtual ~PlacementTarget() = default;
  // Brings back a placed model with its record at `row` (past the end: appended). False when its
  // model cannot be loaded; nothing is added then.
  virtual bool InsertPlacement(const PlacementSnapshot& placement, int32_t row) = 0;
  // Removes the placed model and the record named `name`. False when there is none.
  virtual bool RemovePlacement(std::u16string_view name) = 0;
  // Gives the placed model named `name` the transform. False when there is none.
  virtual bool SetPlacementTransform(std::u16string_view name, const PlacementTransform& transform) = 0;
};

class EditHistory {
 public:
  // A model was placed as record `row`. Clears what could be redone.
  void RecordPlacement(const PlacementSnapshot& placement, int32_t row);
  // A move, scale or rotation of the placed model `name` was confirmed. An adjustment that
  // changed nothing is not a step. Clears what could be redone.
  void RecordAdjustment(std::u16string_view name, const PlacementTransform& before,
                        const PlacementTransform& after);
  // The placed model of record `row` was deleted; `placement` is what it was just before.
  void RecordDeletion(const PlacementSnapshot& placement, int32_t row);

  // Undoes the newest step on `target`. False when there is none or the target refused it (the
  // step then stays where it was).
  bool Undo(PlacementTarget& target);
  // Re-applies the newest undone step exactly. False when there is none or the target refused.
  bool Redo(PlacementTarget& target);

  // Forgets every step (after an export: its lines are in the game's files).
  void Clear();

  std::size_t UndoCount() const { return undo_.size(); }
  std::size_t RedoCount() const { return redo_.size(); }

 private:
  enum class Kind { kPlacement, kAdjustment, kDeletion };
  struct Step {
    Kind kind;
    PlacementSnapshot placement;  // the record; for an adjustment only `name` is used
    int32_t row = 0;
    PlacementTransform before;  // adjustment: the transform before and after
    PlacementTransform after;
  };

  void Push(Step step);
  static bool Apply(const Step& step, bool forward, PlacementTarget& target);

  std::deque<Step> undo_;
  std::deque<Step> redo_;
};
