#pragma once
// The pages' event listeners: which page (window and document) listens to which event name. Main thread only.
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

  private:
    std::vector<Listener> m_listeners;
};

} // namespace frame
