#pragma once
// Long text answers for pages: the text waits whole in the program, and the bridge fetches it in pieces, in
// parallel, each from its own address, used once, that nobody can guess. Pieces travel far faster than one
// whole answer, and none is copied out of the text. Safe to use from any thread.
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

class AnswerPieces {
  public:
    // path_prefix: the route's path under the program's origin, "/.frame/<area>/answer/".
    explicit AnswerPieces(std::string path_prefix) : m_path_prefix(std::move(path_prefix)) {}

    // Splits text into pieces of at most piece_size bytes, each ending on a whole UTF-8 sequence where the
    // text allows, and answers their paths ("<prefix><token>") in order. An empty text is one empty piece.
    // owner: the window whose page is told the paths.
    std::vector<std::string> put(std::string text, std::size_t piece_size, std::string owner = {});

    // Drops the pieces of owner's page that it never fetched (its page went away).
    void forget_owner(std::string_view owner);

    struct Piece {
        std::shared_ptr<const std::string> text;
        std::size_t offset = 0;
        std::size_t size = 0;
        std::string owner;
    };
    // The piece at path, once.
    std::optional<Piece> take(std::string_view path);

    const std::string& path_prefix() const { return m_path_prefix; }

  private:
    std::string m_path_prefix;
    std::mutex m_mutex;
    std::map<std::string, Piece, std::less<>> m_pieces; // by path
};

// A piece's end for a piece that starts at offset: at most piece_size bytes on, moved back to the start of a
// UTF-8 sequence it would cut.
std::size_t piece_end(std::string_view text, std::size_t offset, std::size_t piece_size);

} // namespace frame
