#pragma once
// Reading a command's arguments: each one a JSON value of a fixed kind under a camelCase key.
#include <frame/result.hpp>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace frame {

enum class ArgKind { Text, Boolean, Object, Array };

struct ArgReader {
    std::string key;
    ArgKind kind = ArgKind::Text;
};

inline ArgReader text_arg(std::string key) {
    return {std::move(key), ArgKind::Text};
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

// The key must be present and hold a value of the reader's kind; other keys are ignored. On failure the text
// names the key and the command: a missing key says the command misses this required key; any other value
// gives the JSON reader's description of the mismatch.
Result<nlohmann::json> read_arg(const nlohmann::json& args, const ArgReader& reader, std::string_view command);
// read_arg without the copy: the value in args.
Result<const nlohmann::json*> find_arg(const nlohmann::json& args, const ArgReader& reader, std::string_view command);

// read_arg for a text.
Result<std::string> read_string_arg(const nlohmann::json& args, std::string_view key, std::string_view command);

// "Command " + name + " not found"
std::string unknown_command_text(std::string_view name);

} // namespace frame
