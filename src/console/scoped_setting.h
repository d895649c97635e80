// A global switched to a value for a scope and back to what it was at the
// scope's end: the screen output, the split, the data sink. Never a flag
// saved and restored by hand.
#pragma once

template <typename T>
class ScopedSetting {
 public:
  ScopedSetting(T& variable, T value) : variable_(variable), saved_(variable) { variable_ = value; }
  ~ScopedSetting() { variable_ = saved_; }
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  T& variable_;
  T saved_;
};
