// The yardstick: a bare WebKitGTK window of the launcher's size that loads the same front end, served from
// the dist folder on disk under a scheme of its own. A script in the page's world answers the page's calls
// with null and prints "ready" at the first show_main_window; three seconds later the program ends.
//
// With LARKSPUR_TRACE=1 it writes the launcher's start-up phases that it shares to standard error, in the same
// form as the launcher ("larkspur-trace <wall clock s> - <phase>"), so that the benchmark can put both side by side.
//
// usage: bench_startup_bare <dist folder>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>
#include <string>
#include <webkit2/webkit2.h>

namespace {

// Set once in main before the page loads; serve_file joins it with the request path as plain text,
// so a folder "dist" and a path "/app.js" read "dist/app.js".
std::string dist_folder;

void trace_phase(const char* phase) {
    // Read only on the first call and kept for the whole run; only the exact value "1" turns
    // tracing on, so "true" or "yes" leave it off.
    static const bool enabled = [] {
        const char* value = std::getenv("LARKSPUR_TRACE");
        return value && std::strcmp(value, "1") == 0;
    }();
    if (enabled)
        std::fprintf(stderr, "larkspur-trace %.6f - %s\n", static_cast<double>(g_get_real_time()) / 1e6, phase);
}

void trace_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    // Indexed by the WebKitLoadEvent value, whose order is started, redirected, committed,
    // finished (0 to 3), so these labels must stay in that order.
    static constexpr const char* phases[] = {"page load started", "page load redirected", "page committed",
                                             "page loaded"};
    trace_phase(phases[event]);
}

void serve_file(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    trace_phase(("file request " + std::string(webkit_uri_scheme_request_get_uri(request))).c_str());
    if (path.empty() || path == "/")
        path = "/index.html";
    gchar* contents = nullptr;
    gsize length = 0;
    // Any file that cannot be read, whether missing or unreadable, is answered with a not-found
    // error, and nothing else is sent for that request.
    if (!g_file_get_contents((dist_folder + path).c_str(), &contents, &length, nullptr)) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The type comes from the suffix alone, falling back to raw bytes; for example "/logo.jfif" is
    // sent as image/jpeg.
    const char* type = "application/octet-stream";
    if (g_str_has_suffix(path.c_str(), ".html"))
        type = "text/html";
    else if (g_str_has_suffix(path.c_str(), ".js"))
        type = "text/javascript";
    else if (g_str_has_suffix(path.c_str(), ".css"))
        type = "text/css";
    else if (g_str_has_suffix(path.c_str(), ".png"))
        type = "image/png";
    else if (g_str_has_suffix(path.c_str(), ".jfif") || g_str_has_suffix(path.c_str(), ".jpg"))
        type = "image/jpeg";
    // The stream frees the file's bytes with g_free when it is released, so contents must not be
    // freed here; the unref only drops this function's reference.
    GInputStream* stream = g_memory_input_stream_new_from_data(contents, static_cast<gssize>(length), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(length), type);
    g_object_unref(stream);
}

gboolean quit(gpointer) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

void on_ready(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
    // The page script posts on every show_main_window call, so this guard makes "ready" and the
    // three-second quit timer happen once only.
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    trace_phase("show_main_window");
    std::puts("ready");
    std::fflush(stdout);
    g_timeout_add_seconds(3, quit, nullptr);
}

// Injected at document start in the top frame, so it listens before the front end's first call.
// Every frame:call is answered at once with ok and a null value under the same id.
constexpr const char* page_script = R"js(
document.addEventListener('frame:call', (event) => {
  const call = JSON.parse(event.detail);
  if (call.cmd === 'show_main_window') window.webkit.messageHandlers.ready.postMessage('');
  document.dispatchEvent(new CustomEvent('frame:reply', { detail: JSON.stringify({ id: call.id, ok: true, value: null }) }));
});
)js";

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <dist folder>\n", argv[0]);
        return 2;
    }
    dist_folder = argv[1];
    trace_phase("run started");
    // dist_folder is copied first because gtk_init may remove the arguments it recognises from
    // argv.
    gtk_init(&argc, &argv);
    trace_phase("GTK initialised");

    std::string data = std::string(g_get_user_data_dir()) + "/bench-bare-window";
    auto* data_manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", (data + "/cache").c_str(), nullptr);
    auto* context = webkit_web_context_new_with_website_data_manager(data_manager);
    webkit_web_context_register_uri_scheme(context, "bare", serve_file, nullptr, nullptr);
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");
    g_signal_connect(context, "initialize-web-extensions",
                     G_CALLBACK(+[](WebKitWebContext*, gpointer) { trace_phase("web process spawned"); }), nullptr);
    trace_phase("web context created");

    auto* content = webkit_user_content_manager_new();
    // Registering "ready" creates window.webkit.messageHandlers.ready for the page script; the
    // signal's "::ready" detail matches that name.
    webkit_user_content_manager_register_script_message_handler(content, "ready");
    g_signal_connect(content, "script-message-received::ready", G_CALLBACK(on_ready), nullptr);
    auto* script = webkit_user_script_new(page_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    auto* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    // The size is asked of the view, not the window, so the window wraps a 950×650 page; with
    // resizing off it keeps that size.
    gtk_widget_set_size_request(GTK_WIDGET(view), 950, 650);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // Closing the window ends the main loop as well, so the program can end before the
    // three-second timer.
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(trace_load), nullptr);
    webkit_web_view_load_uri(view, "bare://localhost/");
    gtk_widget_show_all(window);
    trace_phase("windows created");
    gtk_main();
    return 0;
}
