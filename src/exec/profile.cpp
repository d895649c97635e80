/*
 * Holds the one execution profile and zeroes its counts, with or without switching it off.
 */
#include "exec/profile.h"

#include <cstring>

#include "console/state.h"

ExecutionProfile profile;

void clearProfile() {
  if (profile.touched) std::memset(profile.counts, 0, sizeof profile.counts);
  profile.touched = false;
}

void resetProfile() {
  clearProfile();
  profile.on = false;
}
