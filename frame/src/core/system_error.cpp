/*
 * Turns an errno value or a caught exception into readable text, with the OS error number appended
 * so both kinds of message read the same.
 */
#include <frame/result.hpp>

#include <cerrno>
#include <cstring>
#include <new>

namespace frame {

namespace {

// strerror_r comes in two shapes; these overloads accept whichever the C library declares.
[[maybe_unused]] std::string message_from(int result, const char* buffer) {
    return result == 0 ? std::string(buffer) : std::string();
}
[[maybe_unused]] std::string message_from(const char* result, const char*) {
    return result != nullptr ? std::string(result) : std::string();
}

} // namespace

std::string system_error_text(int errnum) {
    char buffer[256] = {};
    // Overload resolution on strerror_r's return type picks the matching message_from. A failed
    // lookup leaves the message empty, which gives for example "Unknown error 9999 (os error
    // 9999)".
    std::string message = message_from(strerror_r(errnum, buffer, sizeof buffer), buffer);
    if (message.empty())
        message = "Unknown error " + std::to_string(errnum);
    return message + " (os error " + std::to_string(errnum) + ")";
}

std::string exception_text(const std::exception& error) {
    // Out of memory is reported as the ENOMEM system text instead of the library's what() string.
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return system_error_text(ENOMEM);
    return error.what();
}

} // namespace frame
