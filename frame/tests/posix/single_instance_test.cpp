/*
 * Exercises frame::SingleInstance. The first start of a program becomes Primary, and later starts
 * hand their working folder and arguments to it over a Unix socket in its runtime folder. The
 * fixture points XDG_RUNTIME_DIR at a fresh session folder for each test. It can also act as a raw
 * client that sends arbitrary bytes and reads the one answer byte. BackgroundServer stands in for
 * the running copy's event loop by polling watch_fd() and calling serve_ready() on its own thread.
 * The tests cover hand-over, socket removal, stale sockets, a lock with no listener, timeouts,
 * malformed frames and many idle connections.
 */
#include "../raw_handover_frame.hpp"
#include "temporary_folder.hpp"

#include <frame/single_instance.hpp>

#include <fcntl.h>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

// Names the lock and socket files. start() refuses identifiers that cannot form a file name, as
// the last test checks.
constexpr const char* identifier = "org.larkspur.test";

// Every test gets its own session folder.
class SingleInstanceTest : public testing::Test {
  protected:
    // Saves the caller's value so TearDown can put it back or unset it. Overwrite is 1 so this
    // test's session folder always wins.
    void SetUp() override {
        if (const char* previous = std::getenv("XDG_RUNTIME_DIR"))
            m_previous = previous;
        ::setenv("XDG_RUNTIME_DIR", m_session.path().c_str(), 1);
    }
    void TearDown() override {
        if (m_previous)
            ::setenv("XDG_RUNTIME_DIR", m_previous->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

    // Where start() is expected to place its files: the program name under the session folder.
    // lock_path and socket_path append the identifier and a fixed suffix.
    std::string folder() const { return (m_session.path() / "larkspur").string(); }
    std::string lock_path() const { return folder() + "/" + identifier + ".instance.lock"; }
    std::string socket_path() const { return folder() + "/" + identifier + ".handover.sock"; }

    // Defaults are a 5 s wait for the running copy's answer, a working folder and one argument. On
    // failure the expectation logs the error and nullptr is returned.
    static std::unique_ptr<frame::SingleInstance>
    start(std::chrono::milliseconds wait = 5s, const std::string& working_folder = "/work",
          const std::vector<std::string>& arguments = {"/bin/p"}) {
        auto instance = frame::SingleInstance::start(identifier, "larkspur", working_folder, arguments, wait);
        EXPECT_TRUE(instance.has_value()) << instance.error();
        return instance ? std::move(*instance) : nullptr;
    }

    sockaddr_un address() const {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // snprintf cuts a path longer than sun_path and still terminates it. Tests with long paths
        // connect through SingleInstance, not through this helper.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path().c_str());
        return address;
    }

    // Connects as a raw client, sends the bytes and closes its sending side.
    int send_raw(const Bytes& bytes) const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un to = address();
        EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        // With no bytes nothing is sent, so the server sees a connection whose write side closes
        // at once.
        if (!bytes.empty()) {
            EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(bytes.size()));
        }
        ::shutdown(fd, SHUT_WR);
        // The write side is shut so the server reads end of input after the bytes, while the read
        // side stays open for the answer. The caller owns fd and read_answer closes it.
        return fd;
    }

    // The answer byte the raw client got, or -1 for none.
    static int read_answer(int fd) {
        pollfd entry{fd, POLLIN, 0};
        unsigned char answer = 0;
        // Waits up to 5000 ms for a single byte. A timeout, a hang-up with no data or an error all
        // give -1.
        const int result = ::poll(&entry, 1, 5000) == 1 && ::recv(fd, &answer, 1, 0) == 1 ? answer : -1;
        ::close(fd);
        return result;
    }

  private:
    TemporaryFolder m_session;
    std::optional<std::string> m_previous;
};

// Serves hand-overs on another thread, as the running copy's event loop does, until it goes. Records what was
// handed over and the longest time one round of serving held its thread.
struct BackgroundServer {
    // Guards received and longest_round, which the test thread reads through taken, count and
    // longest.
    std::mutex mutex;
    std::vector<frame::Handover> received;
    Clock::duration longest_round{};
    // Atomic because the destructor sets it on the test thread while the serving thread reads it.
    std::atomic<bool> stop = false;
    std::thread thread;

    // The thread keeps a reference to primary, so the server must be destroyed first. Declaring it
    // after the instance in a test makes that happen.
    explicit BackgroundServer(frame::SingleInstance& primary) {
        thread = std::thread([this, &primary] {
            while (!stop) {
                pollfd entry{primary.watch_fd(), POLLIN, 0};
                // The 50 ms poll timeout lets the loop see stop within that time even when nothing
                // arrives.
                if (::poll(&entry, 1, 50) != 1)
                    continue;
                // Times only the serve_ready call, so longest_round shows whether one round
                // blocked on a slow or idle client.
                const auto began = Clock::now();
                primary.serve_ready([this](const frame::Handover& handover) {
                    std::lock_guard lock(mutex);
                    received.push_back(handover);
                });
                std::lock_guard lock(mutex);
                longest_round = std::max(longest_round, Clock::now() - began);
            }
        });
    }
    ~BackgroundServer() {
        stop = true;
        thread.join();
    }
    std::optional<frame::Handover> taken() {
        std::lock_guard lock(mutex);
        // Copies the newest hand-over under the lock, so the caller never reads the vector while
        // the thread appends.
        return received.empty() ? std::nullopt : std::optional(received.back());
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return received.size();
    }
    Clock::duration longest() {
        std::lock_guard lock(mutex);
        return longest_round;
    }
};

TEST_F(SingleInstanceTest, SecondStartHandsItsFolderAndArgumentsToTheRunningCopy) {
    const auto primary = start();
    ASSERT_EQ(primary->role(), frame::InstanceRole::Primary);
    EXPECT_GE(primary->watch_fd(), 0);

    BackgroundServer server(*primary);
    // Non-ASCII bytes in the folder and arguments check that strings cross unchanged.
    const auto second = start(5s, "/home/me/文档", {"/usr/bin/larkspurtool", "--flag", "笔记.md"});
    ASSERT_EQ(second->role(), frame::InstanceRole::HandedOver);
    // A copy that handed over has nothing to serve, so it has no descriptor to watch.
    EXPECT_EQ(second->watch_fd(), -1);

    // The answer comes only after the callback has run.
    const std::optional<frame::Handover> handover = server.taken();
    ASSERT_TRUE(handover.has_value());
    EXPECT_EQ(handover->working_folder, "/home/me/文档");
    EXPECT_EQ(handover->arguments, (std::vector<std::string>{"/usr/bin/larkspurtool", "--flag", "笔记.md"}));
}

// A socket address holds 107 bytes of path; a runtime folder whose socket path is longer still serves.
TEST_F(SingleInstanceTest, ARuntimeFolderPastTheSocketPathLimitStillHandsOver) {
    // Strips "/larkspur" from folder() to get back the session folder the fixture set.
    const std::string session = folder().substr(0, folder().size() - std::string("/larkspur").size());
    const std::string long_session = session + "/" + std::string(120, 'x');
    ASSERT_TRUE(std::filesystem::create_directory(long_session));
    ::setenv("XDG_RUNTIME_DIR", long_session.c_str(), 1);
    // Guards the premise: if the path fit, the test would pass without exercising the long-path
    // case.
    ASSERT_GT((long_session + "/larkspur/" + identifier + ".handover.sock").size(), 107u);

    auto primary = start();
    ASSERT_EQ(primary->role(), frame::InstanceRole::Primary);
    {
        BackgroundServer server(*primary);
        // A '|' in the folder and in an argument checks that they are carried as data, not split
        // on.
        const auto second = start(5s, "/w|x", {"/bin/p", "a|b.md"});
        ASSERT_EQ(second->role(), frame::InstanceRole::HandedOver);
        ASSERT_TRUE(server.taken().has_value());
        EXPECT_EQ(server.taken()->working_folder, "/w|x");
        EXPECT_EQ(server.taken()->arguments, (std::vector<std::string>{"/bin/p", "a|b.md"}));
    }
    // Ending the primary must remove its socket file even at the long path.
    primary.reset();
    EXPECT_FALSE(std::filesystem::exists(long_session + "/larkspur/" + identifier + ".handover.sock"));
}

TEST_F(SingleInstanceTest, WhenTheRunningCopyEndsTheNextStartRunsAndTheSocketIsGone) {
    auto primary = start();
    ASSERT_EQ(primary->role(), frame::InstanceRole::Primary);
    // Dropping the primary must remove the socket file and free the lock, so the next start
    // becomes Primary again.
    primary.reset();
    EXPECT_FALSE(std::filesystem::exists(socket_path()));
    EXPECT_EQ(start()->role(), frame::InstanceRole::Primary);
}

TEST_F(SingleInstanceTest, ASocketLeftByADeadCopyIsReplaced) {
    // Creates the runtime folder with mode 0700 ahead of start() so the stale socket can be bound
    // where start() looks.
    std::filesystem::create_directory(folder());
    ::chmod(folder().c_str(), 0700);
    {
        // Binding and then closing leaves a socket file with no listener, as a copy that died
        // would.
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un to = address();
        ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        ::close(stale);
    }
    const auto primary = start();
    ASSERT_EQ(primary->role(), frame::InstanceRole::Primary);
    BackgroundServer server(*primary);
    // The second start hands over, which shows the new primary replaced the dead file with a live
    // listener.
    EXPECT_EQ(start()->role(), frame::InstanceRole::HandedOver);
}

TEST_F(SingleInstanceTest, LockHeldWithoutAListenerStartsAFurtherCopy) {
    std::filesystem::create_directory(folder());
    ::chmod(folder().c_str(), 0700);
    // Holds the lock as a running copy would, but nothing listens, so no hand-over is possible.
    const int holder = ::open(lock_path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    // Runs once with no socket file and once with a stale one. Both must end as FurtherCopy.
    for (bool stale_socket : {false, true}) {
        if (stale_socket) {
            const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const sockaddr_un to = address();
            ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
            ::close(stale);
        }
        const auto began = Clock::now();
        const auto copy = start(5s);
        EXPECT_EQ(copy->role(), frame::InstanceRole::FurtherCopy) << "stale socket: " << stale_socket;
        EXPECT_EQ(copy->watch_fd(), -1);
        // Under 2 s of the 5 s wait shows that a refused connect is not waited out like a slow
        // answer.
        EXPECT_LT(Clock::now() - began, 2s);
    }
    ::close(holder);
}

TEST_F(SingleInstanceTest, ARunningCopyThatNeverAnswersIsGivenUpAfterTheWait) {
    const auto primary = start();
    ASSERT_EQ(primary->role(), frame::InstanceRole::Primary);

    // No BackgroundServer runs, so nothing serves the primary's socket and the second start can
    // only wait its 300 ms and go on as FurtherCopy.
    const auto began = Clock::now();
    const auto copy = start(300ms);
    const auto waited = Clock::now() - began;
    EXPECT_EQ(copy->role(), frame::InstanceRole::FurtherCopy);
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 2s);
}

TEST_F(SingleInstanceTest, BadInputNeverReachesTheCallbackNorStopsTheRunningCopy) {
    const auto primary = start();
    ASSERT_EQ(primary->role(), frame::InstanceRole::Primary);
    BackgroundServer server(*primary);

    // answer is the byte each raw client must get back, with -1 meaning the server hung up without
    // one.
    const struct {
        const char* name;
        Bytes bytes;
        int answer;
    } cases[] = {
        {"nothing", {}, -1},
        {"garbage", Bytes{'G', 'E', 'T', ' ', '/', 0xFF, 0x00, 0x13, 0x37, 0x42, 0x99}, -1},
        {"short header", Bytes{0x06, 0x06, 0x00}, -1},
        {"other tag", frame::encode_handover("/w", {"/bin/p"}, 74), 1},
        {"oversized", raw_handover_frame(1542, frame::handover_max_bytes + 1, "/w"), -1},
        {"no terminator", raw_handover_frame(1542, 5, std::string("/w\0ab", 5)), -1},
        {"truncated", raw_handover_frame(1542, 50, std::string("/w\0/bin/p\0", 10)), -1},
    };
    // Each case opens its own connection, so one bad frame cannot affect the next.
    for (const auto& c : cases)
        EXPECT_EQ(read_answer(send_raw(c.bytes)), c.answer) << c.name;
    // Even the well-formed frame with another tag, which is answered 1, did not reach the
    // callback.
    EXPECT_EQ(server.count(), 0u);

    // Bytes that are not UTF-8 arrive as they were, and a normal hand-over still works afterwards.
    EXPECT_EQ(read_answer(send_raw(frame::encode_handover("/w\xFF", {"/bin/p"}))), 1);
    const std::optional<frame::Handover> received = server.taken();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->working_folder, "/w\xFF");
    // A full start after all the bad input shows the primary is still serving.
    EXPECT_EQ(start()->role(), frame::InstanceRole::HandedOver);
}

// Connections that send nothing, or part of a message, neither hold the serving thread nor keep a second start
// out, also when there are more of them than the running copy keeps; each is dropped after its bounded wait.
TEST_F(SingleInstanceTest, IdleAndPartialConnectionsCostNothingAndASecondStartStillHandsOver) {
    const auto primary = start();
    ASSERT_EQ(primary->role(), frame::InstanceRole::Primary);
    BackgroundServer server(*primary);

    const Bytes message = frame::encode_handover("/w", {"/bin/p"});
    std::vector<int> clients;
    // index % 3 spreads 60 connections evenly: indices 0, 3, … send nothing, 1, 4, … send 8 bytes,
    // and the rest send all but the last byte.
    for (int index = 0; index < 60; ++index) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un to = address();
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        // Silent, a header only, or all but the last byte.
        const std::size_t sent = index % 3 == 0 ? 0 : index % 3 == 1 ? 8 : message.size() - 1;
        // None of these connections is closed, so each stays open and unfinished on the server's
        // side.
        ASSERT_EQ(::send(fd, message.data(), sent, MSG_NOSIGNAL), static_cast<ssize_t>(sent));
        clients.push_back(fd);
    }

    const auto began = Clock::now();
    const auto second = start(8s, "/home/me", {"/bin/p", "again"});
    EXPECT_EQ(second->role(), frame::InstanceRole::HandedOver);
    // Finishing well within the 8 s wait shows that the idle clients did not delay the real
    // hand-over.
    EXPECT_LT(Clock::now() - began, 4s);
    ASSERT_TRUE(server.taken().has_value());
    EXPECT_EQ(server.taken()->arguments, (std::vector<std::string>{"/bin/p", "again"}));

    // Each idle connection is hung up on, unanswered, after its bounded wait.
    for (int fd : clients)
        EXPECT_EQ(read_answer(fd), -1);
    // Only the complete hand-over reached the callback; no partial message did.
    EXPECT_EQ(server.count(), 1u);
    EXPECT_LT(server.longest(), 1s) << "one round of serving held the thread";
}

// An empty name, the two dot entries and a name with a slash cannot be one file name in the
// runtime folder.
TEST_F(SingleInstanceTest, RefusesIdentifiersThatCannotNameAFile) {
    for (const char* bad : {"", ".", "..", "a/b"})
        EXPECT_FALSE(frame::SingleInstance::start(bad, "larkspur", "/w", {}).has_value()) << bad;
}

} // namespace
