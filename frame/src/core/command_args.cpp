#include <frame/command_args.hpp>

#include <string>

namespace frame {

namespace {

std::string_view found_type_text(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        return "a number";
    case nlohmann::json::value_t::object:
        return "an object";
    case nlohmann::json::value_t::array:
        return "an array";
    case nlohmann::json::value_t::binary:
        return "binary data";
    case nlohmann::json::value_t::string:
    case nlohmann::json::value_t::discarded:
        break;
    }
    return "an unreadable value";
}

std::string invalid_argument_text(std::string_view key, std::string_view command, std::string_view detail) {
    std::string text = "invalid argument ";
    text.append(key).append(" for command ").append(command).append(": ").append(detail);
    return text;
}

} // namespace

Result<std::string> read_string_arg(const nlohmann::json& args, std::string_view key,
                                    std::string_view command) {
    const auto found = args.is_object() ? args.find(key) : args.end();
    if (!args.is_object() || found == args.end()) {
        std::string detail = "command ";
        detail.append(command).append(" is missing the required key ").append(key);
        return fail(invalid_argument_text(key, command, detail));
    }
    if (!found->is_string()) {
        std::string detail = "expected a string, found ";
        detail.append(found_type_text(*found));
        return fail(invalid_argument_text(key, command, detail));
    }
    return found->get<std::string>();
}

std::string unknown_command_text(std::string_view name) {
    std::string text = "Command ";
    text.append(name).append(" not found");
    return text;
}

} // namespace frame
