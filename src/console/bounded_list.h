// A list of at most Capacity entries, counted from 0, whose push says in one
// place that it is full: it reports FullError and takes nothing more.
#pragma once
#include <array>
#include <cstddef>

#include "console/errors.h"

template <typename T, size_t Capacity, Error FullError>
class BoundedList {
 public:
  // Appends value; false, with FullError reported, when the list is full.
  bool push(const T& value) {
    if (count_ == Capacity) {
      reportError(FullError);
      return false;
    }
    items_[count_++] = value;
    return true;
  }
  // Takes out the entry at index; those after it move up one.
  void erase(size_t index) {
    for (size_t k = index; k + 1 < count_; ++k) items_[k] = items_[k + 1];
    items_[--count_] = T{};
  }
  void clear() {
    items_ = {};
    count_ = 0;
  }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  bool full() const { return count_ == Capacity; }
  static constexpr size_t capacity() { return Capacity; }
  const T& operator[](size_t index) const { return items_[index]; }
  T& operator[](size_t index) { return items_[index]; }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + count_; }

 private:
  std::array<T, Capacity> items_{};
  size_t count_ = 0;
};
