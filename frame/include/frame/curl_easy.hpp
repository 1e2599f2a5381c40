#pragma once
// Owned libcurl handles for the native HTTP clients (the launcher's downloads, the API tester's HTTP
// facility): each client sets its own rules on the handle; the plumbing below is shared.
#include <frame/result.hpp>
#include <memory>
#include <string>
#include <string_view>

typedef void CURL;
struct curl_slist;

namespace frame {

// One easy handle, cleaned up when the owner goes. Move-only; the handle and its error buffer keep their
// addresses when the owner moves, so callbacks may hold on to the handle.
class CurlEasy {
  public:
    // A new handle with the common settings: libcurl's global set-up (once per process), no signals, an
    // error buffer, and the environment's proxies (libcurl reads http_proxy, https_proxy and ALL_PROXY; the
    // no_proxy list gets the loopback added, so local addresses never go through a proxy). Fails when libcurl
    // cannot be set up or gives no handle.
    static Result<CurlEasy> create();

    CurlEasy() = default; // holds no handle
    CurlEasy(CurlEasy&&) noexcept = default;
    CurlEasy& operator=(CurlEasy&&) noexcept = default;
    ~CurlEasy() = default;

    CURL* get() const { return m_handle.get(); }
    explicit operator bool() const { return m_handle != nullptr; }

    // Empties the error buffer; call before each transfer.
    void clear_error();
    // Why the last transfer failed: the error buffer's text when it has one, else libcurl's text for code
    // (a CURLcode).
    std::string error_text(int code) const;

  private:
    struct Cleanup {
        void operator()(CURL* handle) const;
    };
    std::unique_ptr<CURL, Cleanup> m_handle;
    std::unique_ptr<char[]> m_error_buffer;
};

// An owned list of request header lines.
class CurlHeaders {
  public:
    CurlHeaders() = default;
    CurlHeaders(CurlHeaders&&) noexcept = default;
    CurlHeaders& operator=(CurlHeaders&&) noexcept = default;

    // Adds one "Name: value" line; false when libcurl has no memory for it.
    bool append(std::string_view line);
    curl_slist* get() const { return m_list.get(); }

  private:
    struct Free {
        void operator()(curl_slist* list) const;
    };
    std::unique_ptr<curl_slist, Free> m_list;
};

// libcurl's global set-up, run once per process; false when it failed.
bool curl_ready();

// The environment's no_proxy (else NO_PROXY) with "localhost,127.0.0.0/8,::1" added; "*" stays "*".
std::string no_proxy_with_loopback();

} // namespace frame
