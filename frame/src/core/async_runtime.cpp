#include <frame/async_runtime.hpp>
#include <frame/result.hpp>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include <pthread.h>

namespace frame {

namespace {

constexpr std::size_t blocking_thread_limit = 512;

// The pool for blocking work. Threads start when work arrives and no thread is idle, up to the limit; past it
// the work waits in the queue. Idle threads wait for work and never end: the pool lives as long as the
// process.
class BlockingPool {
  public:
    void submit(std::function<void()> work) {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
        if (m_queue.size() > m_idle_threads && m_thread_count < blocking_thread_limit)
            start_thread();
        else
            m_work_ready.notify_one();
    }

  private:
    void start_thread() {
        pthread_t thread;
        const int error = pthread_create(&thread, nullptr, &BlockingPool::thread_main, this);
        if (error != 0) {
            std::fprintf(stderr, "unable to start a thread for blocking work: %s\n",
                         system_error_text(error).c_str());
            std::abort();
        }
        pthread_detach(thread);
        ++m_thread_count;
    }

    static void* thread_main(void* pool) noexcept {
        static_cast<BlockingPool*>(pool)->serve();
        return nullptr;
    }

    void serve() noexcept {
        std::unique_lock lock(m_mutex);
        for (;;) {
            while (m_queue.empty()) {
                ++m_idle_threads;
                m_work_ready.wait(lock);
                --m_idle_threads;
            }
            std::function<void()> work = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            work();
            work = nullptr;
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_work_ready;
    std::deque<std::function<void()>> m_queue;
    std::size_t m_idle_threads = 0;
    std::size_t m_thread_count = 0;
};

BlockingPool& blocking_pool() {
    // Never destroyed: detached threads may still be waiting on it while the process exits.
    static BlockingPool* pool = new BlockingPool;
    return *pool;
}

} // namespace

void spawn_blocking(std::function<void()> work) {
    blocking_pool().submit(std::move(work));
}

} // namespace frame
