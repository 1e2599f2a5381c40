#pragma once
// Reading a command's arguments: every argument is a JSON string under a camelCase key.
#include <frame/result.hpp>
#include <nlohmann/json.hpp>
#include <string_view>

namespace frame {

// The key must be present and hold a JSON string; other keys are ignored. On failure the text names the key and
// the command: a missing key says the command misses this required key; any other type gives the JSON reader's
// description of the mismatch.
Result<std::string> read_string_arg(const nlohmann::json& args, std::string_view key, std::string_view command);

// "Command " + name + " not found"
std::string unknown_command_text(std::string_view name);

} // namespace frame
