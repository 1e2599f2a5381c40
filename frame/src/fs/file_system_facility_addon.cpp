/*
 * Exposes the file-system facility as "fs|" commands: each operation resolves its path arguments
 * through the shared PathScope, then calls the fs_ops functions on the blocking pool. All
 * operations share one FacilityState, which holds the scope, the open files and line readers by
 * id, the folder watches by id, and the store that hands file bytes back through an HTTP route
 * instead of inside the answer. on_build has to run before any operation, since it sets the
 * address base and fills the scope from the "fs" patterns of the access rules. Dropped files join
 * the scope as they arrive.
 */
#include "file_operations.hpp"
#include "folder_watch.hpp"
#include <frame/async_runtime.hpp>
#include <frame/atomic_write.hpp>
#include <frame/base64.hpp>
#include <frame/file_system_facility.hpp>
#include <frame/json.hpp>
#include <frame/one_time_bodies.hpp>
#include <frame/user_folders.hpp>
#include <frame/utf8.hpp>
#include <sys/stat.h>

namespace frame {
namespace {

using json = nlohmann::json;
using fs_ops::Path;

// Path prefix the OneTimeBodies store builds its addresses under; the add-on registers the same
// store's route, so an address from body_address is served there.
constexpr std::string_view body_route = "/.frame/fs/body/";

// Everything the operations share while the program runs.
struct FacilityState {
    // Set by file_system_facility_addon before on_build runs and used by every operation that
    // takes a path.
    std::shared_ptr<PathScope> scope;
    std::shared_ptr<OneTimeBodies> bodies = std::make_shared<OneTimeBodies>(std::string(body_route));
    // Its ids are the "rid" answered by open, create and read_text_file_lines, and taken by the
    // per-file operations and resources|close.
    fs_ops::OpenFiles open_files;
    std::string address_base; // "<scheme>://<host>"
    std::mutex watches_mutex;
    // Keyed by the id "watch" answers; destroying a FolderWatch stops and joins its thread, so
    // erasing an entry ends that watch.
    std::map<std::uint64_t, std::unique_ptr<fs_ops::FolderWatch>> watches;
    // Starts at 2^40 (1099511627776) to stay apart from the ids open_files counts up from 1; being
    // atomic, concurrent pool calls take ids without the watches mutex.
    std::atomic<std::uint64_t> next_watch{1ull << 40}; // apart from open files' ids
};

using Body = std::function<Result<json>(FacilityState&, Invocation&)>;

// An operation of the facility: its arguments are read and its body runs on the pool, with the facility's state.
Command operation(std::shared_ptr<FacilityState> state, std::string name, std::vector<ArgReader> args, Body body) {
    // The state is captured by the body and only used when the body runs, which is why
    // file_system_operations can build this table with a null state.
    return {
        .name = "fs|" + std::move(name),
        .args = std::move(args),
        .body = [state = std::move(state), body = std::move(body)](Invocation& call) { return body(*state, call); },
        .runs_on = RunsOn::BlockingPool,
    };
}

// The path under key, resolved and checked against the scope.
Result<Path> scoped(FacilityState& state, const Invocation& call, std::string_view key) {
    // The scope's failure is returned unchanged, so an operation never reaches a path the check
    // rejects; the resolved path, not the given text, is what the operation uses.
    return state.scope->check(call.args.text(key));
}

// The path under key for an operation on the entry itself: its folders resolved and checked, its last name kept,
// so that a link there is removed, renamed or described, not what it points to.
Result<Path> scoped_entry(FacilityState& state, const Invocation& call, std::string_view key) {
    return state.scope->check_entry(call.args.text(key));
}

using Scoping = Result<Path> (*)(FacilityState&, const Invocation&, std::string_view);

// Turns a bare success into JSON null, the answer of operations that return nothing; the error
// text passes through untouched.
Result<json> as_null(Result<void> outcome) {
    if (!outcome)
        return fail(std::move(outcome.error()));
    return nullptr;
}

// Wraps the value as JSON, e.g. a write of 12 bytes answers the number 12 and a seek its new
// offset.
template <class T> Result<json> as_json(Result<T> outcome) {
    if (!outcome)
        return fail(std::move(outcome.error()));
    return json(std::move(*outcome));
}

// A body on the scoped path under "path".
Body on_path(std::function<Result<json>(FacilityState&, Invocation&, const Path&)> work, Scoping scope = scoped) {
    // The scoping is chosen per operation: remove and lstat pass scoped_entry, the others the
    // default scoped.
    return [work = std::move(work), scope](FacilityState& s, Invocation& call) -> Result<json> {
        auto path = scope(s, call, "path");
        if (!path)
            return fail(std::move(path.error()));
        return work(s, call, *path);
    };
}

// A body that moves or copies: on the scoped paths under from_key and to_key.
Body between_paths(std::string from_key, std::string to_key, Result<void> (*work)(const Path&, const Path&),
                   Scoping scope = scoped) {
    return [from_key = std::move(from_key), to_key = std::move(to_key), work, scope](FacilityState& s,
                                                                                     Invocation& call) -> Result<json> {
        // The source is checked before the destination; the first path that fails decides the
        // error, and then nothing is moved or copied.
        auto from = scope(s, call, from_key);
        if (!from)
            return fail(std::move(from.error()));
        auto to = scope(s, call, to_key);
        if (!to)
            return fail(std::move(to.error()));
        return as_null(work(*from, *to));
    };
}

Result<std::shared_ptr<UniqueFd>> open_file(FacilityState& state, const Invocation& call) {
    // The shared pointer keeps the descriptor alive for this call even if resources|close removes
    // the id meanwhile.
    auto file = state.open_files.find(call.args.whole_number("rid"));
    if (!file)
        return fail("no open file has this id");
    return file;
}

// The bytes go into the one-time store and the answer carries only where to fetch them and how
// many there are; size is taken first because the move empties bytes.
json body_address(FacilityState& state, std::string bytes) {
    std::size_t size = bytes.size();
    return {{"address", state.address_base + state.bodies->put(std::move(bytes))}, {"size", size}};
}

// The bytes a call writes: the text data, base64 when base64 is true. A text is used in place (a whole
// document is not copied); decoded bytes are kept in decoded.
Result<std::string_view> bytes_arg(const Invocation& call, std::string& decoded) {
    // Without base64 the view points into the call's own argument and is valid only while call is;
    // with base64 it points into decoded, which the caller keeps alive until the write ends.
    const std::string& data = call.args.text("data");
    if (!call.args.boolean_or("base64", false))
        return std::string_view(data);
    // A decoding failure ends the call with its error before any file is touched.
    auto bytes = decode_base64(data);
    if (!bytes)
        return fail(std::move(bytes.error()));
    decoded = std::move(*bytes);
    return std::string_view(decoded);
}

// Argument readers shared by the writing operations; base64 may be left out and then counts as
// false.
const std::vector<ArgReader> bytes_args = {text_arg("data"), optional(boolean_arg("base64"))};

// Appends then after first, e.g. {path} with bytes_args gives {path, data, base64}.
std::vector<ArgReader> with(std::vector<ArgReader> first, const std::vector<ArgReader>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// Serves both write_file and write_text_file: the bytes are written as given through
// write_file_atomically, so a text is not re-encoded.
Result<json> write_whole(FacilityState&, Invocation& call, const Path& path) {
    std::string decoded;
    auto bytes = bytes_arg(call, decoded);
    if (!bytes)
        return fail(std::move(bytes.error()));
    return as_null(write_file_atomically(path, *bytes));
}

// The answer is the new id in open_files, which keeps the descriptor until resources|close.
Result<json> open_with(FacilityState& s, const Path& path, const fs_ops::OpenOptions& options) {
    auto file = fs_ops::open_file(path, options);
    if (!file)
        return fail(std::move(file.error()));
    return s.open_files.add(std::move(*file));
}

// The options of "open": {read, write, append, truncate, create, createNew}, each false when left out but
// read, which is true unless given.
Result<fs_ops::OpenOptions> open_options(const Invocation& call) {
    // Without an options object the OpenOptions defaults apply: read only, mode 0666.
    if (!call.args.has("options"))
        return fs_ops::OpenOptions{};
    // The nested object is read with its own argument list under the name fs|open, so an option of
    // the wrong type fails the whole call.
    auto read = CommandArgs::read({optional(boolean_arg("read")), optional(boolean_arg("write")),
                                   optional(boolean_arg("append")), optional(boolean_arg("truncate")),
                                   optional(boolean_arg("create")), optional(boolean_arg("createNew"))},
                                  call.args.object("options"), "fs|open");
    if (!read)
        return fail(std::move(read.error()));
    return fs_ops::OpenOptions{
        .read = read->boolean_or("read", true),
        .write = read->boolean_or("write", false),
        .append = read->boolean_or("append", false),
        .truncate = read->boolean_or("truncate", false),
        .create = read->boolean_or("create", false),
        .create_new = read->boolean_or("createNew", false),
    };
}

CommandTable operation_table(const std::shared_ptr<FacilityState>& state) {
    // Argument lists reused by several operations below; each command gets its own copy.
    const std::vector<ArgReader> at_path = {path_arg("path")};
    const std::vector<ArgReader> by_id = {unsigned_arg("rid")};
    const ArgReader recursive = optional(boolean_arg("recursive"));
    return {
        operation(state, "copy_file", {path_arg("fromPath"), path_arg("toPath")},
                  between_paths("fromPath", "toPath", fs_ops::copy_file)),
        operation(state, "create", at_path,
                  on_path([](FacilityState& s, Invocation&, const Path& path) {
                      // Opens for reading and writing, makes the file when it is missing and
                      // empties it when it exists.
                      return open_with(s, path, {.read = true, .write = true, .truncate = true, .create = true});
                  })),
        operation(state, "exists", at_path,
                  on_path([](FacilityState&, Invocation&, const Path& path) -> Result<json> {
                      // stat follows links, so a link whose target is gone counts as not existing;
                      // every stat failure answers false rather than an error.
                      struct stat status {};
                      return ::stat(path.c_str(), &status) == 0;
                  })),
        operation(state, "mkdir", {path_arg("path"), recursive},
                  on_path([](FacilityState&, Invocation& call, const Path& path) -> Result<json> {
                      return as_null(fs_ops::make_folder(path, call.args.boolean_or("recursive", false)));
                  })),
        operation(state, "read_dir", at_path,
                  on_path([](FacilityState&, Invocation&, const Path& path) -> Result<json> {
                      return fs_ops::read_folder(path);
                  })),
        operation(state, "read_file", at_path,
                  on_path([](FacilityState& s, Invocation&, const Path& path) -> Result<json> {
                      // The whole file is read on the pool and answered as a body address, not
                      // inline.
                      auto bytes = fs_ops::read_whole(path);
                      if (!bytes)
                          return fail(std::move(bytes.error()));
                      return body_address(s, std::move(*bytes));
                  })),
        operation(state, "read_text_file", at_path,
                  on_path([](FacilityState&, Invocation&, const Path& path) -> Result<json> {
                      // The text as a decoder in the page reads it: without a leading byte order mark, every
                      // ill-formed sequence replaced. A long text crosses the bridge as it is.
                      auto bytes = fs_ops::read_whole(path);
                      if (!bytes)
                          return fail(std::move(bytes.error()));
                      // A leading UTF-8 byte order mark is dropped, e.g. a file holding the three
                      // mark bytes followed by "hi" gives "hi".
                      if (bytes->starts_with("\xEF\xBB\xBF"))
                          bytes->erase(0, 3);
                      // Replacement runs only on ill-formed text, so valid text is not copied a
                      // second time.
                      if (!is_valid_utf8(*bytes))
                          *bytes = utf8_with_replacement(*bytes);
                      return json(std::move(*bytes));
                  })),
        operation(state, "read_text_file_lines", at_path,
                  on_path([](FacilityState& s, Invocation&, const Path& path) { return open_with(s, path, {}); })),
        operation(state, "read_text_file_lines_next", by_id,
                  [](FacilityState& s, Invocation& call) -> Result<json> {
                      // An unknown id or a read failure answers an error; an empty optional means
                      // the file is used up.
                      auto line = s.open_files.next_line(call.args.whole_number("rid"));
                      if (!line)
                          return fail(std::move(line.error()));
                      if (!*line)
                          return nullptr;
                      // Each line is made valid UTF-8 on its own, so a bad sequence in one line
                      // does not affect the next.
                      return utf8_with_replacement(**line);
                  }),
        operation(state, "write_file", with(at_path, bytes_args), on_path(write_whole)),
        operation(state, "write_text_file", with(at_path, bytes_args), on_path(write_whole)),
        operation(state, "remove", {path_arg("path"), recursive},
                  on_path(
                      [](FacilityState&, Invocation& call, const Path& path) -> Result<json> {
                          // Scoped with scoped_entry, so a link at the path is removed itself
                          // rather than what it points to.
                          return as_null(fs_ops::remove(path, call.args.boolean_or("recursive", false)));
                      },
                      scoped_entry)),
        operation(state, "rename", {path_arg("oldPath"), path_arg("newPath")},
                  between_paths("oldPath", "newPath", fs_ops::rename, scoped_entry)),
        operation(state, "stat", at_path,
                  on_path([](FacilityState&, Invocation&, const Path& path) -> Result<json> {
                      // stat follows links; lstat below describes the entry itself and is scoped
                      // with scoped_entry to match.
                      return fs_ops::status(path, true);
                  })),
        operation(state, "lstat", at_path,
                  on_path([](FacilityState&, Invocation&, const Path& path) -> Result<json> {
                      return fs_ops::status(path, false);
                  },
                          scoped_entry)),
        operation(state, "truncate", {path_arg("path"), optional(unsigned_arg("len"))},
                  on_path([](FacilityState&, Invocation& call, const Path& path) -> Result<json> {
                      // len defaults to 0, so truncate without it empties the file.
                      auto length = call.args.has("len") ? call.args.whole_number("len") : 0;
                      return as_null(fs_ops::truncate(path, length));
                  })),
        operation(state, "watch", {path_arg("path"), recursive},
                  on_path([](FacilityState& s, Invocation& call, const Path& path) -> Result<json> {
                      std::uint64_t id = s.next_watch++;
                      std::string event = "fs://watch/" + std::to_string(id);
                      // The callback runs on the watch's own thread and only posts an event to the
                      // calling window; when the application has ended, emit_to fails and that
                      // failure is dropped.
                      auto watch = fs_ops::FolderWatch::start(
                          path, call.args.boolean_or("recursive", false),
                          [app = call.app, window = call.window_label, event](fs_ops::WatchChange change) mutable {
                              (void)app.emit_to(window, event, {{"type", change.kind}, {"paths", change.paths}});
                          });
                      // A watch that fails to start is dropped; its id is not handed out again.
                      if (!watch)
                          return fail(std::move(watch.error()));
                      std::lock_guard lock(s.watches_mutex);
                      s.watches.emplace(id, std::move(*watch));
                      return id;
                  })),
        operation(state, "unwatch", by_id,
                  [](FacilityState& s, Invocation& call) -> Result<json> {
                      // Declared before the lock, so it is destroyed after the lock is released:
                      // the FolderWatch destructor joins its thread, and that join happens without
                      // holding watches_mutex.
                      std::unique_ptr<fs_ops::FolderWatch> stopped; // stopped outside the lock
                      std::lock_guard lock(s.watches_mutex);
                      if (auto found = s.watches.find(call.args.whole_number("rid")); found != s.watches.end()) {
                          stopped = std::move(found->second);
                          s.watches.erase(found);
                      }
                      // An id with no watch is not an error; the answer is null either way.
                      return nullptr;
                  }),
        operation(state, "open", {path_arg("path"), optional(object_arg("options"))},
                  on_path([](FacilityState& s, Invocation& call, const Path& path) -> Result<json> {
                      auto options = open_options(call);
                      if (!options)
                          return fail(std::move(options.error()));
                      return open_with(s, path, *options);
                  })),
        operation(state, "read", {unsigned_arg("rid"), unsigned_arg("len")},
                  [](FacilityState& s, Invocation& call) -> Result<json> {
                      auto file = open_file(s, call);
                      if (!file)
                          return fail(std::move(file.error()));
                      // Reads at most len bytes from the descriptor's current position; an empty
                      // body means the end of the file.
                      auto bytes = fs_ops::read_some((*file)->get(), call.args.whole_number("len"));
                      if (!bytes)
                          return fail(std::move(bytes.error()));
                      return body_address(s, std::move(*bytes));
                  }),
        operation(state, "write", with(by_id, bytes_args),
                  [](FacilityState& s, Invocation& call) -> Result<json> {
                      auto file = open_file(s, call);
                      if (!file)
                          return fail(std::move(file.error()));
                      std::string decoded;
                      auto bytes = bytes_arg(call, decoded);
                      if (!bytes)
                          return fail(std::move(bytes.error()));
                      // The answer is the byte count write_all reports.
                      return as_json(fs_ops::write_all((*file)->get(), *bytes));
                  }),
        operation(state, "seek", {unsigned_arg("rid"), integer_arg("offset"), optional(integer_arg("whence"))},
                  [](FacilityState& s, Invocation& call) -> Result<json> {
                      auto file = open_file(s, call);
                      if (!file)
                          return fail(std::move(file.error()));
                      // whence 1 counts from the current position, 2 from the end, and 0, a
                      // missing value or any other number from the start; e.g. offset -4 with
                      // whence 2 seeks four bytes before the end.
                      auto whence = call.args.has("whence") ? call.args.integer("whence") : 0;
                      int origin = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
                      return as_json(fs_ops::seek((*file)->get(), call.args.integer("offset"), origin));
                  }),
        operation(state, "fstat", by_id,
                  [](FacilityState& s, Invocation& call) -> Result<json> {
                      auto file = open_file(s, call);
                      if (!file)
                          return fail(std::move(file.error()));
                      return fs_ops::status_of((*file)->get());
                  }),
        operation(state, "ftruncate", {unsigned_arg("rid"), optional(unsigned_arg("len"))},
                  [](FacilityState& s, Invocation& call) -> Result<json> {
                      auto file = open_file(s, call);
                      if (!file)
                          return fail(std::move(file.error()));
                      // As with truncate, a missing len empties the file.
                      auto length = call.args.has("len") ? call.args.whole_number("len") : 0;
                      return as_null(fs_ops::truncate_open((*file)->get(), length));
                  }),
    };
}

} // namespace

// Maps the folder names patterns may use to per-program folders; when xdg_folder gives nothing,
// the fallback is joined to "/", e.g. "/.config/<identifier>" for the configuration folder.
std::map<std::string, std::filesystem::path, std::less<>> scope_folders(const Identity& identity) {
    auto base = [](const char* variable, const char* fallback) {
        return xdg_folder(variable, fallback).value_or(std::filesystem::path("/") / fallback);
    };
    // APPDATA and APPLOCALDATA name the same folder; DOWNLOAD falls back to "/Downloads".
    return {
        {"APPCONFIG", base("XDG_CONFIG_HOME", ".config") / identity.identifier},
        {"APPDATA", program_data_folder(identity.identifier)},
        {"APPLOCALDATA", program_data_folder(identity.identifier)},
        {"APPCACHE", base("XDG_CACHE_HOME", ".cache") / identity.identifier},
        {"APPLOG", base("XDG_STATE_HOME", ".local/state") / identity.identifier / "logs"},
        {"DOWNLOAD", download_folder().value_or("/Downloads")},
    };
}

// Built once from a table with a null state, which no body ever uses here, and kept for every
// later call; each name loses its "fs|" prefix, e.g. "fs|read_file" becomes "read_file".
const std::vector<std::string>& file_system_operations() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const auto& command : operation_table(nullptr))
            list.push_back(command.name.substr(std::string_view("fs|").size()));
        return list;
    }();
    return names;
}

// Grants every operation in the table and stores the patterns as the "fs" scope, which on_build
// later turns into scope entries.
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
        // Outside development this base equals the page origin Builder::run builds from the same
        // scheme and host.
        state->address_base = context.scheme + "://" + context.host;
        auto folders = scope_folders(context.identity);
        if (auto patterns = context.access_rules.scopes.find("fs"); patterns != context.access_rules.scopes.end()) {
            for (const auto& pattern : patterns->second.allow) {
                // A pattern that cannot be turned into an entry ends start-up with its error,
                // which Builder::run prefixes with the add-on's name.
                auto entry = scope_entry_from_pattern(pattern, folders);
                if (!entry)
                    return fail(entry.error());
                state->scope->allow(std::move(*entry));
            }
        }
        return StartDecision::Continue;
    };
    // Each dropped path is added to the scope through allow_picked as the drop arrives.
    add_on.on_files_dropped = [state](App&, const std::vector<std::string>& paths) {
        for (const auto& path : paths)
            state->scope->allow_picked(path);
    };
    // resources|close below is added outside operation_table, so it keeps its own name, is absent
    // from file_system_operations, and only closes open files and line readers, answering null
    // even for an unknown id; watches end through unwatch.
    add_on.operations = operation_table(state);
    // Open files and line readers end through the shared resource operation.
    add_on.operations.push_back({
        .name = "resources|close",
        .args = {unsigned_arg("rid")},
        .body = [state](Invocation& call) -> Result<json> {
            state->open_files.close(call.args.whole_number("rid"));
            return nullptr;
        },
    });
    // Serves the bodies put by read_file and read as raw bytes.
    add_on.routes.push_back(OneTimeBodies::route(state->bodies, "application/octet-stream"));
    return add_on;
}

} // namespace frame
