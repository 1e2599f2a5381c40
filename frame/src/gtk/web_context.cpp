/*
 * Sets up the one web context that all windows share and answers requests of the program's own
 * scheme. create_web_context makes the context with a persistent data store in the program's data
 * folder, registers serve_embedded_file for the scheme, marks the scheme secure and CORS-enabled,
 * hooks downloads and, when asked, WebDriver automation. serve_embedded_file routes each request
 * by path: one-time upload addresses, pieces of long text answers, add-on routes, then the
 * embedded files, with 404 for anything else. Every answer is read through scheme_body_stream and
 * carries the content type and policy header from scheme_headers.
 */
#include "application.hpp"
#include "downloads.hpp"
#include "scheme_body_stream.hpp"
#include "web_process_module.hpp"
#include "window_host.hpp"
#include <cstdio>
#include <filesystem>
#include <frame/async_runtime.hpp>
#include <frame/large_buffer.hpp>
#include <frame/trace.hpp>
#include <frame/user_folders.hpp>

namespace frame {
namespace {

// The headers every answer of the program's scheme carries: its type, and the program's policy.
SoupMessageHeaders* scheme_headers(const App::Impl& impl, const std::string& content_type) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
    // An empty policy sends no Content-Security-Policy header at all.
    if (!impl.context.content_security_policy.empty())
        soup_message_headers_replace(headers, "Content-Security-Policy",
                                     impl.context.content_security_policy.c_str());
    return headers;
}

// Answers a request of the program's scheme with bytes made for it alone (never cached). Takes body.
void answer_request(App::Impl& impl, WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    GBytes* body) {
    GInputStream* stream = scheme_body_stream(body);
    // The stream holds its own reference to body, so the caller's reference is dropped next;
    // likewise the response holds the stream.
    auto* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    g_bytes_unref(body);
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
    SoupMessageHeaders* headers = scheme_headers(impl, content_type);
    // Unlike embedded files, these answers are made for one request, so they must not be served
    // again from a cache.
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    if (impl.development) // pages of the development server read these across origins
        soup_message_headers_replace(headers, "Access-Control-Allow-Origin", impl.origin.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

// Answers a request of the program's scheme with an add-on's bytes, handed over without a copy.
void answer_request(App::Impl& impl, WebKitURISchemeRequest* request, SchemeAnswer answer) {
    // The string moves to the heap and is freed by the GBytes free function when the last
    // reference goes, so the body is never copied.
    auto* moved = new std::string(std::move(answer.body));
    GBytes* body = g_bytes_new_with_free_func(
        moved->data(), moved->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, moved);
    answer_request(impl, request, answer.status, answer.content_type, body);
}

// Answers a piece of a long text answer, read in place from the text.
void answer_piece(App::Impl& impl, WebKitURISchemeRequest* request, OneTimeBodies::Piece piece) {
    // The shared text stays alive while only its slice from offset of size bytes is exposed;
    // example: a 100000-byte text with offset 65536 and size 34464 exposes its tail.
    auto* held = new std::shared_ptr<std::string>(std::move(piece.text));
    GBytes* body = g_bytes_new_with_free_func(
        (*held)->data() + piece.offset, piece.size,
        [](gpointer owned) { delete static_cast<std::shared_ptr<std::string>*>(owned); }, held);
    answer_request(impl, request, 200, "text/plain; charset=utf-8", body);
}

// The body of a POST to a one-time upload address, read whole off the main thread; the request is answered
// (204) once the body is stored, so the bridge sends its call only then.
void receive_upload_body(App::Impl& impl, WebKitURISchemeRequest* request, std::string path) {
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request); // none for an empty body
    std::size_t expected = 0;
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request))
        expected = static_cast<std::size_t>(std::max<goffset>(0, soup_message_headers_get_content_length(headers)));
    // The request must outlive the blocking task; the main-thread answer below drops this
    // reference.
    g_object_ref(request);
    spawn_blocking([impl = &impl, request, stream, expected, path = std::move(path)] {
        std::optional<std::string> body(std::in_place);
        if (stream) {
            reserve_large(*body, expected);
            char chunk[1 << 16];
            for (;;) {
                gssize count = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
                // A read error drops what was read so far; the next check still ends the loop, and
                // the upload is stored as missing and answered 500.
                if (count < 0)
                    body.reset();
                if (count <= 0)
                    break;
                body->append(chunk, static_cast<std::size_t>(count));
            }
            g_object_unref(stream);
        }
        bool whole = body.has_value();
        // Stored before the answer is queued, so the upload is already there when the bridge sends
        // its call.
        impl->uploads.received(path, std::move(body));
        run_on_main_thread([impl, request, whole] {
            SchemeAnswer answer;
            // 204 carries no content; every other field keeps SchemeAnswer's defaults.
            answer.status = whole ? 204 : 500;
            answer_request(*impl, request, std::move(answer));
            g_object_unref(request);
        });
    });
}

// Serves the embedded files at <scheme>://<host>/<key>; "/" is the index page; anything else is a 404.
void serve_embedded_file(WebKitURISchemeRequest* request, gpointer data) {
    auto& impl = *static_cast<App::Impl*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    trace_phase(std::string("file request ") + uri);
    std::string key;
    bool own_host = false;
    // A URI that fails to parse leaves own_host false and key empty; key then becomes
    // "/index.html", no file is read, and the answer is 404.
    if (GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr)) {
        const char* host = g_uri_get_host(parsed);
        // The host must match the configured host exactly; any other host ends in 404.
        own_host = host && impl.context.host == host;
        key = g_uri_get_path(parsed); // decoded
        g_uri_unref(parsed);
    }
    if (own_host && key.starts_with(impl.uploads.path_prefix())) {
        const char* method = webkit_uri_scheme_request_get_http_method(request);
        auto* sender = impl.find_window_of_view(webkit_uri_scheme_request_get_web_view(request));
        // Only a POST from a known window whose upload receive_upload accepts has its body read.
        if (method && std::string_view(method) == "POST" && sender && receive_upload(impl, *sender, key))
            return receive_upload_body(impl, request, key);
        // Any other request under the upload prefix gets a default SchemeAnswer.
        return answer_request(impl, request, SchemeAnswer{});
    }
    if (own_host && key.starts_with(impl.answer_pieces.path_prefix())) {
        // A key that take finds nothing for gets a default SchemeAnswer.
        if (auto piece = impl.answer_pieces.take(key))
            return answer_piece(impl, request, std::move(*piece));
        return answer_request(impl, request, SchemeAnswer{});
    }
    if (own_host) {
        // The first route whose prefix matches wins, in add-on order and then route order.
        for (const auto& add_on : impl.add_ons)
            for (const auto& route : add_on.routes)
                if (route.serve && key.starts_with(route.path_prefix))
                    return answer_request(impl, request, route.serve(key));
    }
    // Both an empty path and "/" serve "/index.html".
    if (key.empty() || key == "/")
        key = "/index.html";

    std::optional<std::vector<unsigned char>> bytes;
    if (own_host)
        bytes = impl.context.embedded_files.read(key);

    GBytes* body;
    int status;
    std::string content_type;
    if (bytes) {
        status = 200;
        // The type is chosen by content_type_for from the key.
        content_type = std::string(content_type_for(key));
        auto* moved = new std::vector<unsigned char>(std::move(*bytes));
        body = g_bytes_new_with_free_func(
            moved->data(), moved->size(),
            [](gpointer owned) { delete static_cast<std::vector<unsigned char>*>(owned); }, moved);
    } else {
        status = 404;
        content_type = "text/plain";
        static constexpr char not_found[] = "Not Found";
        // sizeof counts the terminating zero, so minus one gives the 9 bytes of the text alone.
        body = g_bytes_new_static(not_found, sizeof not_found - 1);
    }
    // The size is read while the local reference still holds body; the stream keeps its own once
    // that is dropped.
    auto size = static_cast<gint64>(g_bytes_get_size(body));
    GInputStream* stream = scheme_body_stream(body);
    g_bytes_unref(body);
    auto* response = webkit_uri_scheme_response_new(stream, size);
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status),
                                          status == 200 ? "OK" : "Not Found");
    webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
    // The same type as a header too, so that the page's own requests (fetch) see it.
    SoupMessageHeaders* headers = scheme_headers(impl, content_type);
    webkit_uri_scheme_response_set_http_headers(response, headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

// WebKitWebDriver asks for a web view: the first time the configured main window's, later a new window.
WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    auto& impl = *static_cast<App::Impl*>(data);
    // The configured first window's view is given once; if that window is not found, the flag
    // stays unset and a new window opens.
    if (!impl.automation_has_main_view && !impl.context.windows.empty()) {
        if (auto* main = impl.find_window(impl.context.windows.front().label)) {
            impl.automation_has_main_view = true;
            return main->view();
        }
    }
    WindowOptions options;
    // The counter is incremented first, so labels run "automation-1", "automation-2" and onward.
    options.label = "automation-" + std::to_string(++impl.automation_windows);
    options.url = "about:blank";
    auto opened = impl.open_window(options);
    // Null when the window fails to open.
    return opened ? (*opened)->view() : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto& impl = *static_cast<App::Impl*>(data);
    auto* info = webkit_application_info_new();
    webkit_application_info_set_name(info, impl.context.identity.product_name.c_str());
    unsigned version[3] = {0, 0, 0};
    // Fields sscanf cannot read stay 0: "1.4" gives 1.4.0.
    std::sscanf(impl.context.identity.version.c_str(), "%u.%u.%u", &version[0], &version[1], &version[2]);
    webkit_application_info_set_version(info, version[0], version[1], version[2]);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

} // namespace

WebKitWebContext* create_web_context(App::Impl& impl) {
    // One context and one persistent data store per program: web storage survives restarts and all windows
    // of the program share it.
    auto data_folder = program_data_folder(impl.context.identity.identifier).string();
    // The cache lives inside the data folder.
    auto cache_folder = data_folder + "/cache";
    std::error_code ignored;
    // A failure to create the folder is ignored; the data manager gets the paths anyway.
    std::filesystem::create_directories(data_folder, ignored);
    auto* data_manager = webkit_website_data_manager_new(
        "base-data-directory", data_folder.c_str(), "base-cache-directory", cache_folder.c_str(), nullptr);
    auto* context = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);
    if (impl.context.web_processes_keep_freed_memory)
        load_web_process_module(context, std::filesystem::path(data_folder) / "web-process");

    // &impl is passed with no destroy function, so impl must outlive the context.
    webkit_web_context_register_uri_scheme(context, impl.context.scheme.c_str(), serve_embedded_file, &impl,
                                           nullptr);
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, impl.context.scheme.c_str());
    // Registering the scheme as CORS-enabled is what lets the pages' own requests read its answers
    // across origins.
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, impl.context.scheme.c_str());
    handle_downloads(impl, context);

    g_signal_connect(context, "initialize-web-extensions",
                     G_CALLBACK(+[](WebKitWebContext*, gpointer) { trace_phase("web process spawned"); }), nullptr);
    // Automation is turned on only when the program asks for it; the started session then gets the
    // program's name and version.
    if (impl.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &impl);
    }
    return context;
}

} // namespace frame
