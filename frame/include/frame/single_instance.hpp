#pragma once
// One running copy per program and user session: a lock file held with flock and a Unix-domain socket, both in
// a private (0700) folder $XDG_RUNTIME_DIR/<runtime folder name>, named from the program's identifier.
#include <frame/handover.hpp>
#include <frame/result.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace frame {

enum class InstanceRole {
    Primary,     // we hold the lock and listen for hand-overs
    HandedOver,  // a running copy took our arguments: exit with code 0
    FurtherCopy, // the lock is held but nobody answered: go on without a listener
};

class SingleInstance {
public:
    // Takes the lock, or hands working_folder and arguments to the running copy and waits at most `wait` for
    // its answer.
    static Result<std::unique_ptr<SingleInstance>> start(const std::string& identifier,
                                                         const std::string& runtime_folder_name,
                                                         const std::string& working_folder,
                                                         const std::vector<std::string>& arguments,
                                                         std::chrono::milliseconds wait = std::chrono::seconds(10));
    ~SingleInstance();

    InstanceRole role() const;
    // Primary only: the descriptor for the event loop to watch; readable when serve_ready has work.
    int watch_fd() const;
    // Primary only: does what is ready without waiting: accepts waiting connections (the peer's user id is
    // checked), reads what has arrived, calls on_handover on this thread for each complete tag-1542 message and
    // then answers 1, answers 1 to a complete message of another tag, and drops bad input and connections whose
    // message has not arrived in time. A connection that sends nothing costs nothing. Never throws.
    void serve_ready(const std::function<void(const Handover&)>& on_handover);

    struct State;

private:
    explicit SingleInstance(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace frame
