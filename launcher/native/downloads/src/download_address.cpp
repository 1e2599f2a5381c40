/*
 * Decides whether a download address may be used: any https address passes at once, while plain
 * http passes only when libcurl's URL parser finds a loopback host in it. Every other address
 * fails with a user-facing text.
 */
#include <larkspur/downloads/download_address.hpp>

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace larkspur::downloads {
namespace {

// These let unique_ptr release libcurl's URL handle, and the strings libcurl hands out, with
// libcurl's own free functions.
struct UrlHandleDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

bool is_loopback_host(std::string host) {
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    if (host == "localhost") {
        return true;
    }
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr address{};
        const std::string literal = host.substr(1, host.size() - 2);
        return ::inet_pton(AF_INET6, literal.c_str(), &address) == 1 && IN6_IS_ADDR_LOOPBACK(&address);
    }
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) != 1) {
        return false;
    }
    return (ntohl(address.s_addr) >> 24) == 127;
}

} // namespace

frame::Result<AddressKind> check_download_address(std::string_view address) {
    if (address.starts_with("https://")) {
        return AddressKind::https;
    }
    if (!address.starts_with("http://")) {
        return frame::fail(std::string(ADDRESS_SCHEME_TEXT));
    }
    // The parse below sees the text only up to its first NUL byte, so with one inside, the host it
    // checks could differ from what the whole address names.
    if (address.find('\0') != std::string_view::npos) { // the host read here must be the host connected to
        return frame::fail(std::string(PLAIN_HTTP_REFUSED_TEXT));
    }
    std::unique_ptr<CURLU, UrlHandleDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(address).c_str(), 0) != CURLUE_OK) {
        return frame::fail(std::string(PLAIN_HTTP_REFUSED_TEXT));
    }
    char* host_text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_HOST, &host_text, 0) != CURLUE_OK || host_text == nullptr) {
        return frame::fail(std::string(PLAIN_HTTP_REFUSED_TEXT));
    }
    const std::unique_ptr<char, CurlTextDeleter> host(host_text);
    if (!is_loopback_host(host.get())) {
        return frame::fail(std::string(PLAIN_HTTP_REFUSED_TEXT));
    }
    return AddressKind::loopback_http;
}

} // namespace larkspur::downloads
