// The target tests' in-process pod, built into this binary as well.
#include "target/pod_standin.cpp"
