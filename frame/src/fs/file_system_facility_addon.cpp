#include "file_operations.hpp"
#include "folder_watch.hpp"
#include <frame/async_runtime.hpp>
#include <frame/atomic_write.hpp>
#include <frame/file_system_facility.hpp>
#include <frame/json.hpp>
#include <frame/one_time_bodies.hpp>
#include <frame/user_folders.hpp>
#include <frame/utf8.hpp>
#include <stdexcept>
#include <sys/stat.h>

namespace frame {
namespace {

using json = nlohmann::json;
using fs_ops::Path;

constexpr std::string_view body_route = "/.frame/fs/body/";

// Everything the operations share while the program runs.
struct FacilityState {
    std::shared_ptr<PathScope> scope;
    std::shared_ptr<OneTimeBodies> bodies = std::make_shared<OneTimeBodies>(std::string(body_route));
    fs_ops::OpenFiles open_files;
    std::string address_base; // "<scheme>://<host>"
    std::mutex watches_mutex;
    std::map<std::uint64_t, std::unique_ptr<fs_ops::FolderWatch>> watches;
    std::atomic<std::uint64_t> next_watch{1ull << 40}; // apart from open files' ids
};

// The text under key, in place (a whole document is not copied).
Result<const std::string*> text(const json& args, const char* key) {
    auto value = args.find(key);
    if (value == args.end() || !value->is_string())
        return fail(std::string("the operation needs the text ") + key);
    return &value->get_ref<const std::string&>();
}

bool flag(const json& args, const char* key, const char* inner = nullptr) {
    const json* object = &args;
    if (inner) {
        auto nested = args.find(inner);
        if (nested == args.end() || !nested->is_object())
            return false;
        object = &*nested;
    }
    auto value = object->find(key);
    return value != object->end() && value->is_boolean() && value->get<bool>();
}

Result<std::uint64_t> number(const json& args, const char* key) {
    auto value = args.find(key);
    if (value == args.end() || !value->is_number_unsigned())
        return fail(std::string("the operation needs the number ") + key);
    return value->get<std::uint64_t>();
}

json as_json(Result<void> outcome, json value = nullptr) {
    if (!outcome)
        throw std::runtime_error(outcome.error());
    return value;
}

// A body of an operation: runs on a pool thread with the facility's state and the call's arguments; a thrown
// text (never past this file) rejects the call.
using Work = std::function<json(FacilityState&, const json& args, App& app, const std::string& window)>;

// The path under key, resolved and checked against the scope.
Path scoped(FacilityState& state, const json& args, const char* key) {
    auto requested = text(args, key);
    if (!requested)
        throw std::runtime_error(requested.error());
    auto allowed = state.scope->check(**requested);
    if (!allowed)
        throw std::runtime_error(allowed.error());
    return *allowed;
}

// The path under key for an operation on the entry itself: its folders resolved and checked, its last name kept,
// so that a link there is removed, renamed or described, not what it points to.
Path scoped_entry(FacilityState& state, const json& args, const char* key) {
    auto requested = text(args, key);
    if (!requested)
        throw std::runtime_error(requested.error());
    auto allowed = state.scope->check_entry(**requested);
    if (!allowed)
        throw std::runtime_error(allowed.error());
    return *allowed;
}

template <class T> T value_of(Result<T> outcome) {
    if (!outcome)
        throw std::runtime_error(outcome.error());
    return std::move(*outcome);
}

std::shared_ptr<UniqueFd> open_file(FacilityState& state, const json& args) {
    auto file = state.open_files.find(value_of(number(args, "rid")));
    if (!file)
        throw std::runtime_error("no open file has this id");
    return file;
}

json body_address(FacilityState& state, std::string bytes) {
    std::size_t size = bytes.size();
    return {{"address", state.address_base + state.bodies->put(std::move(bytes))}, {"size", size}};
}

// Bytes from the page: a text, base64 when `base64` is true. A text is answered in place (a whole document is
// not copied); decoded bytes are kept in decoded.
std::string_view bytes_arg(const json& args, std::string& decoded) {
    const std::string& data = *value_of(text(args, "data"));
    if (!flag(args, "base64"))
        return data;
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    bytes.reserve(data.size() / 4 * 3);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : data) {
        if (c == '=')
            break;
        auto index = alphabet.find(c);
        if (index == std::string_view::npos)
            throw std::runtime_error("the data is not valid base64");
        buffer = (buffer << 6) | static_cast<std::uint32_t>(index);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xff));
        }
    }
    decoded = std::move(bytes);
    return decoded;
}

const std::vector<std::pair<std::string, Work>>& operation_table() {
    static const std::vector<std::pair<std::string, Work>> table = {
        {"copy_file",
         [](FacilityState& s, const json& a, App&, const std::string&) {
             return as_json(fs_ops::copy_file(scoped(s, a, "fromPath"), scoped(s, a, "toPath")));
         }},
        {"create",
         [](FacilityState& s, const json& a, App&, const std::string&) -> json {
             fs_ops::OpenOptions options{.read = true, .write = true, .truncate = true, .create = true};
             return s.open_files.add(value_of(fs_ops::open_file(scoped(s, a, "path"), options)));
         }},
        {"exists",
         [](FacilityState& s, const json& a, App&, const std::string&) -> json {
             struct stat status {};
             return ::stat(scoped(s, a, "path").c_str(), &status) == 0;
         }},
        {"mkdir",
         [](FacilityState& s, const json& a, App&, const std::string&) {
             return as_json(fs_ops::make_folder(scoped(s, a, "path"), flag(a, "recursive")));
         }},
        {"read_dir",
         [](FacilityState& s, const json& a, App&, const std::string&) {
             return value_of(fs_ops::read_folder(scoped(s, a, "path")));
         }},
        {"read_file",
         [](FacilityState& s, const json& a, App&, const std::string&) {
             return body_address(s, value_of(fs_ops::read_whole(scoped(s, a, "path"))));
         }},
        {"read_text_file",
         [](FacilityState& s, const json& a, App&, const std::string&) -> json {
             // The text as a decoder in the page reads it: without a leading byte order mark, every ill-formed
             // sequence replaced. A long text crosses the bridge as it is.
             auto bytes = value_of(fs_ops::read_whole(scoped(s, a, "path")));
             if (bytes.starts_with("\xEF\xBB\xBF"))
                 bytes.erase(0, 3);
             if (!is_valid_utf8(bytes))
                 bytes = utf8_with_replacement(bytes);
             return json(std::move(bytes));
         }},
        {"read_text_file_lines",
         [](FacilityState& s, const json& a, App&, const std::string&) -> json {
             return s.open_files.add(value_of(fs_ops::open_file(scoped(s, a, "path"), {})));
         }},
        {"read_text_file_lines_next",
         [](FacilityState& s, const json& a, App&, const std::string&) -> json {
             auto line = value_of(s.open_files.next_line(value_of(number(a, "rid"))));
             if (!line)
                 return nullptr;
             return utf8_with_replacement(*line);
         }},
        {"write_file",
         [](FacilityState& s, const json& a, App&, const std::string&) {
             std::string decoded;
             return as_json(write_file_atomically(scoped(s, a, "path"), bytes_arg(a, decoded)));
         }},
        {"write_text_file",
         [](FacilityState& s, const json& a, App&, const std::string&) {
             std::string decoded;
             return as_json(write_file_atomically(scoped(s, a, "path"), bytes_arg(a, decoded)));
         }},
        {"remove",
         [](FacilityState& s, const json& a, App&, const std::string&) {
             return as_json(fs_ops::remove(scoped_entry(s, a, "path"), flag(a, "recursive")));
         }},
        {"rename",
         [](FacilityState& s, const json& a, App&, const std::string&) {
             return as_json(fs_ops::rename(scoped_entry(s, a, "oldPath"), scoped_entry(s, a, "newPath")));
         }},
        {"stat",
         [](FacilityState& s, const json& a, App&, const std::string&) {
             return value_of(fs_ops::status(scoped(s, a, "path"), true));
         }},
        {"lstat",
         [](FacilityState& s, const json& a, App&, const std::string&) {
             return value_of(fs_ops::status(scoped_entry(s, a, "path"), false));
         }},
        {"truncate",
         [](FacilityState& s, const json& a, App&, const std::string&) {
             auto length = a.contains("len") ? value_of(number(a, "len")) : 0;
             return as_json(fs_ops::truncate(scoped(s, a, "path"), length));
         }},
        {"watch",
         [](FacilityState& s, const json& a, App& app, const std::string& window) -> json {
             std::uint64_t id = s.next_watch++;
             std::string event = "fs://watch/" + std::to_string(id);
             auto watch = value_of(fs_ops::FolderWatch::start(
                 scoped(s, a, "path"), flag(a, "recursive"), [app, window, event](fs_ops::WatchChange change) mutable {
                     (void)app.emit_to(window, event, {{"type", change.kind}, {"paths", change.paths}});
                 }));
             std::lock_guard lock(s.watches_mutex);
             s.watches.emplace(id, std::move(watch));
             return id;
         }},
        {"unwatch",
         [](FacilityState& s, const json& a, App&, const std::string&) -> json {
             std::unique_ptr<fs_ops::FolderWatch> stopped;
             {
                 std::lock_guard lock(s.watches_mutex);
                 auto found = s.watches.find(value_of(number(a, "rid")));
                 if (found != s.watches.end()) {
                     stopped = std::move(found->second);
                     s.watches.erase(found);
                 }
             }
             return nullptr;
         }},
        {"open",
         [](FacilityState& s, const json& a, App&, const std::string&) -> json {
             fs_ops::OpenOptions options{
                 .read = !a.contains("options") || !a["options"].contains("read") || flag(a, "read", "options"),
                 .write = flag(a, "write", "options"),
                 .append = flag(a, "append", "options"),
                 .truncate = flag(a, "truncate", "options"),
                 .create = flag(a, "create", "options"),
                 .create_new = flag(a, "createNew", "options"),
             };
             return s.open_files.add(value_of(fs_ops::open_file(scoped(s, a, "path"), options)));
         }},
        {"read",
         [](FacilityState& s, const json& a, App&, const std::string&) {
             auto file = open_file(s, a);
             return body_address(s, value_of(fs_ops::read_some(file->get(), value_of(number(a, "len")))));
         }},
        {"write",
         [](FacilityState& s, const json& a, App&, const std::string&) -> json {
             auto file = open_file(s, a);
             std::string decoded;
             return value_of(fs_ops::write_all(file->get(), bytes_arg(a, decoded)));
         }},
        {"seek",
         [](FacilityState& s, const json& a, App&, const std::string&) -> json {
             auto file = open_file(s, a);
             auto offset = a.find("offset");
             if (offset == a.end() || !offset->is_number_integer())
                 throw std::runtime_error("the operation needs the number offset");
             auto whence = a.value("whence", 0);
             int origin = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
             return value_of(fs_ops::seek(file->get(), offset->get<std::int64_t>(), origin));
         }},
        {"fstat",
         [](FacilityState& s, const json& a, App&, const std::string&) {
             return value_of(fs_ops::status_of(open_file(s, a)->get()));
         }},
        {"ftruncate",
         [](FacilityState& s, const json& a, App&, const std::string&) {
             auto length = a.contains("len") ? value_of(number(a, "len")) : 0;
             return as_json(fs_ops::truncate_open(open_file(s, a)->get(), length));
         }},
    };
    return table;
}

AddOnOperation pool_operation(std::shared_ptr<FacilityState> state, std::string name, Work work) {
    return {std::move(name), [state, work = std::move(work)](App& app, CommandCall& call) {
                auto pending = std::make_shared<CommandCall>(std::move(call));
                spawn_blocking([state, work, app, pending]() mutable {
                    try {
                        pending->resolve(work(*state, pending->args(), app, pending->window_label()));
                    } catch (const std::exception& error) {
                        pending->reject(exception_text(error));
                    }
                });
            }};
}

} // namespace

std::map<std::string, std::filesystem::path, std::less<>> scope_folders(const Identity& identity) {
    auto base = [](const char* variable, const char* fallback) {
        return xdg_folder(variable, fallback).value_or(std::filesystem::path("/") / fallback);
    };
    return {
        {"APPCONFIG", base("XDG_CONFIG_HOME", ".config") / identity.identifier},
        {"APPDATA", program_data_folder(identity.identifier)},
        {"APPLOCALDATA", program_data_folder(identity.identifier)},
        {"APPCACHE", base("XDG_CACHE_HOME", ".cache") / identity.identifier},
        {"APPLOG", base("XDG_STATE_HOME", ".local/state") / identity.identifier / "logs"},
        {"DOWNLOAD", download_folder().value_or("/Downloads")},
    };
}

const std::vector<std::string>& file_system_operations() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const auto& [name, work] : operation_table())
            list.push_back(name);
        return list;
    }();
    return names;
}

void grant_file_system_facility(AccessRules& rules, std::vector<std::string> allowed_patterns) {
    for (const auto& name : file_system_operations())
        rules.granted.insert("fs|" + name);
    rules.scopes["fs"] = AddressScope{std::move(allowed_patterns), {}};
}

AddOn file_system_facility_addon(std::shared_ptr<PathScope> scope) {
    auto state = std::make_shared<FacilityState>();
    state->scope = std::move(scope);

    AddOn add_on;
    add_on.name = "fs";
    add_on.on_build = [state](App& app) -> Result<StartDecision> {
        const AppContext& context = app.context();
        state->address_base = context.scheme + "://" + context.host;
        auto folders = scope_folders(context.identity);
        if (auto patterns = context.access_rules.scopes.find("fs"); patterns != context.access_rules.scopes.end()) {
            for (const auto& pattern : patterns->second.allow) {
                auto entry = scope_entry_from_pattern(pattern, folders);
                if (!entry)
                    return fail(entry.error());
                state->scope->allow(std::move(*entry));
            }
        }
        return StartDecision::Continue;
    };
    add_on.on_files_dropped = [state](App&, const std::vector<std::string>& paths) {
        for (const auto& path : paths)
            state->scope->allow_picked(path);
    };
    for (const auto& [name, work] : operation_table())
        add_on.operations.push_back(pool_operation(state, "fs|" + name, work));
    // Open files and line readers end through the shared resource operation.
    add_on.operations.push_back({"resources|close", [state](App&, CommandCall& call) {
                                     auto id = number(call.args(), "rid");
                                     if (!id)
                                         return call.reject(id.error());
                                     state->open_files.close(*id);
                                     call.resolve(nullptr);
                                 }});
    add_on.routes.push_back(OneTimeBodies::route(state->bodies, "application/octet-stream"));
    return add_on;
}

} // namespace frame
