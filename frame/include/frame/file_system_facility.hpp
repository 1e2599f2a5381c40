#pragma once
// The file-system facility: pages read and change files through the program, only inside one path scope. The
// scope is the program's patterns ("$APPDATA/*", "$DOWNLOAD/**", see path_scope.hpp) granted as the scope of
// "fs", widened for the rest of the run by every file dropped onto a window and every file picked in the
// open-file dialog. Every path is resolved once and checked before the disk is touched; the operation then
// works on the resolved path. The page side is `fs` of @larkspur/frame.
#include <frame/access_rules.hpp>
#include <frame/app.hpp>
#include <frame/path_scope.hpp>
#include <map>
#include <memory>
#include <string>

namespace frame {

// The folders the scope's patterns name: APPCONFIG, APPDATA, APPLOCALDATA, APPCACHE, APPLOG (the program's own,
// by its identifier) and DOWNLOAD (the user's download folder).
std::map<std::string, std::filesystem::path, std::less<>> scope_folders(const Identity& identity);

// The facility as an add-on: reads the patterns of access_rules.scopes["fs"] into scope when the program is
// built, widens it by dropped files, and contributes the operations "fs|<name>" of file_system_operations().
AddOn file_system_facility_addon(std::shared_ptr<PathScope> scope);

// The names of the facility's 24 operations.
const std::vector<std::string>& file_system_operations();

// Grants the 24 operations, with the patterns the facility's scope allows (in this order).
void grant_file_system_facility(AccessRules& rules, std::vector<std::string> allowed_patterns);

} // namespace frame
