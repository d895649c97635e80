// The stand-in pod of the target tests, built into this binary too for the
// runs in work mode.
#include "target/pod_standin.cpp"
