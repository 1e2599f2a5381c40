#pragma once
// Huge pages for the web processes of a program whose pages take in whole documents, and the environment the
// programs it starts get.
#include <gtk/gtk.h>

namespace frame {

// Lets the web processes started from now on back large blocks with huge pages: the engine then allocates
// through the C library (Malloc=1), told to ask for huge pages (GLIBC_TUNABLES glibc.malloc.hugetlb=1). Where
// faulting fresh memory in is costly, a 50 MB text reaches a page several times faster. The price: the engine's
// own allocator, with its separate heaps for script data and for each kind of page object, is not used, so a
// memory fault in the engine is easier to exploit; fit only for a program that shows its own pages. Changes this
// process's environment: call it before any thread starts.
void use_huge_pages_in_web_processes();

// Gives context the environment the program started with, for a program it starts (a browser, a mail program).
void launch_with_original_environment(GAppLaunchContext* context);

// Opens uri with the desktop's default handler for its scheme, in the environment the program started with; no
// shell, no command line. display may be null. timestamp: the event that asked for it (GDK_CURRENT_TIME for none).
bool open_with_default_handler(GdkDisplay* display, const char* uri, guint32 timestamp, GError** error);

} // namespace frame
