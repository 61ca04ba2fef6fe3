/*
 * Keeps a moving window of placement files loaded as cells. A loader pass claims `placementBusy`,
 * starts a parse thread for each new file, joins them all and moves `placementState` from 0 to 1.
 * The frame thread's update then claims the same flag, releases cells outside the wider window, or
 * every cell when the state is 2, and returns the state to 0, which lets the next loader pass run.
 * Cells are matched by their full path, so loading and releasing must build paths from the same
 * root.
 */
#include "fieldview/placement/PlacementCells.h"

#include <unordered_set>

#include "platform/Paths.h"

namespace {

PlacementCell* CellAt(const CursorList* cells, int32_t position) {
  return static_cast<PlacementCell*>(CursorListAt(cells, position));
}

// The caller holds the store's lock, because a loader pass appends to this list. The comparison
// covers the whole path, root included.
bool IsLoaded(const CursorList* cells, std::u16string_view path) {
  for (int32_t i = 1; i <= cells->count; ++i) {
    if (CellAt(cells, i)->path.Equals(path)) return true;
  }
  return false;
}

// Releases a cell that is out of every list and whose parse thread has ended.
void ReleaseCell(PlacementCell* cell, const PlacementModelHooks* hooks) {
  // The join comes first because the parse thread uses `models` and `lines`, and destroying a
  // joinable std::thread terminates the program. The frame thread gets here holding the lock that
  // parse threads need to append, so a thread still loading models could block this join forever.
  if (cell->parseThread.joinable()) cell->parseThread.join();
  while (cell->models->count > 0) {
    void* model = CursorListRemoveAt(cell->models, 1);
    if (hooks != nullptr && hooks->release) hooks->release(model);
  }
  CursorListDestroy(cell->models);
  GrowArrayDestroy(cell->lines);
  delete cell;
}

// Removes the cells for which `release` holds from the list and releases them, in list order.
template <typename Predicate>
void ReleaseCellsWhere(PlacementCellStore* store, const PlacementModelHooks* hooks, Predicate release) {
  // Removal moves the next cell into position i, so i advances only past a kept cell. With three
  // cells of which the first two go, i stays 1 twice and then steps over the survivor.
  for (int32_t i = 1; i <= store->cells->count;) {
    if (release(*CellAt(store->cells, i))) {
      ReleaseCell(static_cast<PlacementCell*>(CursorListRemoveAt(store->cells, i)), hooks);
    } else {
      ++i;
    }
  }
}

// A store without a stop flag never asks for a stop.
bool StopRequested(const PlacementCellStore* store) {
  return store->stopRequested != nullptr && store->stopRequested->load(std::memory_order_acquire);
}

}  // namespace

CursorList* PlacementCellModels(void* cell) { return static_cast<PlacementCell*>(cell)->models; }

std::vector<std::u16string> PlacementWindowPaths(float focusX, float focusY, int32_t radius,
                                                 std::u16string_view root) {
  const int64_t fi = PlacementCellIndex(focusX);
  const int64_t fj = PlacementCellIndex(focusY);
  std::vector<std::u16string> paths;
  // Tested before the size is computed, since the square would hide the sign: radius -2 would
  // reserve 9 paths.
  if (radius < 0) return paths;
  paths.reserve(static_cast<std::size_t>((2 * radius + 1) * (2 * radius + 1)));
  // The window is shifted by one cell, up in i and down in j. With focus cell (10, 10) and radius
  // 3, i runs from 8 to 14 and j from 6 to 12, which gives 49 paths.
  for (int64_t i = fi - radius + 1; i <= fi + radius + 1; ++i) {
    for (int64_t j = fj - radius - 1; j <= fj + radius - 1; ++j) {
      paths.push_back(PlacementFilePath(PlacementCellName(static_cast<int32_t>(i), static_cast<int32_t>(j)), 0, root));
    }
  }
  return paths;
}

int PlacementLoaderTask(PlacementCellStore* store, float focusX, float focusY, int32_t loadRadius,
                        const PlacementModelHooks* hooks) {
  uint8_t idle = 0;
  if (store->placementState.load(std::memory_order_acquire) != 0) return 0;
  // Claiming the flag keeps out other loader passes and the frame thread's releases until the
  // store at the end. A pass that finds it taken gives up without waiting.
  if (!store->placementBusy.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) return 0;
  std::vector<PlacementCell*> started;
  for (const std::u16string& path : PlacementWindowPaths(focusX, focusY, loadRadius, store->root)) {
    if (StopRequested(store)) break;
    {
      // The lock is held for the lookup only, so that file reading and thread starts do not stall
      // the frame thread.
      std::lock_guard<std::mutex> guard(*store->lock);
      if (IsLoaded(store->cells, path)) continue;
    }
    if (!FileExists(path)) continue;
    auto* cell = new PlacementCell;
    cell->models = CursorListCreate();
    cell->lines = GrowArrayCreate(static_cast<int64_t>(kPlacementLineBuffer));
    cell->path.Assign(path);
    if (!ReadPlacementFileLines(path, cell->lines)) {
      // A file that exists but cannot be read adds no cell.
      ReleaseCell(cell, hooks);
      continue;
    }
    // Hooks and store are passed as pointers and must outlive the thread; the joins below ensure
    // that it ends within this pass.
    cell->parseThread = std::thread(ParsePlacementCellTask, store, cell, hooks);
    std::lock_guard<std::mutex> guard(*store->lock);
    CursorListAppend(store->cells, cell);
    started.push_back(cell);
  }
  // No cell leaves the list while the pass is busy, so the threads can be joined unlocked.
  for (PlacementCell* cell : started) cell->parseThread.join();
  // An export's request for a full reload (2) made meanwhile stands.
  int32_t expected = 0;
  store->placementState.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
  store->placementBusy.store(0, std::memory_order_release);
  return 0;
}

int ParsePlacementCellTask(PlacementCellStore* store, PlacementCell* cell, const PlacementModelHooks* hooks) {
  const int64_t count = GrowArrayCount(cell->lines);
  for (int64_t i = 0; i < count && !StopRequested(store); ++i) {
    const PlacementLine line = ParsePlacementLine(PlacementStoredLine(cell->lines, i));
    // The model is loaded before the lock is taken, so parse threads can load side by side.
    // Without a `load` hook the cell gets no models but still becomes ready.
    void* model = hooks != nullptr && hooks->load ? hooks->load(line) : nullptr;
    if (model == nullptr) continue;
    std::lock_guard<std::mutex> guard(*store->lock);
    CursorListAppend(cell->models, model);
  }
  // Also reached after a stop request, in which case the cell holds just the models appended so
  // far.
  cell->ready.store(1, std::memory_order_release);
  return 1;
}

void ReleaseFarPlacementCells(PlacementCellStore* store, float focusX, float focusY, int32_t keepRadius,
                              const PlacementModelHooks* hooks) {
  const std::vector<std::u16string> window = PlacementWindowPaths(focusX, focusY, keepRadius, store->root);
  // With radii 3 and 4 and focus index 10, i is loaded for 8 to 14 and kept for 7 to 15. A focus
  // move of one cell therefore releases nothing just loaded, which avoids reloading at a cell
  // border.
  const std::unordered_set<std::u16string> kept(window.begin(), window.end());
  ReleaseCellsWhere(store, hooks, [&](const PlacementCell& cell) {
    return kept.count(std::u16string(cell.path.View())) == 0;
  });
}

void ReleaseAllPlacementCells(PlacementCellStore* store, const PlacementModelHooks* hooks) {
  ReleaseCellsWhere(store, hooks, [](const PlacementCell&) { return true; });
}

void UpdatePlacementCells(PlacementCellStore* store, float focusX, float focusY, int32_t keepRadius,
                          const PlacementModelHooks* hooks) {
  uint8_t idle = 0;
  // Returns at once when a loader pass is busy; the state is kept, so a later call does the work.
  if (!store->placementBusy.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) return;
  if (store->placementState.load(std::memory_order_acquire) == 1) {
    ReleaseFarPlacementCells(store, focusX, focusY, keepRadius, hooks);
    // A reload request (2) that arrived during the release stays for the step below.
    int32_t expected = 1;
    store->placementState.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
  }
  // The state is read again, so a reload request that made the exchange above fail is served in
  // this same call.
  if (store->placementState.load(std::memory_order_acquire) == 2) {
    ReleaseAllPlacementCells(store, hooks);
    int32_t expected = 2;
    store->placementState.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
  }
  store->placementBusy.store(0, std::memory_order_release);
}

void RequestPlacementReload(PlacementCellStore* store) {
  // A plain store, so it replaces 0 or 1 alike. The passes change the state by compare-exchange
  // and so cannot overwrite the request unseen.
  store->placementState.store(2, std::memory_order_release);
}

void ForEachReadyPlacementModel(PlacementCellStore* store, const std::function<void(void* model)>& visit) {
  for (int32_t i = 1; i <= store->cells->count; ++i) {
    const PlacementCell* cell = CellAt(store->cells, i);
    // The acquire load pairs with the release store in ParsePlacementCellTask, so a cell seen as
    // ready shows its full model list.
    if (cell->ready.load(std::memory_order_acquire) == 0) continue;
    for (int32_t k = 1; k <= cell->models->count; ++k) visit(CursorListAt(cell->models, k));
  }
}

void ForEachPlacementModel(PlacementCellStore* store, const std::function<void(void* model)>& visit) {
  for (int32_t i = 1; i <= store->cells->count; ++i) {
    const PlacementCell* cell = CellAt(store->cells, i);
    // `visit` must neither take the store's lock, which the caller already holds, nor remove
    // models, which would shift the positions and skip one.
    for (int32_t k = 1; k <= cell->models->count; ++k) visit(CursorListAt(cell->models, k));
  }
}
