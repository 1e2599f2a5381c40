#pragma once
// Large answers for pages, fetched once from the program's own scheme by an address nobody can guess, so their
// bytes travel as they are: no JSON string, no base64. A long text can wait in pieces, each at its own address,
// which a page fetches in parallel: pieces travel far faster than one whole answer, and none is copied out of the
// text. Safe to use from any thread.
#include <frame/app.hpp>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

class OneTimeBodies {
  public:
    // path_prefix: the route's path under the program's origin, "/.frame/<area>/body/".
    explicit OneTimeBodies(std::string path_prefix) : m_path_prefix(std::move(path_prefix)) {}

    // Keeps the body and answers the path it is fetched from once ("<prefix><token>"). owner names who may still
    // fetch it (a window's label), for forget_owner.
    std::string put(std::string body, std::string owner = {});
    // Keeps text in pieces of at most piece_size bytes, each ending on a whole UTF-8 sequence where the text
    // allows, and answers their paths in order. An empty text is one empty piece.
    std::vector<std::string> put_pieces(std::string text, std::size_t piece_size, std::string owner = {});
    // Forgets the bodies of this owner that were not fetched.
    void forget_owner(std::string_view owner);

    // A body, or a piece of a text: size bytes of text from offset.
    struct Piece {
        std::shared_ptr<std::string> text;
        std::size_t offset = 0;
        std::size_t size = 0;
        std::string owner;
    };
    // The body or piece at path, once.
    std::optional<Piece> take(std::string_view path);

    // The route that hands each body out once, then forgets it. It holds the store weakly: bodies that
    // outlive the store are not found.
    static SchemeRoute route(const std::shared_ptr<OneTimeBodies>& bodies, std::string content_type);

    const std::string& path_prefix() const { return m_path_prefix; }

  private:
    std::string m_path_prefix;
    std::mutex m_mutex;
    std::map<std::string, Piece, std::less<>> m_pieces; // by path
};

// 32 hexadecimal digits from the system's random source.
std::string random_token();

// A piece's end for a piece that starts at offset: at most piece_size bytes on, moved back to the start of a
// UTF-8 sequence it would cut.
std::size_t piece_end(std::string_view text, std::size_t offset, std::size_t piece_size);

} // namespace frame
