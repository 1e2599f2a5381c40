#include "window_host.hpp"
#include "../app/bridge_messages.hpp"
#include "browser_keys.hpp"
#include "link_guard.hpp"
#include "pointer_hover.hpp"
#include <frame/trace.hpp>
#include <sys/resource.h>

namespace frame {
namespace {

WebKitUserContentManager* create_bridge_content(const App::Impl& impl, const std::string& label) {
    auto* manager = webkit_user_content_manager_new();
    const std::string& handler = impl.context.frame_name;
    const std::string world = bridge_world_name(handler);
    webkit_user_content_manager_register_script_message_handler_in_world(manager, handler.c_str(),
                                                                         world.c_str());
    webkit_user_content_manager_register_script_message_handler_with_reply(
        manager, upload_handler_name(handler).c_str(), world.c_str());
    // Only the top frame of the program's own pages gets the bridge. The pattern has no port: the origin
    // check on each message compares the whole origin.
    std::string pattern;
    if (impl.development) {
        auto address = impl.origin;
        auto port = address.find(':', address.find("://") + 3);
        pattern = (port == std::string::npos ? address : address.substr(0, port)) + "/*";
    } else {
        pattern = impl.origin + "/*";
    }
    const char* allow_list[] = {pattern.c_str(), nullptr};
    rlimit file_size{};
    std::optional<std::uint64_t> limit;
    if (::getrlimit(RLIMIT_FSIZE, &file_size) == 0 && file_size.rlim_cur != RLIM_INFINITY)
        limit = file_size.rlim_cur;
    auto source = bridge_script(label, handler, upload_handler_name(handler), upload_piece_chars(limit));
    auto* script = webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                    world.c_str(), allow_list, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
    add_link_guard(manager, link_handler_name(handler), world, allow_list);
    return manager;
}

GdkAtom file_list_target(GtkWidget* widget, GdkDragContext* context) {
    static const GtkTargetEntry uri_list{const_cast<gchar*>("text/uri-list"), 0, 0};
    GtkTargetList* targets = gtk_target_list_new(&uri_list, 1);
    GdkAtom found = gtk_drag_dest_find_target(widget, context, targets);
    gtk_target_list_unref(targets);
    return found;
}

nlohmann::json position_json(gint x, gint y) {
    return {{"x", x}, {"y", y}};
}

struct PendingLeave {
    App::Impl* impl;
    std::string label;
    unsigned drops;
};

// GTK announces a leave also right before a drop; the leave is reported only when no drop followed it.
gboolean report_leave(gpointer data) {
    auto* pending = static_cast<PendingLeave*>(data);
    if (auto* host = pending->impl->find_window(pending->label); host && host->drops() == pending->drops)
        pending->impl->deliver_event(window_event::drag_leave, nullptr, pending->label);
    return G_SOURCE_REMOVE;
}

void delete_pending_leave(gpointer data) {
    delete static_cast<PendingLeave*>(data);
}

struct PendingPointerReport {
    App::Impl* impl;
    std::string label;
};

// Runs once the resize has been laid out; the window may have closed meanwhile.
gboolean report_pointer_after_resize(gpointer data) {
    auto* pending = static_cast<PendingPointerReport*>(data);
    if (auto* host = pending->impl->find_window(pending->label))
        host->report_pointer_position();
    return G_SOURCE_REMOVE;
}

void delete_pending_pointer_report(gpointer data) {
    delete static_cast<PendingPointerReport*>(data);
}

// Web addresses open in the user's browser; nothing else does.
void open_in_browser(GtkWindow* window, const char* uri) {
    if (uri && (g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "http://")))
        gtk_show_uri_on_window(window, uri, gtk_get_current_event_time(), nullptr);
}

// The address without its fragment: two addresses that differ only there name the same document.
std::string_view document_part(std::string_view uri) {
    return uri.substr(0, uri.find('#'));
}

} // namespace

WindowHost::WindowHost(App::Impl& impl, WindowOptions options) : m_impl(impl), m_options(std::move(options)) {
    auto* manager = create_bridge_content(impl, m_options.label);
    auto* settings = webkit_settings_new_with_settings("enable-javascript", TRUE, "enable-developer-extras",
                                                       impl.development ? TRUE : FALSE, nullptr);
    m_view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", impl.web_context, "user-content-manager", manager, "settings",
        settings, "is-controlled-by-automation", impl.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    const std::string message_signal = "script-message-received::" + m_impl.context.frame_name;
    g_signal_connect(manager, message_signal.c_str(), G_CALLBACK(on_script_message), this);
    const std::string upload_signal =
        "script-message-with-reply-received::" + upload_handler_name(m_impl.context.frame_name);
    g_signal_connect(manager, upload_signal.c_str(), G_CALLBACK(on_upload_request), this);
    const std::string link_signal = "script-message-received::" + link_handler_name(m_impl.context.frame_name);
    g_signal_connect(manager, link_signal.c_str(), G_CALLBACK(on_link_message), this);
    g_object_unref(manager); // the view keeps it

    m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(m_window, m_options.title.c_str());
    int width = static_cast<int>(m_options.width);
    int height = static_cast<int>(m_options.height);
    // A window that cannot be resized takes its size from its content's request; one that can starts at the
    // given size and keeps at least the minimum.
    if (m_options.resizable) {
        gtk_window_set_default_size(m_window, width, height);
        gtk_widget_set_size_request(GTK_WIDGET(m_view), static_cast<int>(m_options.min_width),
                                    static_cast<int>(m_options.min_height));
    } else {
        gtk_widget_set_size_request(GTK_WIDGET(m_view), width, height);
    }
    gtk_window_set_resizable(m_window, m_options.resizable);
    gtk_window_set_decorated(m_window, m_options.decorations);
    if (m_options.center)
        gtk_window_set_position(m_window, GTK_WIN_POS_CENTER);
    if (m_options.transparent) {
        auto* screen = gtk_widget_get_screen(GTK_WIDGET(m_window));
        if (auto* visual = gdk_screen_get_rgba_visual(screen))
            gtk_widget_set_visual(GTK_WIDGET(m_window), visual);
        gtk_widget_set_app_paintable(GTK_WIDGET(m_window), TRUE);
        GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(m_view, &clear);
    }
    // Native file drop: when on, the frame takes drags of files and reports them to the page as window events
    // (window_event::drag_enter, drag_over, drag_drop with the paths, drag_leave);
    // when off, drags reach the page as in a browser.
    if (m_options.drag_drop_enabled) {
        g_signal_connect(m_view, "drag-motion", G_CALLBACK(on_drag_motion), this);
        g_signal_connect(m_view, "drag-leave", G_CALLBACK(on_drag_leave), this);
        g_signal_connect(m_view, "drag-drop", G_CALLBACK(on_drag_drop), this);
        g_signal_connect(m_view, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
    }

    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
    g_signal_connect(m_window, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(m_window, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(m_window, "focus-in-event", G_CALLBACK(on_focus_in), this);
    g_signal_connect(m_window, "focus-out-event", G_CALLBACK(on_focus_out), this);
    g_signal_connect(m_window, "realize", G_CALLBACK(on_realize), this);
    g_signal_connect(m_view, "button-press-event", G_CALLBACK(on_button_press), this);
    g_signal_connect(m_view, "button-release-event", G_CALLBACK(on_button_release), this);
    g_signal_connect_after(m_view, "size-allocate", G_CALLBACK(on_view_size_allocate), this);
    g_signal_connect_after(m_view, "key-press-event", G_CALLBACK(on_key_press_after_page), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(m_view, "close", G_CALLBACK(on_view_close), this);
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);

    gtk_widget_show(GTK_WIDGET(m_view));
    if (m_options.visible)
        gtk_widget_show(GTK_WIDGET(m_window));
    else
        gtk_widget_realize(GTK_WIDGET(m_window));
}

WindowHost::~WindowHost() {
    if (m_window) {
        auto* window = m_window;
        disconnect();
        gtk_widget_destroy(GTK_WIDGET(window));
    }
}

void WindowHost::disconnect() {
    g_signal_handlers_disconnect_by_data(m_window, this);
    g_signal_handlers_disconnect_by_data(m_view, this);
    if (auto* manager = webkit_web_view_get_user_content_manager(m_view))
        g_signal_handlers_disconnect_by_data(manager, this);
    m_window = nullptr;
    m_view = nullptr;
}

void WindowHost::load(const std::string& address) {
    m_program_address = address;
    webkit_web_view_load_uri(m_view, address.c_str());
}

bool WindowHost::may_go_to_own_pages(std::string_view uri) const {
    if (uri == m_program_address)
        return true;
    // The program's pages move between their routes within their document (the fragment) and reload; no page of
    // the program asks its window for another of the program's documents. A page of any other origin never
    // reaches the program's pages, and no frame holds one: a frame's navigation there is refused below on its
    // answer, if not here already.
    const char* shown = webkit_web_view_get_uri(m_view);
    return shown && m_impl.is_own_page(shown) && document_part(uri) == document_part(shown);
}

void WindowHost::run_bridge_script(const std::string& script) {
    if (!m_view)
        return;
    const std::string world = bridge_world_name(m_impl.context.frame_name);
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()),
                                        world.c_str(), nullptr, nullptr, nullptr, nullptr);
}

void WindowHost::show() {
    gtk_widget_show(GTK_WIDGET(m_window));
}

void WindowHost::hide() {
    gtk_widget_hide(GTK_WIDGET(m_window));
}

void WindowHost::set_focus() {
    // Asking for the focus does not make a hidden window visible.
    if (!gtk_widget_get_visible(GTK_WIDGET(m_window)))
        return;
    gtk_window_present_with_time(m_window, gtk_get_current_event_time());
    gtk_widget_grab_focus(GTK_WIDGET(m_view));
}

void WindowHost::minimize() {
    gtk_window_iconify(m_window);
}

void WindowHost::unminimize() {
    gtk_window_deiconify(m_window);
}

bool WindowHost::is_minimized() const {
    return (m_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

bool WindowHost::is_maximized() const {
    return (m_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
}

bool WindowHost::is_visible() const {
    return gtk_widget_get_visible(GTK_WIDGET(m_window));
}

bool WindowHost::is_focused() const {
    return gtk_window_is_active(m_window);
}

void WindowHost::toggle_maximize() {
    if (is_maximized())
        gtk_window_unmaximize(m_window);
    else if (m_options.maximizable && m_options.resizable)
        gtk_window_maximize(m_window);
}

void WindowHost::set_always_on_top(bool on_top) {
    m_always_on_top = on_top;
    gtk_window_set_keep_above(m_window, on_top);
}

Result<void> WindowHost::start_dragging() {
    // Only while the button is still held: a drag begun after the release would move the window with the
    // pointer although no button is down.
    if (!m_has_press)
        return fail("no mouse button is held in the window");
    gtk_window_begin_move_drag(m_window, static_cast<gint>(m_press_button), m_press_x, m_press_y,
                               m_press_time);
    m_has_press = false; // the drag takes the press; its release goes to the drag, not to the view
    return {};
}

void WindowHost::close() {
    // As the system's close: the program hears of the request, the window goes, and with the last one the
    // event loop ends.
    // A listener may have closed the window already, taking this host with it.
    auto& impl = m_impl;
    const std::string closing = label();
    impl.window_event(closing, WindowEventKind::CloseRequested);
    if (auto* host = impl.find_window(closing))
        gtk_widget_destroy(GTK_WIDGET(host->window()));
}

void WindowHost::on_destroy(GtkWidget*, WindowHost* host) {
    // The host goes now; nothing the window and its view still emit while GTK takes them apart may reach it.
    host->disconnect();
    auto label = host->label();
    host->m_impl.window_destroyed(label); // deletes host
}

gboolean WindowHost::on_delete(GtkWidget*, GdkEvent*, WindowHost* host) {
    // A page that asked to hear of it keeps what it holds first and then closes its window itself.
    if (host->m_impl.ask_page_before_close(host->label()))
        return TRUE;
    // The program hears of the request; the window closes all the same.
    host->m_impl.window_event(host->label(), WindowEventKind::CloseRequested);
    return FALSE;
}

gboolean WindowHost::on_window_state(GtkWidget*, GdkEventWindowState* event, WindowHost* host) {
    host->m_state = event->new_window_state;
    return FALSE;
}

gboolean WindowHost::on_focus_in(GtkWidget*, GdkEvent*, WindowHost* host) {
    host->m_impl.deliver_event(window_event::focus, nullptr, host->label());
    host->m_impl.window_event(host->label(), WindowEventKind::Focused);
    return FALSE;
}

gboolean WindowHost::on_focus_out(GtkWidget*, GdkEvent*, WindowHost* host) {
    host->m_impl.deliver_event(window_event::blur, nullptr, host->label());
    host->m_impl.window_event(host->label(), WindowEventKind::Blurred);
    return FALSE;
}

void WindowHost::on_realize(GtkWidget* widget, WindowHost* host) {
    // Tell the window manager which actions the window offers: no maximize, no resize when they are off.
    auto functions = GDK_FUNC_ALL;
    if (!host->m_options.maximizable || !host->m_options.resizable)
        functions = GdkWMFunction(functions | GDK_FUNC_MAXIMIZE);
    if (!host->m_options.resizable)
        functions = GdkWMFunction(functions | GDK_FUNC_RESIZE);
    if (functions != GDK_FUNC_ALL)
        gdk_window_set_functions(gtk_widget_get_window(widget), functions);
}

gboolean WindowHost::on_button_press(GtkWidget*, GdkEventButton* event, WindowHost* host) {
    if (event->type == GDK_BUTTON_PRESS) {
        host->m_has_press = true;
        host->m_press_button = event->button;
        host->m_press_x = static_cast<gint>(event->x_root);
        host->m_press_y = static_cast<gint>(event->y_root);
        host->m_press_time = event->time;
    }
    return FALSE;
}

gboolean WindowHost::on_button_release(GtkWidget*, GdkEventButton* event, WindowHost* host) {
    if (host->m_has_press && event->button == host->m_press_button)
        host->m_has_press = false;
    return FALSE;
}

void WindowHost::on_view_size_allocate(GtkWidget* view, GdkRectangle* allocation, WindowHost* host) {
    const bool changed = allocation->width != host->m_view_width || allocation->height != host->m_view_height;
    host->m_view_width = allocation->width;
    host->m_view_height = allocation->height;
    // Sizes given before the view shows are its start: the page has had no pointer to keep yet.
    if (!changed || !gtk_widget_get_mapped(view) || host->m_pointer_report_pending)
        return;
    host->m_pointer_report_pending = true;
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, report_pointer_after_resize,
                    new PendingPointerReport{&host->m_impl, host->label()}, delete_pending_pointer_report);
}

void WindowHost::report_pointer_position() {
    m_pointer_report_pending = false;
    if (m_view)
        send_pointer_position(GTK_WIDGET(m_view));
}

gboolean WindowHost::on_key_press_after_page(GtkWidget*, GdkEventKey* event, WindowHost* host) {
    // Runs only for keys the page did not cancel: the web view answers a key itself when its page handled it.
    switch (browser_key_action(event->keyval, event->state)) {
    case BrowserKeyAction::Reload:
        webkit_web_view_reload(host->m_view);
        return TRUE;
    case BrowserKeyAction::ReloadBypassingCache:
        webkit_web_view_reload_bypass_cache(host->m_view);
        return TRUE;
    case BrowserKeyAction::None:
        break;
    }
    return FALSE;
}

void WindowHost::on_load_changed(WebKitWebView*, WebKitLoadEvent event, WindowHost* host) {
    static constexpr const char* load_phases[] = {"page load started", "page load redirected", "page committed",
                                                  "page loaded"};
    trace_phase(load_phases[event]);
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    // A new document: the old page's listeners and pending answers are gone with it.
    host->m_document = host->m_impl.next_document++;
    host->m_impl.listeners.forget_older_documents(host->label(), host->m_document);
    host->m_impl.document_ended(host->label());
    host->m_program_address.clear();
    const char* uri = webkit_web_view_get_uri(host->m_view);
    if (uri && host->m_impl.is_own_page(uri)) {
        host->m_shows_own_page = true;
        host->m_own_page_address = uri;
    } else if (host->m_shows_own_page) {
        // A document that needs no answer from a site (about:blank, data:) took the place of the program's
        // page, which the policy below cannot stop: the program's page comes back.
        host->load(host->m_own_page_address);
    }
}

gboolean WindowHost::on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                    WindowHost* host) {
    if (file_list_target(widget, context) == GDK_NONE)
        return FALSE; // not files: the page handles the drag as a browser does
    const char* event = host->m_files_dragged_over ? window_event::drag_over : window_event::drag_enter;
    host->m_files_dragged_over = true;
    host->m_impl.deliver_event(event, {{"position", position_json(x, y)}}, host->label());
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

void WindowHost::on_drag_leave(GtkWidget* widget, GdkDragContext*, guint, WindowHost* host) {
    if (!host->m_files_dragged_over)
        return;
    host->m_files_dragged_over = false;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    g_idle_add_full(G_PRIORITY_DEFAULT, report_leave,
                    new PendingLeave{&host->m_impl, host->label(), host->m_drops}, delete_pending_leave);
}

gboolean WindowHost::on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                  WindowHost* host) {
    GdkAtom target = file_list_target(widget, context);
    if (target == GDK_NONE)
        return FALSE;
    host->m_files_dragged_over = false;
    ++host->m_drops;
    host->m_awaiting_dropped_files = true;
    host->m_drop_x = x;
    host->m_drop_y = y;
    gtk_drag_get_data(widget, context, target, time);
    return TRUE;
}

void WindowHost::on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                       GtkSelectionData* data, guint, guint time, WindowHost* host) {
    if (!host->m_awaiting_dropped_files)
        return;
    host->m_awaiting_dropped_files = false;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    std::vector<std::string> files;
    if (gchar** uris = gtk_selection_data_get_uris(data)) {
        for (gchar** uri = uris; *uri; ++uri) {
            if (gchar* file = g_filename_from_uri(*uri, nullptr, nullptr)) {
                files.emplace_back(file);
                g_free(file);
            }
        }
        g_strfreev(uris);
    }
    gtk_drag_finish(context, TRUE, FALSE, time);
    App app(host->m_impl);
    for (const auto& add_on : host->m_impl.add_ons)
        if (add_on.on_files_dropped)
            add_on.on_files_dropped(app, files);
    nlohmann::json paths = files;
    host->m_impl.deliver_event(
        window_event::drag_drop, {{"paths", paths}, {"position", position_json(host->m_drop_x, host->m_drop_y)}},
        host->label());
}

gboolean WindowHost::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, WindowHost* host) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // Links that ask for a new window open web addresses in the user's browser; nothing else opens.
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        open_in_browser(host->m_window,
                        webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        // Only the program takes a window, or a frame, to the program's own pages: a page of another origin
        // (a window opened on a web address, a framed site) never gets a second front end of the program. It
        // is decided when the navigation is asked for, so nothing is loaded for the attempt.
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (!uri || !host->m_impl.is_own_scheme(uri) || host->may_go_to_own_pages(uri))
            return FALSE;
        trace_phase("window " + host->label() + ": navigation to the program's pages refused: " + uri);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    // A window that shows one of the program's pages keeps showing the program's pages: the page (or a page
    // framed in it) may not take the window's document to another origin, which in a frameless window would
    // leave the user no way back. Web addresses open in the user's browser instead. Navigations inside frames
    // are the framed pages' own business. Whether a navigation is the main frame's is only known once its
    // answer arrives (the web view does not say which frame asks), so the decision falls here; a click on a
    // link of the program's page never comes this far (link_guard.hpp).
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    // A frame never holds a document of the program's own scheme: a page framed by the program (a remote site,
    // a previewed answer) that navigates itself there would otherwise run the program's front end beside it.
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) {
        if (!uri || !host->m_impl.is_own_scheme(uri))
            return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (!host->m_shows_own_page) {
        // A window of another origin's page reaches the program's pages only when the program loads them (a
        // redirect there is refused too).
        if (!uri || !host->m_impl.is_own_scheme(uri) || uri == host->m_program_address)
            return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (uri && host->m_impl.is_own_page(uri))
        return FALSE;
    open_in_browser(host->m_window, uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void WindowHost::on_view_close(WebKitWebView*, WindowHost* host) {
    if (host->m_window)
        gtk_widget_destroy(GTK_WIDGET(host->m_window));
}

namespace {

guint array_length(JSCValue* array) {
    JSCValue* length = jsc_value_object_get_property(array, "length");
    auto count = static_cast<guint>(std::max(0, jsc_value_to_int32(length)));
    g_object_unref(length);
    return count;
}

std::string js_text(JSCValue* value) {
    char* text = jsc_value_to_string(value);
    std::string copy(text ? text : "");
    g_free(text);
    return copy;
}

} // namespace

void WindowHost::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                   WindowHost* host) {
    auto* value = webkit_javascript_result_get_js_value(result);
    if (jsc_value_is_string(value)) {
        handle_bridge_message(host->m_impl, *host, js_text(value));
        return;
    }
    // {call, uploads}: a call whose long texts went ahead of it, uploads holding each text's piece addresses.
    if (!jsc_value_is_object(value))
        return;
    JSCValue* call = jsc_value_object_get_property(value, "call");
    JSCValue* uploads = jsc_value_object_get_property(value, "uploads");
    if (jsc_value_is_string(call) && jsc_value_is_array(uploads)) {
        std::vector<std::vector<std::string>> texts;
        const guint text_count = array_length(uploads);
        for (guint text = 0; text < text_count; ++text) {
            JSCValue* pieces = jsc_value_object_get_property_at_index(uploads, text);
            texts.emplace_back();
            const guint piece_count = jsc_value_is_array(pieces) ? array_length(pieces) : 0;
            for (guint piece = 0; piece < piece_count; ++piece) {
                JSCValue* address = jsc_value_object_get_property_at_index(pieces, piece);
                if (jsc_value_is_string(address))
                    texts.back().push_back(js_text(address));
                g_object_unref(address);
            }
            g_object_unref(pieces);
        }
        handle_bridge_message(host->m_impl, *host, js_text(call), texts);
    }
    g_object_unref(call);
    g_object_unref(uploads);
}

void WindowHost::on_link_message(WebKitUserContentManager*, WebKitJavascriptResult* result, WindowHost* host) {
    auto* value = webkit_javascript_result_get_js_value(result);
    if (jsc_value_is_string(value))
        open_in_browser(host->m_window, js_text(value).c_str());
}

gboolean WindowHost::on_upload_request(WebKitUserContentManager*, JSCValue* value,
                                       WebKitScriptMessageReply* reply, WindowHost* host) {
    auto address = reserve_upload(host->m_impl, *host);
    if (!address) {
        webkit_script_message_reply_return_error_message(reply, "not the program's page");
        return TRUE;
    }
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), address->c_str());
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

} // namespace frame
