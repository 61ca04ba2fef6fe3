// What the field view needs of the data folder: the low-detail field, the 26 x 26 cell models
// "./model/main_field/field/<row>-<column>.mdl", each with a triangle-mesh collider under the
// whole of its square (the ground the cursor, the camera and the character stand on), and the
// walking character with its walking and standing animations, every channel finding its bone.
#pragma once

#include <string>
#include <vector>

#include "collision/Collider.h"
#include "model/ModelData.h"
#include "tools/validate-world/ModelCheck.h"

inline constexpr int kFieldCells = 26;

// The low-detail field, every cell (row-major) and the character.
std::vector<ModelJob> FieldModelJobs();

// What the field view lacks when a field model cannot be used.
std::string FieldModelConsequence(const ModelJob& job);
// What cell (row, column) lacks without a usable collider.
std::string FieldCellConsequence(int row, int column);

// The cell's mesh shapes, placed as the loading pipeline places them (identity transform), must
// reach every edge of the cell's square and cover its area.
void CheckCellCollider(Collider* collider, int row, int column, const std::string& file, Problems* problems);

// Reads the two animation files into the character as the start-up builder does.
void CheckCharacterAnimations(const World& world, ModelData* character, ModelResult* result);

// Model files in the cell folder that are not one of the 26 x 26 cells: the field view never
// loads them. Without the folder, reports it once (in place of each of its cells) and returns
// false.
bool CheckFieldFolder(const World& world, Problems* problems);
