#pragma once
// Which download addresses a download may use.
#include <frame/result.hpp>

#include <string_view>

namespace larkspur::downloads {

inline constexpr std::string_view ADDRESS_SCHEME_TEXT = "下载地址必须以 http:// 或 https:// 开头";
inline constexpr std::string_view PLAIN_HTTP_REFUSED_TEXT =
    "为保证下载的程序未被篡改，http:// 下载地址只允许本机地址，请使用 https:// 下载地址";

enum class AddressKind { https, loopback_http };

// A downloaded program is run afterwards, so it must come over a checked channel: "https://" addresses pass;
// "http://" ones only when their host is the loopback (127.0.0.0/8, ::1, localhost), which development and
// tests use. Schemes are compared byte for byte, so "HTTPS://" is refused like any other scheme. The host is
// read with the HTTP client's own address reader, so this check and the connection agree on the host.
frame::Result<AddressKind> check_download_address(std::string_view address);

} // namespace larkspur::downloads
