// The program-side window handle: each operation finds the window again by its label.
#include "application.hpp"
#include "window_host.hpp"

namespace frame {
namespace {

// The host is looked up by label on every call, since a Window holds only the label. Once the
// window is gone, each operation fails with "window not found" and the label.
Result<WindowHost*> find(App& app, const std::string& label) {
    auto* host = app.impl().find_window(label);
    if (!host)
        return fail("window not found: " + label);
    return host;
}

// Runs action only on a found host and reports success, because the host methods passed here
// return nothing. A missing window returns the lookup's error.
template <class Action> Result<void> with_window(App& app, const std::string& label, Action action) {
    auto host = find(app, label);
    if (!host)
        return fail(host.error());
    action(**host);
    return {};
}

} // namespace

Window::Window(App app, std::string label) : m_app(app), m_label(std::move(label)) {}

Result<void> Window::show() {
    return with_window(m_app, m_label, [](WindowHost& host) { host.show(); });
}
Result<void> Window::hide() {
    return with_window(m_app, m_label, [](WindowHost& host) { host.hide(); });
}
Result<void> Window::set_focus() {
    return with_window(m_app, m_label, [](WindowHost& host) { host.set_focus(); });
}
Result<void> Window::minimize() {
    return with_window(m_app, m_label, [](WindowHost& host) { host.minimize(); });
}
Result<void> Window::unminimize() {
    return with_window(m_app, m_label, [](WindowHost& host) { host.unminimize(); });
}
Result<void> Window::toggle_maximize() {
    return with_window(m_app, m_label, [](WindowHost& host) { host.toggle_maximize(); });
}
Result<void> Window::set_always_on_top(bool on_top) {
    return with_window(m_app, m_label, [on_top](WindowHost& host) { host.set_always_on_top(on_top); });
}
Result<void> Window::close() {
    return with_window(m_app, m_label, [](WindowHost& host) { host.close(); });
}

// The listener is moved into the host only when the window is found; otherwise it is dropped with
// this call's argument.
Result<void> Window::listen(WindowEventHandler listener) {
    return with_window(m_app, m_label,
                       [&listener](WindowHost& host) { host.add_listener(std::move(listener)); });
}

// Passes the host's own result on, so a drag asked for after the button's release fails too, not
// only a missing window.
Result<void> Window::start_dragging() {
    auto host = find(m_app, m_label);
    if (!host)
        return fail(host.error());
    return (*host)->start_dragging();
}

// Answers from the state the last window-state event stored, not from a fresh query.
Result<bool> Window::is_minimized() {
    auto host = find(m_app, m_label);
    if (!host)
        return fail(host.error());
    return (*host)->is_minimized();
}

// Hands out the host's GtkWindow untyped as void*.
Result<void*> Window::toolkit_window() {
    auto host = find(m_app, m_label);
    if (!host)
        return fail(host.error());
    return static_cast<void*>((*host)->window());
}

Result<bool> Window::is_visible() {
    auto host = find(m_app, m_label);
    if (!host)
        return fail(host.error());
    return (*host)->is_visible();
}

} // namespace frame
