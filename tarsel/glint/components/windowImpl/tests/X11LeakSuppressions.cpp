// ctest-label: subsystem-10
// cairo 1.16's X11 backend loses a 32-byte record per connection when the server has MIT-SHM
// (Xvfb has): it uploads an image through shared memory, finishes the temporary image while
// the server has not yet processed the upload, and queues the record of its shared block until
// the next upload looks at the queue. XCloseDisplay then frees the queue but not the records
// still in it (the X window tests close their connection after painting), and nothing a caller
// does frees them: calling XSync first leaves them queued all the same. A fill hands the caller
// nothing to free, so what cairo_fill allocates and leaves unreachable is cairo's own; the
// surfaces, contexts and paths that we create are allocated outside it and stay checked.
// cairo has no frame pointers: allocations are unwound fully here (the X tests wait on the
// server far more than they allocate) so that a report's stack reaches cairo_fill at all.
// NOLINTBEGIN(bugprone-reserved-identifier): the names the sanitizer's runtime looks for
extern "C" const char* __lsan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:^cairo_fill$\n"; }
// NOLINTEND(bugprone-reserved-identifier)
