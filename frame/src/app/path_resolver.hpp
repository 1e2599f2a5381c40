#pragma once
// The pages' path resolver: base folders by name, after the XDG base-directory rules.
#include <frame/app.hpp>

namespace frame {

// "AppData", "AppLocalData", "AppConfig", "AppCache", "AppLog", "Home", "Data", "LocalData", "Config",
// "Cache", "Temp", "Resource", "Executable"(folder), "Desktop", "Document", "Download", "Picture", "Audio",
// "Video".
Result<std::string> resolve_directory(std::string_view name, const Identity& identity);

} // namespace frame
