/*
 * Wraps libcurl's easy handle and header list in owning types. curl_ready sets libcurl up once per
 * process, and create refuses a handle when that failed. Each handle gets its own error buffer, no
 * signals, and a no-proxy list that keeps loopback addresses off any proxy. error_text prefers the
 * buffer's detailed message to libcurl's generic text for the code.
 */
#include <frame/curl_easy.hpp>

#include <cstdlib>
#include <curl/curl.h>

namespace frame {
namespace {

// The lower-case name wins, and an empty variable counts as unset.
std::string environment_value(const char* lower_name, const char* upper_name) {
    if (const char* value = std::getenv(lower_name); value != nullptr && *value != '\0')
        return value;
    if (const char* value = std::getenv(upper_name); value != nullptr && *value != '\0')
        return value;
    return {};
}

} // namespace

bool curl_ready() {
    // A function-local static is set up once, even across threads; a failure is remembered and
    // never retried.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialised;
}

std::string no_proxy_with_loopback() {
    std::string no_proxy = environment_value("no_proxy", "NO_PROXY");
    // "*" already exempts every host, so nothing is added.
    if (no_proxy == "*")
        return no_proxy;
    if (!no_proxy.empty())
        no_proxy += ',';
    return no_proxy + "localhost,127.0.0.0/8,::1";
}

void CurlEasy::Cleanup::operator()(CURL* handle) const {
    curl_easy_cleanup(handle);
}

Result<CurlEasy> CurlEasy::create() {
    if (!curl_ready())
        return fail("libcurl could not be set up");
    CurlEasy easy;
    easy.m_handle.reset(curl_easy_init());
    if (!easy.m_handle)
        return fail("libcurl gave no handle");
    // On the heap, so the address given to libcurl stays the same when a CurlEasy is moved.
    easy.m_error_buffer = std::make_unique<char[]>(CURL_ERROR_SIZE);
    easy.m_error_buffer[0] = '\0';
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, easy.m_error_buffer.get());
    // No signals from libcurl, needed when handles run on several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // libcurl copies the text.
    curl_easy_setopt(handle, CURLOPT_NOPROXY, no_proxy_with_loopback().c_str());
    return easy;
}

void CurlEasy::clear_error() {
    if (m_error_buffer)
        m_error_buffer[0] = '\0';
}

std::string CurlEasy::error_text(int code) const {
    if (m_error_buffer && m_error_buffer[0] != '\0')
        return m_error_buffer.get();
    return curl_easy_strerror(static_cast<CURLcode>(code));
}

void CurlHeaders::Free::operator()(curl_slist* list) const {
    curl_slist_free_all(list);
}

bool CurlHeaders::append(std::string_view line) {
    // curl_slist_append copies the text; on failure it answers null and the list stays as it was.
    curl_slist* grown = curl_slist_append(m_list.get(), std::string(line).c_str());
    if (grown == nullptr)
        return false;
    (void)m_list.release();
    m_list.reset(grown);
    return true;
}

} // namespace frame
