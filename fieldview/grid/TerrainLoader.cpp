// The terrain loader; see TerrainLoader.h.
#include "fieldview/grid/TerrainLoader.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fieldview/models/FieldModelLists.h"
#include "fieldview/models/LoadPlacedModel.h"
#include "fieldview/models/PlacedModel.h"

namespace {

// The new cell of a pass: not ready, loader thread set once started.
PlacedModel* NewCell(CCommonDevice* device, CellIndex index) {
  PlacedModel* cell = CreatePlacedModel();
  cell->device = device;
  cell->modelPath.Assign(FieldCellPath(index));
  cell->requestedName.Assign(FieldCellName(index));
  cell->requestAnimation = 0;
  return cell;
}

// Whether a cell of this name lies in the window: names are compared exactly with those the
// window's cells carry.
bool NamedInWindow(std::u16string_view name, const CellWindow& window) {
  CellIndex index{};
  return ParseFieldCellName(name, &index) && window.Contains(index) &&
         FieldCellName(index) == name;
}

}  // namespace

int TerrainLoaderTask(TerrainLoader* loader) {
  if (loader->busy.load(std::memory_order_acquire) == 1 ||
      loader->loaded.load(std::memory_order_acquire) != 0) {
    return 0;
  }
  uint8_t idle = 0;
  if (!loader->busy.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) return 0;

  const FocusXY focus = loader->focus ? loader->focus() : FocusXY{0, 0};
  const FieldGridSize& grid = loader->grid;
  const CellWindow window = WindowAround(LoadingIndex(focus.x, focus.y, grid), grid.loadRadius, grid);
  FieldModelLists* lists = loader->lists;
  // All searches come before the first load starts: a loading cell's name is written by its
  // thread.
  std::vector<CellIndex> missing;
  {
    std::lock_guard<std::mutex> lock(lists->mutex);
    for (int32_t column = window.columnMin; column <= window.columnMax; ++column) {
      for (int32_t row = window.rowMin; row <= window.rowMax; ++row) {
        const CellIndex index{row, column};
        if (FindModelByName(lists, FieldCellName(index)) == nullptr) missing.push_back(index);
      }
    }
  }
  std::vector<std::unique_ptr<std::thread>> threads;
  for (const CellIndex& index : missing) {
    PlacedModel* cell = NewCell(loader->device, index);
    // The thread is stored before the cell joins the list, so the frame thread never sees the
    // new cell without its loader thread.
    auto thread = std::make_unique<std::thread>();
    cell->loaderThread.store(thread.get(), std::memory_order_release);
    {
      std::lock_guard<std::mutex> lock(lists->mutex);
      CursorListAppend(lists->fieldCells, cell);
    }
    *thread = std::thread([loader, cell] { LoadCellModelTask(loader, cell); });
    threads.push_back(std::move(thread));
  }
  // Waiting happens outside the lock: a failing load takes the lock to remove its cell.
  for (auto& thread : threads) thread->join();
  {
    std::lock_guard<std::mutex> lock(lists->mutex);
    ForEachInList<PlacedModel>(lists->fieldCells, [](PlacedModel* cell) {
      cell->loaderThread.store(nullptr, std::memory_order_release);
    });
  }
  loader->loaded.store(1, std::memory_order_release);
  loader->busy.store(0, std::memory_order_release);
  return 0;
}

int LoadCellModelTask(TerrainLoader* loader, PlacedModel* cell) {
  const std::u16string path(cell->modelPath.View());
  const std::u16string name(cell->requestedName.View());
  if (LoadPlacedModel(cell, cell->device, path, name, cell->requestAnimation != 0)) return 1;
  FieldModelLists* lists = loader->lists;
  std::lock_guard<std::mutex> lock(lists->mutex);
  int32_t position = 0;
  const CursorListNode* node = lists->fieldCells->head;
  for (int32_t i = 1; i <= lists->fieldCells->count && node; ++i, node = node->next) {
    if (node->payload == cell) position = i;
  }
  if (position > 0) CursorListRemoveAt(lists->fieldCells, position);
  DestroyPlacedModel(cell);
  return 0;
}

void ReleaseFarCells(FieldModelLists* lists, float fx, float fy, const FieldGridSize& grid) {
  const CellWindow keep = WindowAround(KeepingIndex(fx, fy, grid), grid.keepRadius, grid);
  std::vector<std::u16string> far;
  ForEachInList<PlacedModel>(lists->fieldCells, [&](PlacedModel* cell) {
    if (!NamedInWindow(cell->name.View(), keep)) far.emplace_back(cell->name.View());
  });
  for (const std::u16string& name : far) {
    int32_t position = 0;
    PlacedModel* cell = FindInList(lists->fieldCells, name, &position);
    if (cell == nullptr) continue;
    cell->ready.store(0, std::memory_order_release);
    DestroyPlacedModel(static_cast<PlacedModel*>(CursorListRemoveAt(lists->fieldCells, position)));
  }
}

void TakeTerrainResult(TerrainLoader* loader, float fx, float fy) {
  if (loader->busy.load(std::memory_order_acquire) != 0 ||
      loader->loaded.load(std::memory_order_acquire) != 1) {
    return;
  }
  uint8_t idle = 0;
  if (!loader->busy.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) return;
  ReleaseFarCells(loader->lists, fx, fy, loader->grid);
  loader->loaded.store(0, std::memory_order_release);
  loader->busy.store(0, std::memory_order_release);
}
