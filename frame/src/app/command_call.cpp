/*
 * Holds one page call until it is answered; a non-null m_responder is the only mark of an open
 * call. Moving a call carries the responder along and leaves the source answered. Destroying or
 * overwriting an open call rejects it, so an open call always gets an answer.
 */
#include <frame/app.hpp>
#include <frame/json.hpp>

namespace frame {

CommandCall::CommandCall(std::string command, nlohmann::json args, std::string window_label,
                         Responder responder)
    : m_command(std::move(command)), m_args(std::make_unique<nlohmann::json>(std::move(args))), m_window_label(std::move(window_label)),
      m_responder(std::move(responder)) {}

CommandCall::CommandCall(CommandCall&& other) noexcept
    : m_command(std::move(other.m_command)), m_args(std::move(other.m_args)),
      m_window_label(std::move(other.m_window_label)),
      m_responder(std::exchange(other.m_responder, nullptr)) {}

CommandCall& CommandCall::operator=(CommandCall&& other) noexcept {
    if (this != &other) {
        // The call being overwritten is still open, so it is rejected before its responder is
        // replaced.
        if (m_responder)
            reject("command " + m_command + " ended without an answer");
        m_command = std::move(other.m_command);
        m_args = std::move(other.m_args);
        m_window_label = std::move(other.m_window_label);
        m_responder = std::exchange(other.m_responder, nullptr);
    }
    return *this;
}

const nlohmann::json& CommandCall::args() const {
    // After take_args has moved the arguments out, args reads as this null value.
    static const nlohmann::json taken;
    return m_args ? *m_args : taken;
}

nlohmann::json CommandCall::take_args() {
    return m_args ? std::move(*std::exchange(m_args, nullptr)) : nlohmann::json();
}

bool CommandCall::answered() const {
    return !m_responder;
}

CommandCall::~CommandCall() {
    if (m_responder)
        reject("command " + m_command + " ended without an answer");
}

void CommandCall::answer(Result<nlohmann::json> outcome) {
    // The responder is cleared before it runs, so a second answer, even one made from inside the
    // responder, finds none and does nothing.
    auto responder = std::exchange(m_responder, nullptr);
    if (responder)
        responder(std::move(outcome));
}

void CommandCall::resolve(nlohmann::json value) {
    answer(std::move(value));
}

void CommandCall::reject(std::string text) {
    answer(fail(std::move(text)));
}

} // namespace frame
