#include "main_thread.hpp"
#include <glib.h>

namespace frame {
namespace {

gboolean run_work(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void delete_work(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

} // namespace

void run_on_main_thread(std::function<void()> work) {
    // The main thread owns the default context while the event loop runs. Any other thread queues the work:
    // a thread that could take the context itself (no loop running, as while the program shuts down) would
    // otherwise run it right there, touching windows from the wrong thread.
    if (g_main_context_is_owner(g_main_context_default())) {
        work();
        return;
    }
    queue_on_main_thread(std::move(work));
}

void queue_on_main_thread(std::function<void()> work) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_work, new std::function<void()>(std::move(work)), delete_work);
}

} // namespace frame
