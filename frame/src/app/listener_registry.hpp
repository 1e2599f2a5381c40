#pragma once
// The pages' event listeners: which page (window and document) listens to which event name. Main thread only.
#include <frame/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

struct Listener {
    std::string window_label;   // the window whose page registered it
    std::uint64_t document = 0; // the page's document; a new document drops the old listeners
    std::string event;
    std::int64_t handler_id = 0;              // the page's own id, echoed with each delivery
    std::optional<std::string> target_window; // only events of this window (window-scoped listeners)
};

class ListenerRegistry {
  public:
    void add(Listener listener);
    void remove(std::string_view window_label, std::string_view event, std::int64_t handler_id);
    void forget_window(std::string_view window_label);
    void forget_older_documents(std::string_view window_label, std::uint64_t current_document);

    // The listeners an emission reaches. An event of a window (source_window set) reaches every listener of
    // the name except those scoped to another window; an event to all reaches every listener of the name.
    std::vector<Listener> matching(std::string_view event,
                                   std::optional<std::string_view> source_window) const;

    std::size_t size() const { return m_listeners.size(); }

    // Payloads of an event that must not be lost while no page listens to it yet (a file handed over by a later
    // start while the page is still loading): kept in order, at most kept_limit of them (the oldest go first),
    // until take_kept hands them to the first listener of the name.
    static constexpr std::size_t kept_limit = 64;
    void keep(std::string event, nlohmann::json payload);
    std::vector<nlohmann::json> take_kept(std::string_view event);

  private:
    std::vector<Listener> m_listeners;
    std::vector<std::pair<std::string, nlohmann::json>> m_kept;
};

} // namespace frame
