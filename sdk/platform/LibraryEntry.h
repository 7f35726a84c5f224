#pragma once

// Functions run when the shared library is loaded and unloaded (the place
// where other platforms have a library entry point).
#define LUCOR_ON_LIBRARY_LOAD(fn) __attribute__((constructor)) static void fn()
#define LUCOR_ON_LIBRARY_UNLOAD(fn) __attribute__((destructor)) static void fn()
