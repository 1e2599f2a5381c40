#pragma once
// Errors as values: every boundary of the frame answers a value or a text.
#include <exception>
#include <expected>
#include <string>

namespace frame {

template <class T> using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string text) { return std::unexpected<std::string>(std::move(text)); }

// The C library's message for errnum followed by " (os error N)".
std::string system_error_text(int errnum);

// The text of an exception that a body threw, for the call it rejects: the system's text when memory ran out
// (a file larger than memory), else the exception's own.
std::string exception_text(const std::exception& error);

} // namespace frame
