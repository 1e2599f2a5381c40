/*
 * Keeps the listeners in one vector in registration order. matching returns copies, so a caller
 * can deliver them even after the registry has changed. Every removal uses erase_if, so all
 * duplicate entries go together. A separate bounded list holds payloads emitted while no page
 * listened.
 */
#include "listener_registry.hpp"
#include <algorithm>

namespace frame {

void ListenerRegistry::add(Listener listener) {
    m_listeners.push_back(std::move(listener));
}

void ListenerRegistry::remove(std::string_view window_label, std::string_view event,
                              std::int64_t handler_id) {
    std::erase_if(m_listeners, [&](const Listener& listener) {
        return listener.window_label == window_label && listener.event == event &&
               listener.handler_id == handler_id;
    });
}

void ListenerRegistry::forget_window(std::string_view window_label) {
    std::erase_if(m_listeners,
                  [&](const Listener& listener) { return listener.window_label == window_label; });
}

// Every listener of the window whose document differs from current_document is dropped, older or
// not.
void ListenerRegistry::forget_older_documents(std::string_view window_label, std::uint64_t current_document) {
    std::erase_if(m_listeners, [&](const Listener& listener) {
        return listener.window_label == window_label && listener.document != current_document;
    });
}

std::vector<Listener> ListenerRegistry::matching(std::string_view event,
                                                 std::optional<std::string_view> source_window) const {
    std::vector<Listener> reached;
    for (const auto& listener : m_listeners) {
        if (listener.event != event)
            continue;
        // A listener without target_window, or an emission without a source window, always passes
        // this check; for example, a listener scoped to "main" still hears an event sent to all.
        if (listener.target_window && source_window && *listener.target_window != *source_window)
            continue;
        reached.push_back(listener);
    }
    return reached;
}

void ListenerRegistry::keep(std::string event, nlohmann::json payload) {
    // At kept_limit entries, the oldest payload is dropped before the new one goes on the end.
    if (m_kept.size() == kept_limit)
        m_kept.erase(m_kept.begin());
    m_kept.emplace_back(std::move(event), std::move(payload));
}

std::vector<nlohmann::json> ListenerRegistry::take_kept(std::string_view event) {
    std::vector<nlohmann::json> taken;
    // Every payload kept under this name is taken, in the order kept; payloads of other names
    // stay.
    std::erase_if(m_kept, [&](auto& kept) {
        if (kept.first != event)
            return false;
        taken.push_back(std::move(kept.second));
        return true;
    });
    return taken;
}

} // namespace frame
