// ctest-label: subsystem-15
// fontconfig's caches live until the process ends; address-sanitizer builds report only our leaks.
#include "tarsel/glint/tests/LeakSuppressions.cpp"
