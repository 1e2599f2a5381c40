#pragma once
// The HTTP facility's cookie jar: libcurl's cookie engine (RFC 6265 matching, public suffixes through libpsl)
// in a share handle that every request's handle joins, kept in a file. One jar for the whole program; the
// share handle's locks make it safe from every thread.
#include "cookie_file.hpp"

#include <frame/result.hpp>

#include <array>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <string>
#include <memory>
#include <mutex>
#include <vector>

typedef void CURL;
typedef void CURLSH;

namespace frame {

class CookieJar {
  public:
    // Makes the file's folder (0700) when missing, opens or creates the file (0600) and loads it. Errors: the
    // folder cannot be made or the file cannot be opened (also a link, a folder, a named pipe or a device at the
    // file's name); a file that cannot be read as a jar gives an empty jar.
    // not_saved is told when a write of the file fails (see HttpFacilityOptions::cookie_file_not_saved).
    static Result<std::unique_ptr<CookieJar>> open(const std::filesystem::path& file,
                                                   std::function<void(const std::string&)> not_saved = {});
    // Writes the jar once more and waits for every write to end.
    ~CookieJar();
    CookieJar(const CookieJar&) = delete;
    CookieJar& operator=(const CookieJar&) = delete;

    // The request's handle takes its cookies from the jar and stores those its responses set.
    void attach(CURL* handle);
    // A response has set cookies: the whole jar is written in the background. Writes never overlap.
    void changed();
    // Writes the jar now and waits until no write is left.
    void flush();

    std::vector<StoredCookie> cookies();

  private:
    CookieJar(std::filesystem::path file, CURLSH* share, CURL* engine);
    void write_now();

    std::filesystem::path m_file;
    std::function<void(const std::string&)> m_not_saved;
    bool m_last_write_failed = false; // under m_write_mutex
    CURLSH* m_share;
    CURL* m_engine; // a handle that joins the share, for listing and loading cookies
    std::mutex m_engine_mutex;
    std::array<std::mutex, 8> m_data_locks; // one per kind of shared data, indexed by libcurl
    std::mutex m_write_mutex;
    std::mutex m_state_mutex;
    std::condition_variable m_writes_done;
    bool m_write_scheduled = false;
    int m_writes_outstanding = 0;
};

} // namespace frame
