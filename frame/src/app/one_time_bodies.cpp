/*
 * Stores bodies for a single fetch each. put and put_pieces store text under paths made of a
 * prefix and a random token of 32 hex digits. take removes an entry as it hands it out, and route
 * wraps take as a scheme route handler. The pieces of one text share one string through shared_ptr
 * and record only an offset and size. A mutex guards the map, and route holds only a weak pointer
 * to the store.
 */
#include <algorithm>
#include <frame/one_time_bodies.hpp>
#include <sys/random.h>

namespace frame {

namespace {

// Continuation bytes (10xxxxxx) never start a sequence.
bool continues_sequence(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

std::string random_token() {
    unsigned char random[16] = {};
    // getrandom may fill fewer bytes than asked or fail, so the loop retries until all 16 bytes
    // are filled.
    for (std::size_t filled = 0; filled < sizeof random;) {
        ssize_t count = getrandom(random + filled, sizeof random - filled, 0);
        if (count > 0)
            filled += static_cast<std::size_t>(count);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : random) {
        // Each byte becomes two hex digits, high nibble first, so the token is 32 characters long.
        token.push_back(digits[byte >> 4]);
        token.push_back(digits[byte & 15]);
    }
    return token;
}

std::size_t piece_end(std::string_view text, std::size_t offset, std::size_t piece_size) {
    const std::size_t end = std::min(text.size(), offset + piece_size);
    std::size_t cut = end;
    // A sequence is at most 4 bytes long: its start is at most 3 bytes back.
    while (cut < text.size() && cut > offset && end - cut < 3 && continues_sequence(text[cut]))
        --cut;
    // The code falls back to end when stepping back reaches offset, or when it stops on a
    // continuation byte after three steps.
    if (cut == offset || (cut < text.size() && continues_sequence(text[cut])))
        return end; // not UTF-8 text here: any cut will do
    return cut;
}

std::string OneTimeBodies::put(std::string body, std::string owner) {
    std::string path = m_path_prefix + random_token();
    auto text = std::make_shared<std::string>(std::move(body));
    const std::size_t size = text->size();
    std::lock_guard lock(m_mutex);
    m_pieces.emplace(path, Piece{std::move(text), 0, size, std::move(owner)});
    return path;
}

std::vector<std::string> OneTimeBodies::put_pieces(std::string text, std::size_t piece_size, std::string owner) {
    auto whole = std::make_shared<std::string>(std::move(text));
    std::vector<Piece> pieces;
    for (std::size_t offset = 0; offset < whole->size();) {
        std::size_t end = piece_end(*whole, offset, piece_size);
        pieces.push_back({whole, offset, end - offset, owner});
        offset = end;
    }
    // An empty text makes no piece in the loop, so one empty piece is stored and the caller still
    // gets one path.
    if (pieces.empty())
        pieces.push_back({whole, 0, 0, owner});
    std::vector<std::string> paths;
    // The pieces are built before the lock is taken, so only path making and insertion hold the
    // mutex.
    std::lock_guard lock(m_mutex);
    for (auto& piece : pieces) {
        paths.push_back(m_path_prefix + random_token());
        m_pieces.emplace(paths.back(), std::move(piece));
    }
    return paths;
}

std::optional<OneTimeBodies::Piece> OneTimeBodies::take(std::string_view path) {
    std::lock_guard lock(m_mutex);
    auto found = m_pieces.find(path);
    if (found == m_pieces.end())
        return std::nullopt;
    // The entry is erased under the same lock that found it, so a second take of this path finds
    // nothing.
    Piece piece = std::move(found->second);
    m_pieces.erase(found);
    return piece;
}

void OneTimeBodies::forget_owner(std::string_view owner) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_pieces, [owner](const auto& entry) { return entry.second.owner == owner; });
}

SchemeRoute OneTimeBodies::route(const std::shared_ptr<OneTimeBodies>& bodies, std::string content_type) {
    std::weak_ptr<OneTimeBodies> weak = bodies;
    return {bodies->m_path_prefix, [weak, content_type = std::move(content_type)](std::string_view path) {
                SchemeAnswer answer;
                // Once the store is gone, lock fails and a default SchemeAnswer is returned.
                auto owner = weak.lock();
                if (!owner)
                    return answer;
                auto piece = owner->take(path);
                if (!piece)
                    return answer;
                answer.status = 200;
                answer.content_type = content_type;
                // A whole body that no other piece shares moves out; a piece is copied out of its text.
                if (piece->offset == 0 && piece->size == piece->text->size() && piece->text.use_count() == 1)
                    answer.body = std::move(*piece->text);
                else
                    answer.body = piece->text->substr(piece->offset, piece->size);
                return answer;
            }};
}

} // namespace frame
