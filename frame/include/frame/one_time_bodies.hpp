#pragma once
// Large answers for pages, fetched once from the program's own scheme by an address nobody can guess, so their
// bytes travel as they are: no JSON string, no base64. Safe to use from any thread.
#include <frame/app.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace frame {

class OneTimeBodies {
  public:
    // path_prefix: the route's path under the program's origin, "/.frame/<area>/body/".
    explicit OneTimeBodies(std::string path_prefix) : m_path_prefix(std::move(path_prefix)) {}

    // Keeps the body and answers the path it is fetched from once ("/.frame/.../<token>"). owner names who
    // may still fetch it (a window's label), for forget_owner.
    std::string put(std::string body, std::string owner = {});
    // Forgets the bodies of this owner that were not fetched.
    void forget_owner(std::string_view owner);

    // The route that hands each body out once, then forgets it. It holds the store weakly: bodies that
    // outlive the store are not found.
    static SchemeRoute route(const std::shared_ptr<OneTimeBodies>& bodies, std::string content_type);

    const std::string& path_prefix() const { return m_path_prefix; }

  private:
    std::string m_path_prefix;
    std::mutex m_mutex;
    struct Body {
        std::string bytes;
        std::string owner;
    };
    std::map<std::string, Body, std::less<>> m_bodies; // by token
};

// 32 hexadecimal digits from the system's random source.
std::string random_token();

} // namespace frame
