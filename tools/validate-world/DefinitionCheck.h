// The model definition files the model tree lists (folders that are not hidden under "./model",
// files with the extension "mdf" in lower case), each read as the preview and the export read
// it: its reader warnings (more than 30 levels, empty paths), at least one level, and for each
// level a path that both the preview (extension "mdl" or "dae") and placing (suffix ".mdl" or
// ".dae") can load. Definition files the tree does not show are reported as skipped.
#pragma once

#include <string>
#include <vector>

#include "tools/validate-world/Problem.h"
#include "tools/validate-world/References.h"
#include "tools/validate-world/World.h"

// The data paths of the definitions the tree shows ("./model/rocks/rock.mdf"), sorted; reports
// a missing model folder and the definition files the tree leaves out.
std::vector<std::u16string> FindDefinitions(const World& world, Problems* problems);

struct DefinitionResult {
  Problems problems;
  std::vector<ModelReference> references;
};

DefinitionResult CheckDefinition(const World& world, const std::u16string& dataPath);
