// ctest-label: subsystem-10
// When the X server goes away inside XPending, Xlib releases the display's lock in its I/O error
// path and XPending releases it once more on the way out. That second release of an unlocked mutex
// is Xlib's own (the exit handler that lets the process go on returns as documented); thread-
// sanitizer builds leave it out of their reports so that they show ours.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the sanitizer's runtime looks for
extern "C" const char* __tsan_default_suppressions() { return "mutex:libX11.so\n"; }
