// A library named like the suite's spreadsheet libraries that lacks their
// exports, built only for tests.

extern "C" __attribute__((visibility("default"))) int ExportXls() { return 0; }
