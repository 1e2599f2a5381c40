/*
 * Validates JSON window options. The label is required and checked for length and characters. The
 * optional text, number and flag keys are then read into a WindowOptions, whose defaults remain
 * for absent keys. Each error message names the offending key.
 */
#include <frame/window_options.hpp>
#include <frame/json.hpp>
#include <utility>

namespace frame {
namespace {

// An absent key leaves into unchanged and succeeds; a present key of the wrong type fails.
Result<void> read_text(const nlohmann::json& object, const char* key, std::string& into) {
    auto found = object.find(key);
    if (found == object.end())
        return {};
    if (!found->is_string())
        return fail(std::string("window option ") + key + " must be a text");
    into = found->get<std::string>();
    return {};
}

Result<void> read_number(const nlohmann::json& object, const char* key, double& into) {
    auto found = object.find(key);
    if (found == object.end())
        return {};
    // Any JSON number passes the type check, with integers read as double. Negative values such as
    // -1 fail, while 0 is accepted.
    if (!found->is_number() || found->get<double>() < 0)
        return fail(std::string("window option ") + key + " must be a number not below 0");
    into = found->get<double>();
    return {};
}

Result<void> read_flag(const nlohmann::json& object, const char* key, bool& into) {
    auto found = object.find(key);
    if (found == object.end())
        return {};
    if (!found->is_boolean())
        return fail(std::string("window option ") + key + " must be true or false");
    into = found->get<bool>();
    return {};
}

} // namespace

// A valid label has 1 to 128 bytes, each an ASCII letter, digit, "-", "/", ":" or "_". For
// example, "main/settings:2" passes and "my window" fails at the space.
bool is_valid_window_label(std::string_view label) {
    if (label.empty() || label.size() > 128)
        return false;
    for (char character : label) {
        bool allowed = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
                       (character >= '0' && character <= '9') || character == '-' || character == '/' ||
                       character == ':' || character == '_';
        if (!allowed)
            return false;
    }
    return true;
}

Result<WindowOptions> window_options_from_json(const nlohmann::json& object) {
    if (!object.is_object())
        return fail("window options must be an object");
    WindowOptions options;
    auto label = object.find("label");
    if (label == object.end() || !label->is_string())
        return fail("window option label is missing or not a text");
    options.label = label->get<std::string>();
    if (!is_valid_window_label(options.label))
        return fail("window label \"" + options.label +
                    "\" is not valid: use 1 to 128 characters of a-z, A-Z, 0-9, -, /, : and _");

    // Every reader runs while the list is built, before any result is checked, so options may be
    // partly filled when one fails. Only the first failure in list order is reported, and options
    // is then discarded.
    for (auto step : {
             read_text(object, "title", options.title),
             read_text(object, "url", options.url),
             read_number(object, "width", options.width),
             read_number(object, "height", options.height),
             read_number(object, "minWidth", options.min_width),
             read_number(object, "minHeight", options.min_height),
             read_flag(object, "center", options.center),
             read_flag(object, "decorations", options.decorations),
             read_flag(object, "shadow", options.shadow),
             read_flag(object, "transparent", options.transparent),
             read_flag(object, "dragDropEnabled", options.drag_drop_enabled),
             read_flag(object, "visible", options.visible),
             read_flag(object, "maximizable", options.maximizable),
             read_flag(object, "resizable", options.resizable),
         }) {
        if (!step)
            return fail(step.error());
    }
    return options;
}

} // namespace frame
