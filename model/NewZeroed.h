// Records start all zero: a new record of type T with every number and pointer 0 and every
// text empty (value-initialised, so records holding texts are constructed properly).
#pragma once

template <class T>
T* NewZeroed() {
  return new T{};
}
