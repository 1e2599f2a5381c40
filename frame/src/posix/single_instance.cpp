#include <frame/single_instance.hpp>

#include "runtime_folder.hpp"
#include <frame/unique_fd.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace frame {

using Clock = std::chrono::steady_clock;

namespace {

// How long the running copy keeps a connection open for its message to arrive; the wait costs the event loop
// nothing, the connection is only dropped after it.
constexpr auto connection_lifetime = std::chrono::seconds(2);
// At most this many connections wait for their message at once; a further one replaces the oldest.
constexpr std::size_t max_waiting_connections = 32;
// Connections taken from the backlog in one round, so a flood of them cannot hold the event loop.
constexpr int accepts_per_round = 16;
// How long a second start retries a socket that is not there yet (the running copy binds it right after
// locking).
constexpr auto missing_listener_grace = std::chrono::milliseconds(250);

constexpr unsigned char handover_answer = 1;

int milliseconds_until(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

// Waits until fd is ready for `events` or the deadline passes.
bool wait_ready(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, milliseconds_until(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool read_exact(int fd, unsigned char* out, std::size_t size, Clock::time_point deadline) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::recv(fd, out + done, size - done, 0);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
        } else if (count == 0) {
            return false;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!wait_ready(fd, POLLIN, deadline))
                return false;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool write_all(int fd, const unsigned char* bytes, std::size_t size, Clock::time_point deadline) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::send(fd, bytes + done, size - done, MSG_NOSIGNAL);
        if (count >= 0) {
            done += static_cast<std::size_t>(count);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!wait_ready(fd, POLLOUT, deadline))
                return false;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

std::uint32_t read_u32_le(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The socket's address: its path when that fits a socket address, else the same file named through a
// descriptor of its folder ("/proc/self/fd/N/name"), so that a long runtime folder works too.
Result<sockaddr_un> socket_address(const std::string& path, int folder_fd, const std::string& name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string usable = path;
    if (usable.size() >= sizeof address.sun_path)
        usable = "/proc/self/fd/" + std::to_string(folder_fd) + "/" + name;
    if (usable.size() >= sizeof address.sun_path)
        return fail("the hand-over socket name " + name + " is too long: a socket path holds at most " +
                    std::to_string(sizeof address.sun_path - 1) + " bytes");
    std::memcpy(address.sun_path, usable.c_str(), usable.size() + 1);
    return address;
}

bool valid_identifier(const std::string& identifier) {
    return !identifier.empty() && identifier != "." && identifier != ".." &&
           identifier.find('/') == std::string::npos && identifier.find('\0') == std::string::npos;
}

// Connects to the running copy, sends the message and waits for its answer until the deadline.
bool hand_over(const sockaddr_un& address, const std::vector<unsigned char>& message,
               Clock::time_point deadline) {
    UniqueFd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!connection)
        return false;
    const Clock::time_point grace_end = std::min(deadline, Clock::now() + missing_listener_grace);
    for (;;) {
        if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            break;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == EINPROGRESS) {
            int socket_error = 0;
            socklen_t length = sizeof socket_error;
            if (!wait_ready(connection.get(), POLLOUT, deadline) ||
                ::getsockopt(connection.get(), SOL_SOCKET, SO_ERROR, &socket_error, &length) != 0 ||
                socket_error)
                return false;
            break;
        }
        // A full backlog, or a running copy that has taken the lock but not yet bound its socket: retry
        // shortly.
        const bool retry = error == EAGAIN
                               ? Clock::now() < deadline
                               : (error == ENOENT || error == ECONNREFUSED) && Clock::now() < grace_end;
        if (!retry)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!write_all(connection.get(), message.data(), message.size(), deadline))
        return false;
    unsigned char answer = 0;
    return read_exact(connection.get(), &answer, 1, deadline) && answer == handover_answer;
}

} // namespace

// A connection of a second start whose message has not fully arrived yet.
struct WaitingConnection {
    UniqueFd socket;
    Clock::time_point deadline;
    std::vector<unsigned char> bytes;
};

enum class ReadState { Waiting, Complete, Dropped };

struct SingleInstance::State {
    InstanceRole role = InstanceRole::FurtherCopy;
    UniqueFd lock;
    UniqueFd listener;
    // The runtime folder, held open so that a socket path too long for an address can be named through it.
    UniqueFd folder;
    std::string socket_path;
    // Primary only: one descriptor for the event loop to watch, ready when a connection waits to be accepted,
    // a waiting connection has data or has hung up, or the earliest deadline has passed (the timer).
    UniqueFd poller;
    UniqueFd timer;
    std::unordered_map<int, WaitingConnection> waiting;

    ~State() {
        waiting.clear();
        if (listener) {
            listener.reset();
            ::unlink(socket_path.c_str()); // still ours: the lock is held until the next line
        }
        lock.reset();
    }

    Result<void> start_serving();
    void accept_waiting(const std::function<void(const Handover&)>& on_handover);
    void serve_connection(int fd, const std::function<void(const Handover&)>& on_handover);
    ReadState read_available(WaitingConnection& connection);
    void drop(int fd);
    void drop_expired();
    void arm_timer();
};

Result<void> SingleInstance::State::start_serving() {
    poller.reset(::epoll_create1(EPOLL_CLOEXEC));
    timer.reset(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!poller || !timer)
        return fail("cannot watch the hand-over socket: " + system_error_text(errno));
    for (int fd : {listener.get(), timer.get()}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        if (::epoll_ctl(poller.get(), EPOLL_CTL_ADD, fd, &event) != 0)
            return fail("cannot watch the hand-over socket: " + system_error_text(errno));
    }
    return {};
}

void SingleInstance::State::accept_waiting(const std::function<void(const Handover&)>& on_handover) {
    for (int round = 0; round < accepts_per_round; ++round) {
        UniqueFd connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!connection) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // none left (EAGAIN), or out of descriptors for now
        }
        ucred peer{};
        socklen_t peer_size = sizeof peer;
        if (::getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 ||
            peer.uid != ::getuid())
            continue;

        if (waiting.size() >= max_waiting_connections) {
            auto oldest = waiting.begin();
            for (auto entry = waiting.begin(); entry != waiting.end(); ++entry) {
                if (entry->second.deadline < oldest->second.deadline)
                    oldest = entry;
            }
            drop(oldest->first);
        }
        const int fd = connection.get();
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        if (::epoll_ctl(poller.get(), EPOLL_CTL_ADD, fd, &event) != 0)
            continue;
        waiting.emplace(fd, WaitingConnection{std::move(connection), Clock::now() + connection_lifetime, {}});
        // A second start sends its message right after connecting: it is usually here already.
        serve_connection(fd, on_handover);
    }
}

ReadState SingleInstance::State::read_available(WaitingConnection& connection) {
    constexpr std::size_t header_size = 8;
    for (;;) {
        std::size_t wanted = header_size;
        if (connection.bytes.size() >= header_size) {
            const std::uint32_t length = read_u32_le(connection.bytes.data() + 4);
            if (length > handover_max_bytes)
                return ReadState::Dropped;
            wanted += length;
        }
        if (connection.bytes.size() == wanted)
            return ReadState::Complete;
        unsigned char chunk[16 * 1024];
        const std::size_t room = std::min(sizeof chunk, wanted - connection.bytes.size());
        const ssize_t count = ::recv(connection.socket.get(), chunk, room, 0);
        if (count > 0)
            connection.bytes.insert(connection.bytes.end(), chunk, chunk + count);
        else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return ReadState::Waiting;
        else if (count < 0 && errno == EINTR)
            continue;
        else
            return ReadState::Dropped; // hung up before the message was complete, or failed
    }
}

void SingleInstance::State::serve_connection(int fd, const std::function<void(const Handover&)>& on_handover) {
    auto found = waiting.find(fd);
    if (found == waiting.end())
        return;
    const ReadState state = read_available(found->second);
    if (state == ReadState::Waiting)
        return;
    if (state == ReadState::Complete) {
        const std::vector<unsigned char>& message = found->second.bytes;
        bool answer = true; // any other tag is answered and ignored
        if (read_u32_le(message.data()) == handover_tag) {
            const std::optional<Handover> handover = decode_handover(message);
            answer = handover.has_value();
            if (handover)
                on_handover(*handover);
        }
        // The second start waits for this byte, which it gets only once the callback has run. One byte on a
        // fresh connection always fits; a peer that cannot take it is not waited for.
        if (answer)
            ::send(fd, &handover_answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    drop(fd);
}

void SingleInstance::State::drop(int fd) {
    ::epoll_ctl(poller.get(), EPOLL_CTL_DEL, fd, nullptr);
    waiting.erase(fd);
}

void SingleInstance::State::drop_expired() {
    const Clock::time_point now = Clock::now();
    std::erase_if(waiting, [&](const auto& entry) {
        if (entry.second.deadline > now)
            return false;
        ::epoll_ctl(poller.get(), EPOLL_CTL_DEL, entry.first, nullptr);
        return true;
    });
}

void SingleInstance::State::arm_timer() {
    itimerspec when{}; // all zero: disarmed
    if (!waiting.empty()) {
        Clock::time_point earliest = Clock::time_point::max();
        for (const auto& entry : waiting)
            earliest = std::min(earliest, entry.second.deadline);
        const auto left = std::max<std::chrono::nanoseconds>(earliest - Clock::now(), std::chrono::milliseconds(1));
        when.it_value.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
        when.it_value.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
    }
    ::timerfd_settime(timer.get(), 0, &when, nullptr);
}

SingleInstance::SingleInstance(std::unique_ptr<State> state) : m_state(std::move(state)) {}
SingleInstance::~SingleInstance() = default;

InstanceRole SingleInstance::role() const {
    return m_state->role;
}

int SingleInstance::watch_fd() const {
    return m_state->poller.get();
}

Result<std::unique_ptr<SingleInstance>> SingleInstance::start(const std::string& identifier,
                                                              const std::string& runtime_folder_name,
                                                              const std::string& working_folder,
                                                              const std::vector<std::string>& arguments,
                                                              std::chrono::milliseconds wait) {
    if (!valid_identifier(identifier))
        return fail("the identifier \"" + identifier + "\" cannot name a file");
    Result<std::string> folder = posix::private_runtime_folder(std::getenv("XDG_RUNTIME_DIR"), runtime_folder_name);
    if (!folder)
        return fail(std::move(folder.error()));

    auto state = std::make_unique<State>();
    const std::string lock_path = *folder + "/" + identifier + ".instance.lock";
    const std::string socket_name = identifier + ".handover.sock";
    state->socket_path = *folder + "/" + socket_name;
    state->folder.reset(::open(folder->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!state->folder)
        return fail("cannot open the runtime folder " + *folder + ": " + system_error_text(errno));
    Result<sockaddr_un> address = socket_address(state->socket_path, state->folder.get(), socket_name);
    if (!address)
        return fail(std::move(address.error()));

    state->lock.reset(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!state->lock)
        return fail("cannot open the instance lock " + lock_path + ": " + system_error_text(errno));

    int locked = 0;
    do
        locked = ::flock(state->lock.get(), LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);

    if (locked != 0) {
        if (errno != EWOULDBLOCK)
            return fail("cannot take the instance lock " + lock_path + ": " + system_error_text(errno));
        state->lock.reset();
        const std::vector<unsigned char> message = encode_handover(working_folder, arguments);
        state->role = hand_over(*address, message, Clock::now() + wait) ? InstanceRole::HandedOver
                                                                        : InstanceRole::FurtherCopy;
        return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(state)));
    }

    // We are the running copy. A socket left by a copy that died is ours to replace.
    if (::unlink(state->socket_path.c_str()) != 0 && errno != ENOENT)
        return fail("cannot remove the old hand-over socket " + state->socket_path + ": " +
                    system_error_text(errno));
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener)
        return fail("cannot create the hand-over socket: " + system_error_text(errno));
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return fail("cannot bind the hand-over socket " + state->socket_path + ": " +
                    system_error_text(errno));
    state->listener = std::move(listener);
    if (::listen(state->listener.get(), 64) != 0)
        return fail("cannot listen on the hand-over socket " + state->socket_path + ": " +
                    system_error_text(errno));
    if (Result<void> serving = state->start_serving(); !serving)
        return fail(std::move(serving.error()));
    state->role = InstanceRole::Primary;
    return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(state)));
}

void SingleInstance::serve_ready(const std::function<void(const Handover&)>& on_handover) {
    State& state = *m_state;
    if (!state.poller)
        return;
    epoll_event events[32];
    int count = 0;
    do
        count = ::epoll_wait(state.poller.get(), events, static_cast<int>(std::size(events)), 0);
    while (count < 0 && errno == EINTR);
    for (int index = 0; index < count; ++index) {
        const int fd = events[index].data.fd;
        if (fd == state.listener.get()) {
            state.accept_waiting(on_handover);
        } else if (fd == state.timer.get()) {
            std::uint64_t expirations = 0;
            auto cleared = ::read(fd, &expirations, sizeof expirations);
            (void)cleared;
        } else {
            state.serve_connection(fd, on_handover);
        }
    }
    state.drop_expired();
    state.arm_timer();
}

} // namespace frame
