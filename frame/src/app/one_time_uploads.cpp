/*
 * Tracks one-shot upload paths through a per-path state machine, all under one mutex. reserve
 * creates a Reserved entry. start_receiving moves it to Receiving for its owner. received stores
 * the body as Received, or marks the entry Failed. claim hands the body to the owner once and
 * erases the entry. A call made out of that order finds the wrong state: it returns false, does
 * nothing, or fails the claim.
 */
#include "one_time_uploads.hpp"
#include <frame/one_time_bodies.hpp>

namespace frame {

std::string OneTimeUploads::reserve(const Owner& owner) {
    // The token is built before the lock is taken, so generating it does not hold up other
    // threads.
    std::string path = m_path_prefix + random_token();
    std::lock_guard lock(m_mutex);
    // Entries of the same window under a different document are dropped, clearing reservations
    // left by a page that was replaced. Entries of the same document stay, so one page can hold
    // several paths.
    std::erase_if(m_entries, [&](const auto& entry) {
        return entry.second.owner.window_label == owner.window_label &&
               entry.second.owner.document != owner.document;
    });
    m_entries.emplace(path, Entry{owner, State::Reserved, {}});
    return path;
}

bool OneTimeUploads::start_receiving(std::string_view path, const Owner& owner) {
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(path);
    if (found == m_entries.end() || found->second.state != State::Reserved || !(found->second.owner == owner))
        return false;
    found->second.state = State::Receiving;
    return true;
}

void OneTimeUploads::received(std::string_view path, std::optional<std::string> body) {
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(path);
    if (found == m_entries.end() || found->second.state != State::Receiving)
        return;
    // An empty optional means the body could not be read whole; Failed lets claim report that case
    // with its own text.
    found->second.state = body ? State::Received : State::Failed;
    if (body)
        found->second.body = std::move(*body);
}

Result<std::string> OneTimeUploads::claim(std::string_view path, const Owner& owner) {
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(path);
    // A wrong owner leaves the entry in place, so another document cannot discard a body it does
    // not own.
    if (found == m_entries.end() || !(found->second.owner == owner))
        return fail("a long text of the call was not sent");
    if (found->second.state != State::Received) {
        bool failed = found->second.state == State::Failed;
        // An entry still Reserved, Receiving or Failed is erased on its first claim, so the path
        // cannot be claimed a second time.
        m_entries.erase(found);
        return fail(failed ? "a long text of the call could not be read" : "a long text of the call was not sent");
    }
    std::string body = std::move(found->second.body);
    m_entries.erase(found);
    return body;
}

} // namespace frame
