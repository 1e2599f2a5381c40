/*
 * Reads command arguments from a JSON object as an ArgReader describes them. find_arg locates the
 * key, applies the optional and required rules, and checks the value's kind. It returns a pointer
 * into args, or null for an absent optional. read_arg copies that result and read_string_arg reads
 * one text argument. Failures name the key, the command, and the expected and found types.
 */
#include <frame/command_args.hpp>
#include <frame/json.hpp>

#include <string>

namespace frame {

namespace {

// discarded, or any type not listed, falls through to "an unreadable value".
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
        return "a string";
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

bool has_kind(const nlohmann::json& value, ArgKind kind) {
    switch (kind) {
    case ArgKind::Text:
    case ArgKind::Path:
        // Text and Path both require a string; find_arg then also checks a Path for NUL
        // characters.
        return value.is_string();
    case ArgKind::Boolean:
        return value.is_boolean();
    case ArgKind::Object:
        return value.is_object();
    case ArgKind::Array:
        return value.is_array();
    case ArgKind::Unsigned:
        // A non-negative signed integer counts as unsigned, so 5 passes and -1 fails. A float such
        // as 5.0 fails both Unsigned and Integer.
        return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
    case ArgKind::Integer:
        // is_number_integer is also true for unsigned values.
        return value.is_number_integer();
    case ArgKind::Any:
        return true;
    }
    return false;
}

std::string_view kind_text(ArgKind kind) {
    switch (kind) {
    case ArgKind::Text:
        return "a string";
    case ArgKind::Path:
        return "a path as a string";
    case ArgKind::Boolean:
        return "a boolean";
    case ArgKind::Object:
        return "an object";
    case ArgKind::Array:
        return "an array";
    case ArgKind::Unsigned:
        return "a whole number from 0";
    case ArgKind::Integer:
        return "a whole number";
    case ArgKind::Any:
        break;
    }
    return "a value";
}

} // namespace

Result<nlohmann::json> read_arg(const nlohmann::json& args, const ArgReader& reader, std::string_view command) {
    auto found = find_arg(args, reader, command);
    if (!found)
        return fail(std::move(found.error()));
    if (!*found)
        return nlohmann::json();
    return **found;
}

Result<const nlohmann::json*> find_arg(const nlohmann::json& args, const ArgReader& reader,
                                       std::string_view command) {
    // Arguments that are not an object are treated as having no keys.
    const auto found = args.is_object() ? args.find(reader.key) : args.end();
    // An optional key present as null counts as absent. A required key present as null goes on to
    // the kind check, which it fails unless the kind is Any.
    if (reader.optional && (!args.is_object() || found == args.end() || found->is_null()))
        return nullptr;
    if (!args.is_object() || found == args.end()) {
        std::string detail = "command ";
        detail.append(command).append(" is missing the required key ").append(reader.key);
        return fail(invalid_argument_text(reader.key, command, detail));
    }
    if (!has_kind(*found, reader.kind)) {
        std::string detail = "expected ";
        detail.append(kind_text(reader.kind)).append(", found ").append(found_type_text(*found));
        return fail(invalid_argument_text(reader.key, command, detail));
    }
    // A path string holding an embedded NUL is refused.
    if (reader.kind == ArgKind::Path && found->get_ref<const std::string&>().find('\0') != std::string::npos)
        return fail(invalid_argument_text(reader.key, command, "the path holds a NUL character, which no file name can"));
    // The pointer refers into args and is valid only while args lives unchanged.
    return &*found;
}

Result<std::string> read_string_arg(const nlohmann::json& args, std::string_view key,
                                    std::string_view command) {
    auto value = read_arg(args, text_arg(std::string(key)), command);
    if (!value)
        return fail(std::move(value.error()));
    return value->get<std::string>();
}

std::string unknown_command_text(std::string_view name) {
    std::string text = "Command ";
    // The text reads, for example, "Command foo not found".
    text.append(name).append(" not found");
    return text;
}

} // namespace frame
