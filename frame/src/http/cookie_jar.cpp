#include "cookie_jar.hpp"

#include <frame/async_runtime.hpp>
#include <frame/atomic_write.hpp>
#include <frame/curl_easy.hpp>
#include <frame/regular_file.hpp>

#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace frame {
namespace {

std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The folder is made private to the user: the jar holds session secrets.
Result<void> make_private_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return fail("cannot make the folder " + folder.string() + ": " + system_error_text(error.value()));
    if (::chmod(folder.c_str(), 0700) != 0)
        return fail("cannot make the folder " + folder.string() + " private: " + system_error_text(errno));
    return {};
}

// Opens or creates the file and reads it whole. Only a regular file of that name is taken: a link is never
// followed (it could lead the jar's secrets, and its mode, to another file), and a named pipe, a device or a
// folder is refused at once instead of being waited on. Errors: the file cannot be opened; a file whose read
// fails gives an empty jar.
Result<std::string> open_and_read(const std::filesystem::path& file) {
    auto opened = open_regular_file(file, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (!opened)
        return fail("cannot open the cookie file " + file.string() + ": " + opened.error());
    ::fchmod(opened->fd.get(), 0600);
    auto text = read_up_to_size(*opened);
    return text ? std::move(*text) : std::string();
}

using DataLocks = std::array<std::mutex, 8>;

void lock_data(CURL*, curl_lock_data data, curl_lock_access, void* locks) {
    (*static_cast<DataLocks*>(locks))[static_cast<std::size_t>(data) % 8].lock();
}

void unlock_data(CURL*, curl_lock_data data, void* locks) {
    (*static_cast<DataLocks*>(locks))[static_cast<std::size_t>(data) % 8].unlock();
}

} // namespace

Result<std::unique_ptr<CookieJar>> CookieJar::open(const std::filesystem::path& file,
                                                   std::function<void(const std::string&)> not_saved) {
    if (auto made = make_private_folder(file.parent_path()); !made)
        return fail(made.error());
    auto text = open_and_read(file);
    if (!text)
        return fail(text.error());
    if (!curl_ready())
        return fail("the HTTP client cannot be initialised");

    CURLSH* share = curl_share_init();
    CURL* engine = curl_easy_init();
    if (!share || !engine) {
        curl_share_cleanup(share);
        curl_easy_cleanup(engine);
        return fail("the HTTP client cannot be initialised");
    }
    std::unique_ptr<CookieJar> jar(new CookieJar(file, share, engine));
    jar->m_not_saved = std::move(not_saved);
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &lock_data);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &unlock_data);
    curl_share_setopt(share, CURLSHOPT_USERDATA, &jar->m_data_locks);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_PSL);
    curl_easy_setopt(engine, CURLOPT_SHARE, share);
    curl_easy_setopt(engine, CURLOPT_COOKIEFILE, "");

    for (const auto& cookie : parse_cookie_file(*text, now_seconds()))
        curl_easy_setopt(engine, CURLOPT_COOKIELIST, cookie_line(cookie).c_str());
    return jar;
}

CookieJar::CookieJar(std::filesystem::path file, CURLSH* share, CURL* engine)
    : m_file(std::move(file)), m_share(share), m_engine(engine) {}

CookieJar::~CookieJar() {
    flush();
    curl_easy_cleanup(m_engine);
    curl_share_cleanup(m_share);
}

void CookieJar::attach(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_SHARE, m_share);
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");
}

std::vector<StoredCookie> CookieJar::cookies() {
    std::vector<StoredCookie> cookies;
    std::lock_guard lock(m_engine_mutex);
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(m_engine, CURLINFO_COOKIELIST, &list) != CURLE_OK)
        return cookies;
    for (curl_slist* item = list; item; item = item->next)
        if (auto cookie = parse_cookie_line(item->data))
            cookies.push_back(std::move(*cookie));
    curl_slist_free_all(list);
    return cookies;
}

void CookieJar::write_now() {
    std::lock_guard lock(m_write_mutex);
    // Beside and renamed over: a link put at the file's name meanwhile is replaced, never followed.
    auto written = replace_file_at(m_file, cookie_file_text(cookies(), now_seconds()), 0600);
    if (!written) {
        std::fprintf(stderr, "the cookie jar was not saved: %s\n", written.error().c_str());
        if (!m_last_write_failed && m_not_saved)
            m_not_saved(written.error());
    }
    m_last_write_failed = !written;
}

void CookieJar::changed() {
    {
        std::lock_guard lock(m_state_mutex);
        if (m_write_scheduled)
            return; // the write that has not started yet takes this change too
        m_write_scheduled = true;
        ++m_writes_outstanding;
    }
    spawn_blocking([this] {
        {
            std::lock_guard lock(m_state_mutex);
            m_write_scheduled = false;
        }
        write_now();
        std::lock_guard lock(m_state_mutex);
        if (--m_writes_outstanding == 0)
            m_writes_done.notify_all();
    });
}

void CookieJar::flush() {
    write_now();
    std::unique_lock lock(m_state_mutex);
    m_writes_done.wait(lock, [this] { return m_writes_outstanding == 0; });
}

} // namespace frame
