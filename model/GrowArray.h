// GrowArray: a growable array of fixed-size elements copied in by value.
// Its logical capacity starts at 100 and grows by 100 whenever an append finds
// count >= capacity - 1, so one slot past the last element always exists. The storage beneath
// grows geometrically with realloc, so appending stays amortised O(1) while `capacity` keeps
// the exact values 100, 200, 300, ... that callers observe.
#pragma once

#include <cstdint>
#include <type_traits>

struct GrowArray {
  unsigned char* data;   // room for at least count + 1 elements (null until storage is needed);
                         // zero beyond count
  int64_t capacity;      // logical slots: 100, 200, ...
  int64_t count;         // elements in use
  int64_t elementSize;   // bytes per element, fixed at creation
  int64_t reservedBytes; // bytes actually allocated in data
};

inline constexpr int64_t kGrowArrayInitialCapacity = 100;
inline constexpr int64_t kGrowArrayGrowthStep = 100;

// Returns a new empty array (capacity 100, count 0); elementSize must be positive.
GrowArray* GrowArrayCreate(int64_t elementSize);
// Copies elementSize bytes from `element` into slot count and increments count.
void GrowArrayAppend(GrowArray* array, const void* element);
// Returns the address of element i, or null when i < 0 or i >= count (or the array is null).
void* GrowArrayAt(const GrowArray* array, int64_t i);
// Frees the storage and the array; a null array is ignored.
void GrowArrayDestroy(GrowArray* array);
// Appends n zero-filled elements at once and returns the first, with capacity following the same
// 100-slot steps as n single appends; null when n <= 0 or the storage cannot be had.
void* GrowArrayAppendZeroed(GrowArray* array, int64_t n);
// Makes room for `additional` more elements in the storage beneath (capacity is unchanged); the
// first reservation of an array is exact, later ones grow in the usual steps.
void GrowArrayReserve(GrowArray* array, int64_t additional);

// Typed helpers over the untyped interface. Elements are copied bytewise, so only trivially
// copyable types may be stored (records holding texts are stored by pointer).
template <class T>
inline T* GrowArrayGet(const GrowArray* array, int64_t i) {
  static_assert(std::is_trivially_copyable_v<T>, "GrowArray elements are copied bytewise");
  return static_cast<T*>(GrowArrayAt(array, i));
}
template <class T>
inline void GrowArrayPush(GrowArray* array, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>, "GrowArray elements are copied bytewise");
  GrowArrayAppend(array, &value);
}
inline int64_t GrowArrayCount(const GrowArray* array) { return array ? array->count : 0; }
