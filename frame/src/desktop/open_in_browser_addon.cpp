/*
 * Exposes shell|open and its grant. The operation hands an address that passes may_open_in_browser
 * to the desktop's default handler for its scheme.
 */
#include <frame/desktop_facilities.hpp>
#include <frame/json.hpp>
#include <gio/gio.h>

namespace frame {

// The address goes to the desktop's default handler for its scheme as data: no shell, no command line.
AddOn open_in_browser_addon() {
    AddOn add_on;
    add_on.name = "shell";
    add_on.operations = {{
        .name = "shell|open",
        .args = {text_arg("path")},
        .body = [](Invocation& call) -> Result<nlohmann::json> {
            const std::string& address = call.args.text("path");
            // A refused address returns an error before any handler is launched.
            if (!may_open_in_browser(address))
                return fail("the address " + address +
                            " is not opened: only mailto:, tel:, http and https addresses are");
            GError* error = nullptr;
            if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
                // On failure the GError may still be null, so a fixed text stands in;
                // g_clear_error frees it and resets the pointer.
                std::string text = error ? error->message : "the address cannot be opened";
                g_clear_error(&error);
                return fail(std::move(text));
            }
            return nullptr;
        },
    }};
    return add_on;
}

void grant_open_in_browser(AccessRules& rules) {
    rules.granted.insert("shell|open");
}

} // namespace frame
