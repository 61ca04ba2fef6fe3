/*
 * Keeps edits as two stacks of steps, newest at the back. Recording pushes onto the undo stack,
 * while Undo and Redo have Apply call the target and then move the step to the other stack. Each
 * kind of step carries enough to run both ways: placement and deletion mirror each other, and an
 * adjustment holds both transforms.
 */
#include "fieldview/history/EditHistory.h"

#include <utility>

void EditHistory::RecordPlacement(const PlacementSnapshot& placement, int32_t row) {
  Push({Kind::kPlacement, placement, row, {}, {}});
}

void EditHistory::RecordAdjustment(std::u16string_view name, const PlacementTransform& before,
                                   const PlacementTransform& after) {
  // The floats are compared exactly; returning here also leaves the redo steps intact.
  if (before == after) return;
  PlacementSnapshot named;
  named.name = std::u16string(name);
  Push({Kind::kAdjustment, std::move(named), 0, before, after});
}

void EditHistory::RecordDeletion(const PlacementSnapshot& placement, int32_t row) {
  Push({Kind::kDeletion, placement, row, {}, {}});
}

void EditHistory::Push(Step step) {
  // Undone steps assume the state before this edit, so they can't be re-applied after it.
  redo_.clear();
  undo_.push_back(std::move(step));
  while (undo_.size() > kHistoryDepth) undo_.pop_front();
}

// Forward re-applies a step as it happened; backward undoes it.
bool EditHistory::Apply(const Step& step, bool forward, PlacementTarget& target) {
  switch (step.kind) {
    case Kind::kPlacement:
      return forward ? target.InsertPlacement(step.placement, step.row)
                     : target.RemovePlacement(step.placement.name);
    case Kind::kDeletion:
      return forward ? target.RemovePlacement(step.placement.name)
                     : target.InsertPlacement(step.placement, step.row);
    case Kind::kAdjustment:
      return target.SetPlacementTransform(step.placement.name, forward ? step.after : step.before);
  }
  return false;
}

bool EditHistory::Undo(PlacementTarget& target) {
  // The step moves only after the target accepts it, so a refused undo can be tried again.
  if (undo_.empty() || !Apply(undo_.back(), false, target)) return false;
  redo_.push_back(std::move(undo_.back()));
  undo_.pop_back();
  return true;
}

bool EditHistory::Redo(PlacementTarget& target) {
  if (redo_.empty() || !Apply(redo_.back(), true, target)) return false;
  undo_.push_back(std::move(redo_.back()));
  redo_.pop_back();
  return true;
}

void EditHistory::Clear() {
  undo_.clear();
  redo_.clear();
}
