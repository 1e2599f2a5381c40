#pragma once
// The desktop facilities a program may offer its pages, each an add-on with the operations it contributes:
// - dialog: "dialog|message" (a message box), "dialog|open" and "dialog|save" (the system's file chooser, with
//   filters); every file picked in the open-file dialog widens the file-system scope for the rest of the run;
// - open-in-browser: "shell|open", the system's default handler for addresses that match the pattern below;
// - clipboard: "clipboard-manager|write_text", and "clipboard-manager|read_image" (the picture on the clipboard as
//   a PNG data address, or null when it holds none).
#include <frame/access_rules.hpp>
#include <frame/app.hpp>
#include <frame/path_scope.hpp>
#include <memory>
#include <string_view>

namespace frame {

// Only "mailto:", "tel:", "http://" and "https://" addresses whose scheme is followed by a word character and
// at least one more character.
inline constexpr std::string_view open_in_browser_pattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";
bool may_open_in_browser(std::string_view address);

AddOn dialog_facility_addon(std::shared_ptr<PathScope> picked_scope);
AddOn open_in_browser_addon();
AddOn clipboard_addon();

// The operations each facility contributes, granted.
void grant_dialog_facility(AccessRules& rules);
void grant_open_in_browser(AccessRules& rules);
void grant_clipboard(AccessRules& rules);

} // namespace frame
