// ctest-label: subsystem-9
// fontconfig keeps its configuration and font caches until the process ends; the leak checker
// of address-sanitizer builds is told so, and reports only leaks of our own.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
