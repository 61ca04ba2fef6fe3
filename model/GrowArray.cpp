#include "model/GrowArray.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Storage starts at 16 elements (at most 4 KB) and grows with its elements, so that a record
// with 1024-unit texts does not reserve 100 slots of 2 KB up front, and the many one-element
// arrays of a model (a bone's children) stay small.
constexpr int64_t kInitialStorageBytes = 4096;
constexpr int64_t kInitialStorageElements = 16;

// Grows the storage to at least `neededBytes`, in steps of half again. `exactFirst`: storage
// that does not exist yet is made exactly that large (a reservation of a known count).
void GrowStorage(GrowArray* array, int64_t neededBytes, bool exactFirst = false) {
  if (neededBytes <= array->reservedBytes) return;
  int64_t initial = array->elementSize * kInitialStorageElements;
  if (initial > kInitialStorageBytes) initial = kInitialStorageBytes;
  int64_t reserved = array->reservedBytes > 0 ? array->reservedBytes : initial;
  if (exactFirst && array->reservedBytes == 0 && neededBytes > reserved) reserved = neededBytes;
  while (reserved < neededBytes) reserved += reserved / 2 + array->elementSize;
  void* grown = std::realloc(array->data, static_cast<size_t>(reserved));
  if (grown == nullptr) throw std::bad_alloc();
  array->data = static_cast<unsigned char*>(grown);
  std::memset(array->data + array->reservedBytes, 0,
              static_cast<size_t>(reserved - array->reservedBytes));
  array->reservedBytes = reserved;
}

}  // namespace

GrowArray* GrowArrayCreate(int64_t elementSize) {
  auto* array = static_cast<GrowArray*>(std::calloc(1, sizeof(GrowArray)));
  if (array == nullptr) throw std::bad_alloc();
  array->elementSize = elementSize > 0 ? elementSize : 1;
  array->capacity = kGrowArrayInitialCapacity;
  return array;
}

void GrowArrayAppend(GrowArray* array, const void* element) {
  if (array->count >= array->capacity - 1) array->capacity += kGrowArrayGrowthStep;
  int64_t offset = array->count * array->elementSize;
  int64_t needed = offset + 2 * array->elementSize;
  if (needed > array->reservedBytes) {
    // The element may live inside this array's own storage, which the growth moves.
    const auto* source = static_cast<const unsigned char*>(element);
    if (array->data != nullptr && source >= array->data && source < array->data + array->reservedBytes) {
      int64_t sourceOffset = source - array->data;
      GrowStorage(array, needed);
      element = array->data + sourceOffset;
    } else {
      GrowStorage(array, needed);
    }
  }
  // One slot past the last element is always present, as the logical capacity promises.
  std::memcpy(array->data + offset, element, static_cast<size_t>(array->elementSize));
  ++array->count;
}

void* GrowArrayAt(const GrowArray* array, int64_t i) {
  if (array == nullptr || i < 0 || i >= array->count) return nullptr;
  return array->data + i * array->elementSize;
}

void GrowArrayReserve(GrowArray* array, int64_t additional) {
  if (additional <= 0) return;
  // A request whose size does not fit in 64 bits is only a hint, and is dropped.
  int64_t slots = array->count + 1;
  if (additional > (INT64_MAX / array->elementSize) - slots) return;
  GrowStorage(array, (slots + additional) * array->elementSize, true);
}

void* GrowArrayAppendZeroed(GrowArray* array, int64_t n) {
  if (array == nullptr || n <= 0) return nullptr;
  int64_t slots = array->count + 1;
  if (n > (INT64_MAX / array->elementSize) - slots) return nullptr;
  GrowStorage(array, (slots + n) * array->elementSize);
  // Storage past count is always zero: it is zeroed when grown and count never shrinks.
  void* first = array->data + array->count * array->elementSize;
  array->count += n;
  if (array->count >= array->capacity) {
    array->capacity += ((array->count - array->capacity) / kGrowArrayGrowthStep + 1) * kGrowArrayGrowthStep;
  }
  return first;
}

void GrowArrayDestroy(GrowArray* array) {
  if (array == nullptr) return;
  std::free(array->data);
  std::free(array);
}
