// The placement grid files around the focus point, loaded in the background and released again
// when the focus point moves away. The placement-file loader pass (started once a second)
// reads every level-0 file of the loading window that is not loaded yet, one parse thread per
// file turning its lines into models; the frame thread releases the cells beyond the keeping
// window after each pass, and all of them after an export so that the files are read again.
//
// Threads and the handshake: the loader pass runs only while placementState is 0 and leaves 1
// (unless an export asked for 2 meanwhile, which it keeps); the frame thread releases only while
// placementBusy is clear and sets the state back to 0. Both flags are atomics (release on write,
// acquire on read). `lock` (the field view's list lock) guards the cell list and every cell's
// model list: the loader pass and the parse threads take it to append cells and models (models
// are loaded outside it); the frame thread's functions below expect their caller to hold it, as
// the frame thread does while it updates and draws, and so must the walking character's
// collision. A cell's models are complete once its `ready` is set.
//
// Cost: a loader pass builds (2R + 1)^2 paths and tests each for a file; a release pass builds
// the (2K + 1)^2 paths of the keeping window once and compares each loaded cell with them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fieldview/core/PlacementFile.h"
#include "model/CursorList.h"
#include "model/GrowArray.h"
#include "platform/FixedText.h"

// The loading and keeping radii of the field view's placement cells.
inline constexpr int32_t kPlacementLoadRadius = 3;
inline constexpr int32_t kPlacementKeepRadius = 4;

// One loaded placement grid file with its models.
struct PlacementCell {
  std::atomic<uint8_t> ready{0};  // 1 once every line has been turned into a model
  std::thread parseThread;        // the thread reading the lines; joined by the loader pass
  CursorList* models = nullptr;   // the file's models (PlacedModel*), in line order
  GrowArray* lines = nullptr;     // the file's lines as read, kPlacementLineBuffer bytes each
  Text1024 path{};                // root + "/lod0/" + the file name
};

// How a line becomes a model: `load` loads the model of field 7 named by field 1 (animated when
// field 6 is not 0) and gives it the line's transform, returning null when the load fails;
// `release` releases a model `load` returned. Both run on worker threads and on the frame
// thread; the models they handle are PlacedModel records of the field view.
struct PlacementModelHooks {
  std::function<void*(const PlacementLine& line)> load;
  std::function<void(void* model)> release;
};

// The placement cells of the field view and their handshake. The list and its lock are the
// field view's; the store only points at them.
struct PlacementCellStore {
  std::mutex* lock = nullptr;               // guards `cells` and every cell's `models`
  CursorList* cells = nullptr;              // PlacementCell*
  std::atomic<uint8_t> placementBusy{0};    // a loader or release pass is working
  std::atomic<int32_t> placementState{0};   // 0 idle, 1 loaded (release far), 2 release all
  const std::atomic<bool>* stopRequested = nullptr;  // parse threads stop early when set
  std::u16string root{kPlacementGridFolder};         // the grid folder
};

// The models of a cell (a PlacementCell*), for walks that see cells as untyped payloads.
CursorList* PlacementCellModels(void* cell);

// The paths of the level-0 files of the window of radius R around the focus cell (fi, fj): i
// from fi - R + 1 to fi + R + 1, j from fj - R - 1 to fj + R - 1, i outer, both ascending.
std::vector<std::u16string> PlacementWindowPaths(float focusX, float focusY, int32_t radius,
                                                 std::u16string_view root = kPlacementGridFolder);

// One loader pass (the body of the loader thread): loads every file of the loading window not
// loaded yet, each on a parse thread of its own, waits for all of them and reports the result
// through placementState. Returns 0.
int PlacementLoaderTask(PlacementCellStore* store, float focusX, float focusY, int32_t loadRadius,
                        const PlacementModelHooks* hooks);

// Turns every stored line of `cell` into a model, in order, appending the loaded ones under
// the lock, then sets the cell's `ready`. Returns 1.
int ParsePlacementCellTask(PlacementCellStore* store, PlacementCell* cell, const PlacementModelHooks* hooks);

// Frame thread, lock held: releases every cell outside the keeping window of radius `keepRadius`.
void ReleaseFarPlacementCells(PlacementCellStore* store, float focusX, float focusY, int32_t keepRadius,
                              const PlacementModelHooks* hooks);
// Frame thread, lock held (or no other thread left): releases every cell, leaving the list empty.
void ReleaseAllPlacementCells(PlacementCellStore* store, const PlacementModelHooks* hooks);

// The frame thread's hand-over of Update, lock held: when no pass is busy, releases the far cells after a
// loader pass (state 1) and everything after an export (state 2), each time back to state 0.
void UpdatePlacementCells(PlacementCellStore* store, float focusX, float focusY, int32_t keepRadius,
                          const PlacementModelHooks* hooks);

// Asks for every cell to be released and read again (the export's request, any thread).
void RequestPlacementReload(PlacementCellStore* store);

// Calls `visit` with every model of every ready cell, in list order; the caller holds the lock.
void ForEachReadyPlacementModel(PlacementCellStore* store, const std::function<void(void* model)>& visit);
// The same over every model of every cell, ready or not (clocks and transforms).
void ForEachPlacementModel(PlacementCellStore* store, const std::function<void(void* model)>& visit);
