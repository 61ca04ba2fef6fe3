// The terrain loader: streams the detailed field cells around the focus point. Once a second a
// loader pass (TerrainLoaderTask) starts one thread per missing cell of the loading window,
// appends each new cell to the field cell list at once (not ready, its loader thread set), waits
// for all of them and hands its result over; the frame thread then releases the cells outside
// the keeping window (ReleaseFarCells) and clears the result, which lets the next pass start.
//
// Handshake: `busy` is set while either side works; `loaded` is 1 from the end of a pass until
// the frame thread's release. Both are atomics written with release and read with acquire
// ordering. A cell becomes drawable when its pass has waited for its thread (loaderThread
// cleared), so a new cell shows on the first frame after the whole pass.
//
// Cost: a pass starts up to (2 x loadRadius + 1)^2 loads at once; a release pass checks each
// loaded cell against the keeping window.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "fieldview/grid/FieldGrid.h"

class CCommonDevice;
struct FieldModelLists;
struct PlacedModel;

struct FocusXY {
  float x, y;
};

struct TerrainLoader {
  FieldModelLists* lists = nullptr;
  CCommonDevice* device = nullptr;
  FieldGridSize grid;
  // The focus point's x and y; called on the loader thread (the view reads it under its lock).
  std::function<FocusXY()> focus;
  std::atomic<uint8_t> busy{0};
  std::atomic<int32_t> loaded{0};
};

// One loader pass; does nothing while the previous result is pending or another pass is busy.
// Runs on its own thread. Returns 0.
int TerrainLoaderTask(TerrainLoader* loader);

// Loads one cell: its model, collider and ready flag. A load that reports failure takes the
// cell out of the field cell list under the list lock and frees it (it never was ready, so no
// frame has drawn it). Returns 1 on success, 0 on failure.
int LoadCellModelTask(TerrainLoader* loader, PlacedModel* cell);

// The frame thread's side: releases every cell outside the keeping window of (fx, fy). Runs
// between frames (no submitted frame may still draw a released cell); the caller holds the
// list lock.
void ReleaseFarCells(FieldModelLists* lists, float fx, float fy, const FieldGridSize& grid);

// The frame thread's hand-over step: when no pass is busy and a result is pending, releases the
// far cells and clears the result. The caller holds the list lock.
void TakeTerrainResult(TerrainLoader* loader, float fx, float fy);
