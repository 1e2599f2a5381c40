#pragma once
// Long texts a page sends with a call travel ahead of it as the bodies of POSTs to addresses of the program's
// own scheme, so their bytes cross as they are: no JSON string, no script. Each address is reserved for one
// document of one window, takes one body, sent from that window, and is claimed once by a call of that
// document. Safe to use from any thread.
#include <frame/result.hpp>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace frame {

class OneTimeUploads {
  public:
    // The document of a window that may send and claim a body.
    struct Owner {
        std::string window_label;
        std::uint64_t document = 0;
        bool operator==(const Owner&) const = default;
    };

    // path_prefix: the route's path under the program's origin, "/.frame/<area>/upload/".
    explicit OneTimeUploads(std::string path_prefix) : m_path_prefix(std::move(path_prefix)) {}

    // A fresh path "<prefix><token>" for one body of owner. Reservations of the window's earlier documents,
    // and the bodies they hold, are dropped.
    std::string reserve(const Owner& owner);

    // True once for a reserved path of owner that has no body yet: the body is then on its way, and the path
    // takes no other.
    bool start_receiving(std::string_view path, const Owner& owner);
    // The body that start_receiving announced, or nothing when it could not be read whole.
    void received(std::string_view path, std::optional<std::string> body);

    // The body at path, once, for a call of owner.
    Result<std::string> claim(std::string_view path, const Owner& owner);

    const std::string& path_prefix() const { return m_path_prefix; }

  private:
    enum class State { Reserved, Receiving, Received, Failed };
    struct Entry {
        Owner owner;
        State state = State::Reserved;
        std::string body;
    };

    std::string m_path_prefix;
    std::mutex m_mutex;
    std::map<std::string, Entry, std::less<>> m_entries; // by path
};

} // namespace frame
