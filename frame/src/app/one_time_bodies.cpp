#include <frame/one_time_bodies.hpp>
#include <sys/random.h>

namespace frame {

std::string random_token() {
    unsigned char random[16] = {};
    for (std::size_t filled = 0; filled < sizeof random;) {
        ssize_t count = getrandom(random + filled, sizeof random - filled, 0);
        if (count > 0)
            filled += static_cast<std::size_t>(count);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : random) {
        token.push_back(digits[byte >> 4]);
        token.push_back(digits[byte & 15]);
    }
    return token;
}

std::string OneTimeBodies::put(std::string body, std::string owner) {
    std::string token = random_token();
    std::lock_guard lock(m_mutex);
    m_bodies.emplace(token, Body{std::move(body), std::move(owner)});
    return m_path_prefix + token;
}

void OneTimeBodies::forget_owner(std::string_view owner) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_bodies, [owner](const auto& entry) { return entry.second.owner == owner; });
}

SchemeRoute OneTimeBodies::route(const std::shared_ptr<OneTimeBodies>& bodies, std::string content_type) {
    std::weak_ptr<OneTimeBodies> weak = bodies;
    return {bodies->m_path_prefix, [weak, content_type = std::move(content_type)](std::string_view path) {
                SchemeAnswer answer;
                auto owner = weak.lock();
                if (!owner)
                    return answer;
                std::lock_guard lock(owner->m_mutex);
                auto found = owner->m_bodies.find(path.substr(owner->m_path_prefix.size()));
                if (found == owner->m_bodies.end())
                    return answer;
                answer.status = 200;
                answer.content_type = content_type;
                answer.body = std::move(found->second.bytes);
                owner->m_bodies.erase(found);
                return answer;
            }};
}

} // namespace frame
