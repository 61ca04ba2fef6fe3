// What the tool does at start with a recovery file left by a crash or a kill: restore its
// placements when the designer says so, otherwise keep the file aside under a dated name; a
// damaged file is reported and kept aside too. Never stops the start.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "fieldview/history/PlacementSnapshot.h"

enum class RecoveryOutcome {
  kNothing,    // no recovery file, or one without placements (removed)
  kRestore,    // `placements` are to be restored; the file stays until the writer replaces it
  kKeptAside,  // the designer declined; the file is now `asidePath`
  kDamaged,    // the file could not be read; `message` says why and where it was kept
};

struct RecoveryCheck {
  RecoveryOutcome outcome = RecoveryOutcome::kNothing;
  std::vector<PlacementSnapshot> placements;
  std::string asidePath;
  std::string message;
};

// Looks at the recovery file `nativePath`. When it holds placements, `askRestore` is called
// with their number and decides. `now` dates the name a file is kept aside under
// ("placement_recovery-20261218-221500.txt", with "-2", "-3" ... when that name is taken).
RecoveryCheck CheckRecoveryAtStart(const std::string& nativePath,
                                   const std::function<bool(std::size_t count)>& askRestore,
                                   std::time_t now);
