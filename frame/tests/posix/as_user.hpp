#pragma once
// Runs a file operation as a user to whom the system's access checks apply. Tests run as root in CI, and root may
// write any file: there the operation runs in a child process as the user "nobody" (65534). Run as anyone else,
// it runs in a child as that user. The child's answer comes back as text; limits set in the child (setrlimit)
// end with it.
#include <csignal>
#include <filesystem>
#include <frame/result.hpp>
#include <grp.h>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

struct ChildAnswer {
    bool ok = false;
    std::string text; // the error, when not ok
    bool operator==(const ChildAnswer&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const ChildAnswer& answer) {
        return out << (answer.ok ? "ok" : "refused: " + answer.text);
    }
};

inline uid_t unprivileged_uid() {
    return ::geteuid() == 0 ? 65534 : ::geteuid();
}
inline gid_t unprivileged_gid() {
    return ::geteuid() == 0 ? 65534 : ::getegid();
}

// Makes path the unprivileged user's own (a no-op unless run as root).
inline void give_to_user(const std::filesystem::path& path) {
    if (::geteuid() == 0)
        (void)::lchown(path.c_str(), unprivileged_uid(), unprivileged_gid());
}

template <class Work> ChildAnswer run_as_user(Work work) {
    int channel[2];
    if (::pipe(channel) != 0)
        return {false, "no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(unprivileged_gid()) != 0 || ::setuid(unprivileged_uid()) != 0))
            ::_exit(3);
        std::signal(SIGXFSZ, SIG_IGN);
        frame::Result<void> outcome = work();
        const std::string message = outcome ? "o" : "e" + outcome.error();
        (void)!::write(channel[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[4096];
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(count));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (message.empty())
        return {false, "the child ended without an answer (status " + std::to_string(status) + ")"};
    return {message[0] == 'o', message.substr(1)};
}
