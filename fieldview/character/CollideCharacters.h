// The collisions of the walking character with what was placed: the models the user placed and
// the models of every loaded placement cell. The field cells take no part; they are the ground
// through the field height query.
#pragma once

struct CursorList;
struct FieldModelLists;
struct PlacedModel;

// Runs the collision query of `mover` against every entry of `list` (PlacedModel*) that is
// ready, takes part in collisions, has a collider and is not named like the mover, keeping the
// best floor and wall of this run in the mover's collision results (set, never cleared). False
// without a mover or without its collider.
bool CollideWithModels(PlacedModel* mover, const CursorList* list);

// For every ready character that takes part in collisions: clears its collision results, then
// runs the query against the placed models and against the models of every placement cell, in
// list order. The caller holds lists->mutex.
void CollideCharacters(FieldModelLists* lists);
