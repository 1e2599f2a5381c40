#include <frame/single_instance.hpp>

#include "runtime_folder.hpp"
#include <frame/unique_fd.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace frame {

using Clock = std::chrono::steady_clock;

namespace {

// How long the running copy waits for a connected second start to send its message.
constexpr auto serve_read_wait = std::chrono::seconds(2);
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

Result<sockaddr_un> socket_address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return fail("the hand-over socket path " + path + " is too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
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

struct SingleInstance::State {
    InstanceRole role = InstanceRole::FurtherCopy;
    UniqueFd lock;
    UniqueFd listener;
    std::string socket_path;

    ~State() {
        if (listener) {
            listener.reset();
            ::unlink(socket_path.c_str()); // still ours: the lock is held until the next line
        }
        lock.reset();
    }
};

SingleInstance::SingleInstance(std::unique_ptr<State> state) : m_state(std::move(state)) {}
SingleInstance::~SingleInstance() = default;

InstanceRole SingleInstance::role() const {
    return m_state->role;
}

int SingleInstance::listen_fd() const {
    return m_state->listener.get();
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
    state->socket_path = *folder + "/" + identifier + ".handover.sock";
    Result<sockaddr_un> address = socket_address(state->socket_path);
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
    if (::listen(state->listener.get(), 16) != 0)
        return fail("cannot listen on the hand-over socket " + state->socket_path + ": " +
                    system_error_text(errno));
    state->role = InstanceRole::Primary;
    return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(state)));
}

void SingleInstance::serve_one(const std::function<void(const Handover&)>& on_handover) {
    if (!m_state->listener)
        return;
    UniqueFd connection;
    for (;;) {
        connection.reset(::accept4(m_state->listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (connection || errno != EINTR)
            break;
    }
    if (!connection)
        return;

    ucred peer{};
    socklen_t peer_size = sizeof peer;
    if (::getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 ||
        peer.uid != ::getuid())
        return;

    const Clock::time_point deadline = Clock::now() + serve_read_wait;
    std::vector<unsigned char> message(8);
    if (!read_exact(connection.get(), message.data(), 8, deadline))
        return;
    const std::uint32_t tag = read_u32_le(message.data());
    const std::uint32_t length = read_u32_le(message.data() + 4);
    if (length > handover_max_bytes)
        return;
    message.resize(8 + static_cast<std::size_t>(length));
    if (!read_exact(connection.get(), message.data() + 8, length, deadline))
        return;

    if (tag == handover_tag) {
        const std::optional<Handover> handover = decode_handover(message);
        if (!handover)
            return;
        on_handover(*handover);
    }
    // Any other tag is answered and ignored.
    write_all(connection.get(), &handover_answer, 1, Clock::now() + serve_read_wait);
}

} // namespace frame
