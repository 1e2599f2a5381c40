#pragma once
// One top-level window with its web view.
#include "application.hpp"

namespace frame {

class WindowHost {
  public:
    WindowHost(App::Impl& impl, WindowOptions options);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    const std::string& label() const { return m_options.label; }
    const WindowOptions& options() const { return m_options; }
    WebKitWebView* view() const { return m_view; }
    GtkWindow* window() const { return m_window; }
    std::uint64_t document() const { return m_document; }
    unsigned drops() const { return m_drops; }

    void load(const std::string& address);
    // Runs script in the bridge's world of the current document.
    void run_bridge_script(const std::string& script);

    void show();
    void hide();
    void set_focus();
    void minimize();
    void unminimize();
    bool is_minimized() const;
    bool is_maximized() const;
    bool is_visible() const;
    bool is_focused() const;
    void toggle_maximize();
    void set_always_on_top(bool on_top);
    bool is_always_on_top() const { return m_always_on_top; }
    Result<void> start_dragging();
    // Asks the window to close as the system would: its close request is heard, then it goes.
    void close();

    // Tells the page where the pointer stands after the window changed size under it (pointer_hover.hpp).
    void report_pointer_position();

    // The page was told of a close request of the system and closes its window itself.
    bool close_asked() const { return m_close_asked; }
    void mark_close_asked() { m_close_asked = true; }

    void add_listener(WindowEventHandler listener) { m_listeners.push_back(std::move(listener)); }
    const std::vector<WindowEventHandler>& listeners() const { return m_listeners; }

  private:
    bool m_close_asked = false;
    // Cuts every signal of the window, its view and the view's content manager from this host.
    void disconnect();
    // Whether a navigation to this address of the program's own scheme may go on in this window.
    bool may_go_to_own_pages(std::string_view uri) const;

    static void on_destroy(GtkWidget* widget, WindowHost* host);
    static gboolean on_delete(GtkWidget* widget, GdkEvent* event, WindowHost* host);
    static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, WindowHost* host);
    static gboolean on_focus_in(GtkWidget* widget, GdkEvent* event, WindowHost* host);
    static gboolean on_focus_out(GtkWidget* widget, GdkEvent* event, WindowHost* host);
    static void on_realize(GtkWidget* widget, WindowHost* host);
    static gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, WindowHost* host);
    static gboolean on_button_release(GtkWidget* widget, GdkEventButton* event, WindowHost* host);
    static void on_view_size_allocate(GtkWidget* widget, GdkRectangle* allocation, WindowHost* host);
    static gboolean on_key_press_after_page(GtkWidget* widget, GdkEventKey* event, WindowHost* host);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, WindowHost* host);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, WindowHost* host);
    static void on_view_close(WebKitWebView* view, WindowHost* host);
    static void on_link_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                                WindowHost* host);
    static gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                   WindowHost* host);
    static void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint time, WindowHost* host);
    static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                 WindowHost* host);
    static void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                      GtkSelectionData* data, guint info, guint time, WindowHost* host);
    static gboolean on_upload_request(WebKitUserContentManager* manager, JSCValue* value,
                                      WebKitScriptMessageReply* reply, WindowHost* host);
    static void on_script_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                                  WindowHost* host);

    App::Impl& m_impl;
    WindowOptions m_options;
    std::vector<WindowEventHandler> m_listeners;
    GtkWindow* m_window = nullptr;
    WebKitWebView* m_view = nullptr;
    std::uint64_t m_document = 0;
    GdkWindowState m_state = GdkWindowState(0);
    bool m_always_on_top = false;
    // The window shows one of the program's own pages (the last committed one): it keeps to them.
    bool m_shows_own_page = false;
    std::string m_own_page_address;
    // The address the program itself is loading into the window, until its document commits.
    std::string m_program_address;
    bool m_has_press = false;
    guint m_press_button = 0;
    gint m_press_x = 0;
    gint m_press_y = 0;
    guint32 m_press_time = 0;
    // The view's last size; a change while it shows tells the page where the pointer is now (at most one such
    // report waits at a time).
    gint m_view_width = 0;
    gint m_view_height = 0;
    bool m_pointer_report_pending = false;
    // Native file drop: a drag of files over the window, and a drop whose file list is on its way.
    bool m_files_dragged_over = false;
    bool m_awaiting_dropped_files = false;
    unsigned m_drops = 0;
    gint m_drop_x = 0;
    gint m_drop_y = 0;
};

} // namespace frame
