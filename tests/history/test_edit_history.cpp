/*
 * Checks that undo and redo walk a list of recorded edits back and forth without losing or
 * altering a placement. A session changes its own list first and then records the step; Undo and
 * Redo later act on that same list through the target interface. List and history must therefore
 * stay in step: placements are found again by name, and rows count from 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fieldview/history/EditHistory.h"

namespace {

// The placements as a plain list, as the placement list shows them.
class ListTarget : public PlacementTarget {
 public:
  // A row of 0 or less goes to the front and one past the end is appended: with two rows, row 2
  // gives index 1 and row 9 gives index 2. The path missing.mdl is refused before the list is
  // touched, so a test can make an undo fail.
  bool InsertPlacement(const PlacementSnapshot& placement, int32_t row) override {
    if (placement.firstLevelPath == u"missing.mdl") return false;
    const std::size_t at = std::min<std::size_t>(std::size_t(std::max(row, 1) - 1), rows.size());
    rows.insert(rows.begin() + std::ptrdiff_t(at), placement);
    return true;
  }
  bool RemovePlacement(std::u16string_view name) override {
    for (auto it = rows.begin(); it != rows.end(); ++it) {
      if (it->name == name) {
        // The erase invalidates the iterator, so the loop must end here; only the first row of
        // that name goes.
        rows.erase(it);
        return true;
      }
    }
    return false;
  }
  bool SetPlacementTransform(std::u16string_view name, const PlacementTransform& transform) override {
    for (PlacementSnapshot& row : rows) {
      if (row.name == name) {
        row.transform = transform;
        return true;
      }
    }
    return false;
  }
  // The last name is followed by a space too, so two rows read "a b " and an empty list gives "".
  std::string Names() const {
    std::string names;
    for (const PlacementSnapshot& row : rows) names += std::string(row.name.begin(), row.name.end()) + " ";
    return names;
  }
  std::vector<PlacementSnapshot> rows;
};

PlacementSnapshot Placement(const char* name, int32_t copy = 0) {
  PlacementSnapshot placement;
  // Widens char by char, which is right only for ASCII names.
  placement.name = std::u16string(name, name + std::char_traits<char>::length(name));
  placement.modelIdentifier = u"rock";
  placement.firstLevelPath = u"./model/rock/rock.mdl";
  placement.definitionPath = u"./model/rock/rock.mdf";
  placement.placeAsCopy = copy;
  placement.transform.position[0] = 10.0f;
  return placement;
}

PlacementTransform MovedTo(float x) {
  PlacementTransform transform;
  transform.position[0] = x;
  return transform;
}

// A user who places, edits and deletes through the view: each action changes the list and records
// its step, as the view does.
struct Session {
  void Place(const char* name, int32_t copy = 0) {
    PlacementSnapshot placement = Placement(name, copy);
    list.rows.push_back(placement);
    // The row was appended, so the new size is its row counted from 1.
    history.RecordPlacement(placement, int32_t(list.rows.size()));
  }
  void Move(const char* name, float x) {
    for (PlacementSnapshot& row : list.rows) {
      if (row.name == std::u16string(name, name + std::char_traits<char>::length(name))) {
        // Copied before the overwrite, since the step needs both ends. It is recorded even when
        // they are equal; dropping such a step is left to the history.
        const PlacementTransform before = row.transform;
        row.transform = MovedTo(x);
        history.RecordAdjustment(row.name, before, row.transform);
      }
    }
  }
  void Delete(int32_t row) {
    // Must be a copy: the erase destroys the row, and the history needs the whole record to bring
    // it back.
    const PlacementSnapshot placement = list.rows[std::size_t(row - 1)];
    list.rows.erase(list.rows.begin() + (row - 1));
    history.RecordDeletion(placement, row);
  }
  ListTarget list;
  EditHistory history;
};

TEST(EditHistory, SequencesOfStepsUndoAndRedo) {
  const struct {
    const char* name;
    void (*script)(Session&);
    const char* names;
    std::size_t undoCount;
    std::size_t redoCount;
  } cases[] = {
      {"place three, undo two, redo one",
       [](Session& s) {
         s.Place("a"); s.Place("b"); s.Place("c");
         s.history.Undo(s.list); s.history.Undo(s.list); s.history.Redo(s.list);
       },
       "a b ", 2, 1},
      {"undo a deletion brings the record back at its old row",
       [](Session& s) {
         s.Place("a"); s.Place("b"); s.Place("c"); s.Delete(2);
         s.history.Undo(s.list);
       },
       "a b c ", 3, 1},
      {"redo a deletion removes it again",
       [](Session& s) {
         s.Place("a"); s.Place("b"); s.Delete(1);
         s.history.Undo(s.list); s.history.Redo(s.list);
       },
       "b ", 3, 0},
      {"a new step clears what could be redone",
       [](Session& s) {
         s.Place("a"); s.Place("b"); s.history.Undo(s.list); s.Place("c");
       },
       "a c ", 2, 0},
      {"undo past the start does nothing",
       [](Session& s) {
         s.Place("a"); s.history.Undo(s.list); s.history.Undo(s.list);
       },
       "", 0, 1},
  };
  // A fresh session per case keeps steps from carrying over. Three placements and a deletion make
  // four steps, so one undo leaves 3 to undo and 1 to redo.
  for (const auto& c : cases) {
    Session session;
    c.script(session);
    EXPECT_EQ(session.list.Names(), c.names) << c.name;
    EXPECT_EQ(session.history.UndoCount(), c.undoCount) << c.name;
    EXPECT_EQ(session.history.RedoCount(), c.redoCount) << c.name;
  }
}

TEST(EditHistory, AdjustmentsUndoToTheTransformBeforeAndRedoExactly) {
  Session session;
  session.Place("a");
  session.Move("a", 20.0f);
  session.Move("a", 30.5f);
  session.Move("a", 30.5f);  // a confirmation that changed nothing is no step
  EXPECT_EQ(session.history.UndoCount(), 3u);

  ASSERT_TRUE(session.history.Undo(session.list));
  EXPECT_EQ(session.list.rows[0].transform.position[0], 20.0f);
  ASSERT_TRUE(session.history.Undo(session.list));
  EXPECT_EQ(session.list.rows[0].transform.position[0], 10.0f);
  ASSERT_TRUE(session.history.Redo(session.list));
  ASSERT_TRUE(session.history.Redo(session.list));
  EXPECT_EQ(session.list.rows[0].transform.position[0], 30.5f);
}

TEST(EditHistory, AnUndoneDeletionKeepsNameDefinitionTransformAndCopy) {
  Session session;
  session.Place("p0p0_rock_000");
  session.Place("p0p0_rock_001", 1);
  session.Move("p0p0_rock_001", -7.25f);
  // Taken after the move, so the comparison covers x at -7.25 as well as the copy flag.
  const PlacementSnapshot before = session.list.rows[1];
  session.Delete(2);
  ASSERT_TRUE(session.history.Undo(session.list));
  ASSERT_EQ(session.list.rows.size(), 2u);
  EXPECT_EQ(session.list.rows[1], before);
}

TEST(EditHistory, ARefusedStepStaysToBeTriedAgain) {
  Session session;
  PlacementSnapshot lost = Placement("a");
  lost.firstLevelPath = u"missing.mdl";
  session.list.rows.push_back(lost);
  session.history.RecordDeletion(lost, 1);
  session.list.rows.clear();
  // The target refuses the insert, so the step must not move to the redo side.
  EXPECT_FALSE(session.history.Undo(session.list));
  EXPECT_EQ(session.history.UndoCount(), 1u);
  EXPECT_EQ(session.history.RedoCount(), 0u);
}

TEST(EditHistory, ClearForgetsEverythingAndTheDepthIsBounded) {
  Session session;
  for (int i = 0; i < 1005; ++i) {
    std::string name = "m";
    name.append(std::to_string(i));
    session.Place(name.c_str());
  }
  EXPECT_EQ(session.history.UndoCount(), 1000u);
  // Undo removes m1004 first and m5 last, then returns false, which ends the loop.
  int undone = 0;
  while (session.history.Undo(session.list)) ++undone;
  EXPECT_EQ(undone, 1000);
  EXPECT_EQ(session.list.rows.size(), 5u);  // the five oldest placements are beyond the history
  EXPECT_EQ(session.list.rows.back().name, u"m4");

  // The undone steps wait on the redo side here, so Clear has to empty that side too.
  session.history.Clear();
  EXPECT_EQ(session.history.UndoCount(), 0u);
  EXPECT_EQ(session.history.RedoCount(), 0u);
  EXPECT_FALSE(session.history.Redo(session.list));
}

}  // namespace
