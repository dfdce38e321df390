// What the address sanitizer needs in every program that loads the OpenGL driver, in
// builds that have the sanitizer: one place for tests and for a program run by hand.
//
// The driver is loaded with dlopen and keeps blocks of dynamic thread-local storage; this
// compiler's leak checker tracks those blocks through __tls_get_addr and, with the C
// library in use here, can come to read one with bogus bounds, crashing at exit ("Tracer
// caught signal 11") depending on nothing more than the program's memory layout. The leak
// check itself stays on; only the tracking of dynamic thread-local blocks is left out.
// Options a person sets in ASAN_OPTIONS come after these and win.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DKR_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DKR_ADDRESS_SANITIZER 1
#endif

#ifdef DKR_ADDRESS_SANITIZER
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options();
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

// Mesa's software driver keeps blocks of its own to the end of the process, some reached
// only through the thread-local storage the checker no longer scans, some unreachable
// after drawing the lit world (no frame of ours in the allocation): not ours to free.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:swrast_dri.so\n";
}
#endif
