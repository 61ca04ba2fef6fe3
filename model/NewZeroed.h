// Records that are plain data start all zero: a new record of type T with every byte cleared.
#pragma once

#include <cstring>

template <class T>
T* NewZeroed() {
  T* record = new T;
  std::memset(static_cast<void*>(record), 0, sizeof(T));
  return record;
}
