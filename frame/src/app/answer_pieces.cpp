/*
 * Splits a text into UTF-8-aligned pieces that all share one string, files each under a fresh
 * random path with the prefix, and hands each out once through take. Paths come back in text
 * order, and forget_owner drops an owner's pieces that were never taken.
 */
#include "answer_pieces.hpp"
#include <algorithm>
#include <frame/one_time_bodies.hpp>

namespace frame {

namespace {

// Continuation bytes (10xxxxxx) never start a sequence.
bool continues_sequence(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

std::size_t piece_end(std::string_view text, std::size_t offset, std::size_t piece_size) {
    const std::size_t end = std::min(text.size(), offset + piece_size);
    std::size_t cut = end;
    // A sequence is at most 4 bytes long: its start is at most 3 bytes back.
    while (cut < text.size() && cut > offset && end - cut < 3 && continues_sequence(text[cut]))
        --cut;
    // Reaching offset means the piece would be empty, and a continuation byte still at cut means
    // over three in a row.
    if (cut == offset || (cut < text.size() && continues_sequence(text[cut])))
        return end; // not UTF-8 text here: any cut will do
    return cut;
}

std::vector<std::string> AnswerPieces::put(std::string text, std::size_t piece_size, std::string owner) {
    auto whole = std::make_shared<const std::string>(std::move(text));
    std::vector<Piece> pieces;
    for (std::size_t offset = 0; offset < whole->size();) {
        std::size_t end = piece_end(*whole, offset, piece_size);
        pieces.push_back({whole, offset, end - offset, owner});
        offset = end;
    }
    // An empty text still answers one path, for an empty piece.
    if (pieces.empty())
        pieces.push_back({whole, 0, 0, owner});
    std::vector<std::string> paths;
    // Pieces are cut before locking; the lock covers only the insertions.
    std::lock_guard lock(m_mutex);
    for (auto& piece : pieces) {
        paths.push_back(m_path_prefix + random_token());
        m_pieces.emplace(paths.back(), std::move(piece));
    }
    return paths;
}

std::optional<AnswerPieces::Piece> AnswerPieces::take(std::string_view path) {
    std::lock_guard lock(m_mutex);
    auto found = m_pieces.find(path);
    if (found == m_pieces.end())
        return std::nullopt;
    Piece piece = std::move(found->second);
    // Erasing on the first take makes a second fetch of the path find nothing.
    m_pieces.erase(found);
    return piece;
}

void AnswerPieces::forget_owner(std::string_view owner) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_pieces, [owner](const auto& entry) { return entry.second.owner == owner; });
}

} // namespace frame
