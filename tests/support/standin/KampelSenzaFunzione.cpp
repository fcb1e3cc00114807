// A library named like the company-registry library that lacks its export,
// built only for tests.

extern "C" __attribute__((visibility("default"))) int ShowKVTRicercheFormX() { return 0; }
