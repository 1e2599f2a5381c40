#pragma once
// Reading a command's or a framework operation's arguments: each one a JSON value of a fixed kind under a
// camelCase key.
#include <frame/result.hpp>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace frame {

enum class ArgKind {
    Text,
    Path,     // a text that names a file: one holding a NUL character is refused, as no system call could take it
    Boolean,
    Object,
    Array,
    Unsigned, // a whole number from 0 (ids, lengths)
    Integer,  // a whole number, negative too
    Any,      // any JSON value, null included
};

struct ArgReader {
    std::string key;
    ArgKind kind = ArgKind::Text;
    bool optional = false; // a missing key or null is not read, and the body finds the key absent
};

inline ArgReader text_arg(std::string key) {
    return {std::move(key), ArgKind::Text};
}
inline ArgReader path_arg(std::string key) {
    return {std::move(key), ArgKind::Path};
}
inline ArgReader boolean_arg(std::string key) {
    return {std::move(key), ArgKind::Boolean};
}
inline ArgReader object_arg(std::string key) {
    return {std::move(key), ArgKind::Object};
}
inline ArgReader array_arg(std::string key) {
    return {std::move(key), ArgKind::Array};
}
inline ArgReader unsigned_arg(std::string key) {
    return {std::move(key), ArgKind::Unsigned};
}
inline ArgReader integer_arg(std::string key) {
    return {std::move(key), ArgKind::Integer};
}
inline ArgReader any_arg(std::string key) {
    return {std::move(key), ArgKind::Any};
}
// The same reader for a key that may be left out (or null).
inline ArgReader optional(ArgReader reader) {
    reader.optional = true;
    return reader;
}

// The key must be present and hold a value of the reader's kind; other keys are ignored. On failure the text
// names the key and the command: a missing key says the command misses this required key; a path holding a
// NUL says so; any other value gives the JSON reader's description of the mismatch. An optional key that is
// missing or null reads as null.
Result<nlohmann::json> read_arg(const nlohmann::json& args, const ArgReader& reader, std::string_view command);
// read_arg without the copy: the value in args, or nullptr for an optional key that is missing or null.
Result<const nlohmann::json*> find_arg(const nlohmann::json& args, const ArgReader& reader, std::string_view command);

// read_arg for a text.
Result<std::string> read_string_arg(const nlohmann::json& args, std::string_view key, std::string_view command);

// "Command " + name + " not found"
std::string unknown_command_text(std::string_view name);

} // namespace frame
