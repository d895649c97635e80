// The in-process pod of the target tests, built into this binary too rather
// than copied.
#include "target/pod_standin.cpp"
