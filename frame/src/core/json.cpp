#include <frame/json.hpp>

// The one place the value type's functions are compiled; every other file only calls them.
template class nlohmann::basic_json<>;

namespace frame {

std::string json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<nlohmann::json> parse_json(std::string_view text) {
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded())
        return fail("the text is not JSON");
    return value;
}

} // namespace frame
