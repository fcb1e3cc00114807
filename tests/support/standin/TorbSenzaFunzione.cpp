// A library named like the report library that lacks its export, built
// only for tests.

extern "C" __attribute__((visibility("default"))) int ShowTorb11UniFormX() { return 0; }
