/*
 * Provides the desktop dialog operations over GTK: a message box and native open and save file
 * choosers, each answering its Reply later from a GTK response signal. choose reads the caller's
 * options, builds and configures the chooser, then gives a heap PendingChoice to on_choice, which
 * deletes it, answers and releases the dialog. Paths picked in the open dialog are passed to the
 * PathScope given to dialog_facility_addon, while the save dialog passes none.
 * grant_dialog_facility adds the three operation names to the granted set.
 */
#include <frame/desktop_facilities.hpp>
#include <frame/json.hpp>
#include <gtk/gtk.h>

namespace frame {
namespace {

using json = nlohmann::json;

// Yields the GTK window for the calling window's label. It yields null when the label names no
// window or that window has no toolkit window, and the dialog then opens without a parent.
GtkWindow* parent_of(App& app, const std::string& label) {
    auto window = app.window(label);
    if (!window)
        return nullptr;
    auto toolkit_window = window->toolkit_window();
    return toolkit_window ? static_cast<GtkWindow*>(*toolkit_window) : nullptr;
}

std::string text_or(const json& options, const char* key, std::string fallback) {
    auto value = options.find(key);
    // A key that is present but is not a string falls back just like a missing one.
    return value != options.end() && value->is_string() ? value->get<std::string>() : std::move(fallback);
}

std::string text_or(const CommandArgs& args, std::string_view key, std::string fallback) {
    return args.has(key) ? args.text(key) : std::move(fallback);
}

// {name, extensions: ["md", ...]} as the chooser's filters; "*" matches everything.
void add_filters(GtkFileChooser* chooser, const CommandArgs& options) {
    if (!options.has("filters"))
        return;
    // Entries that are not objects are skipped; an object without a usable extensions array still
    // adds a named filter with no patterns.
    for (const auto& entry : options.array("filters")) {
        if (!entry.is_object())
            continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, text_or(entry, "name", "").c_str());
        if (auto extensions = entry.find("extensions"); extensions != entry.end() && extensions->is_array()) {
            for (const auto& extension : *extensions) {
                if (!extension.is_string())
                    continue;
                // Example: "md" becomes "*.md" and then "*.[mM][dD]", so "NOTES.MD" matches too;
                // "*" passes through unchanged and matches every name.
                std::string pattern = extension.get<std::string>() == "*" ? "*" : "*." + extension.get<std::string>();
                // the chooser compares patterns case-sensitively: accept any case, as the user expects
                std::string any_case;
                for (char c : pattern) {
                    if (std::isalpha(static_cast<unsigned char>(c)))
                        any_case += std::string("[") + static_cast<char>(std::tolower(c)) +
                                    static_cast<char>(std::toupper(c)) + "]";
                    else
                        any_case += c;
                }
                gtk_file_filter_add_pattern(filter, any_case.c_str());
            }
        }
        gtk_file_chooser_add_filter(chooser, filter); // takes the filter
    }
}

void set_default_path(GtkFileChooser* chooser, const CommandArgs& options, bool saving) {
    std::string path = text_or(options, "defaultPath", "");
    if (path.empty())
        return;
    // An existing folder becomes the starting folder for either dialog.
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
    } else if (saving) {
        gchar* folder = g_path_get_dirname(path.c_str());
        gchar* name = g_path_get_basename(path.c_str());
        if (g_file_test(folder, G_FILE_TEST_IS_DIR))
            gtk_file_chooser_set_current_folder(chooser, folder);
        gtk_file_chooser_set_current_name(chooser, name);
        g_free(folder);
        g_free(name);
    } else {
        // For opening, a path that is not a folder is preselected as a file.
        gtk_file_chooser_set_filename(chooser, path.c_str());
    }
}

// Everything on_choice needs once the user answers; allocated in choose and held by the signal
// connection until on_choice deletes it.
struct PendingChoice {
    Reply reply;
    std::shared_ptr<PathScope> picked_scope; // none for the save dialog
    bool multiple = false;
};

void on_choice(GtkNativeDialog* dialog, gint response, gpointer data) {
    // Taking ownership here frees the pending state on every path out of the handler.
    std::unique_ptr<PendingChoice> pending(static_cast<PendingChoice*>(data));
    json answer = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        json paths = json::array();
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        for (GSList* item = files; item; item = item->next) {
            std::string path = static_cast<char*>(item->data);
            // Each picked path is allowed in the scope before the reply is sent.
            if (pending->picked_scope)
                pending->picked_scope->allow_picked(path);
            paths.push_back(std::move(path));
            g_free(item->data);
        }
        g_slist_free(files);
        // With multiple the answer is always an array. Otherwise it is the first path, or null if
        // none came back. Any response other than accept, such as cancel or closing, answers null.
        if (pending->multiple)
            answer = std::move(paths);
        else if (!paths.empty())
            answer = paths.front();
    }
    pending->reply(std::move(answer));
    // The native dialog belongs to whoever called gtk_file_chooser_native_new, so this unref
    // releases it after the reply.
    g_object_unref(dialog);
}

// The options of the open and save dialogs: {title, defaultPath, directory, multiple, filters}.
const std::vector<ArgReader> choice_options = {optional(text_arg("title")), optional(path_arg("defaultPath")),
                                               optional(boolean_arg("directory")), optional(boolean_arg("multiple")),
                                               optional(array_arg("filters"))};

// Shows the open or save dialog; answers the picked path (a list of them with multiple), or null when the user
// cancels.
void choose(Invocation& call, Reply reply, bool saving, std::shared_ptr<PathScope> picked_scope) {
    const std::string_view operation = saving ? "dialog|save" : "dialog|open";
    // A missing options argument is read as an empty object, so every option takes its default;
    // options that fail to read answer the error instead of showing a dialog.
    auto options = CommandArgs::read(choice_options, call.args.has("options") ? call.args.object("options") : json::object(),
                                     operation);
    if (!options)
        return reply(fail(std::move(options.error())));
    // directory and multiple apply only to opening; for saving both stay false whatever was
    // passed.
    bool directory = !saving && options->boolean_or("directory", false);
    GtkFileChooserAction action = saving      ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                              : GTK_FILE_CHOOSER_ACTION_OPEN;
    std::string title = text_or(*options, "title", saving ? "Save File" : "Open File");
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.c_str(), parent_of(call.app, call.window_label), action, nullptr, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    // Restricts the chooser to local files, since on_choice reads the answers as filenames.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (saving)
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    bool multiple = !saving && options->boolean_or("multiple", false);
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    add_filters(chooser, *options);
    set_default_path(chooser, *options, saving);
    auto* pending = new PendingChoice{std::move(reply), std::move(picked_scope), multiple};
    g_signal_connect(dialog, "response", G_CALLBACK(on_choice), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// {title, message, kind: "info"|"warning"|"error", okLabel}: answers true once the box is closed.
void message_box(Invocation& call, Reply reply) {
    const CommandArgs& args = call.args;
    std::string kind = text_or(args, "kind", "info");
    // Any kind other than "warning" or "error", including a misspelled one, shows an info box.
    GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING
                          : kind == "error" ? GTK_MESSAGE_ERROR
                                            : GTK_MESSAGE_INFO;
    // The message passes through "%s", so percent signs in it are printed rather than read as
    // format directives.
    GtkWidget* box = gtk_message_dialog_new(parent_of(call.app, call.window_label), GTK_DIALOG_MODAL, type,
                                            GTK_BUTTONS_NONE, "%s", text_or(args, "message", "").c_str());
    gtk_window_set_title(GTK_WINDOW(box), text_or(args, "title", "").c_str());
    gtk_dialog_add_button(GTK_DIALOG(box), text_or(args, "okLabel", "OK").c_str(), GTK_RESPONSE_OK);
    // Every response, including closing the window, answers true and destroys the box; the
    // unique_ptr frees the heap Reply.
    g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* dialog, gint, gpointer data) {
                         std::unique_ptr<Reply> answered(static_cast<Reply*>(data));
                         (*answered)(true);
                         gtk_widget_destroy(GTK_WIDGET(dialog));
                     }),
                     new Reply(std::move(reply)));
    gtk_widget_show(box);
}

} // namespace

AddOn dialog_facility_addon(std::shared_ptr<PathScope> picked_scope) {
    AddOn add_on;
    add_on.name = "dialog";
    add_on.operations = {
        {
            .name = "dialog|message",
            .args = {optional(text_arg("message")), optional(text_arg("title")), optional(text_arg("kind")),
                     optional(text_arg("okLabel"))},
            .answers_later = message_box,
        },
        {
            .name = "dialog|open",
            .args = {optional(object_arg("options"))},
            .answers_later = [picked_scope](Invocation& call, Reply reply) {
                // Open dialogs share the add-on's scope, captured by value, so picked paths are
                // added to it; save passes none, so a chosen save target is not added.
                choose(call, std::move(reply), false, picked_scope);
            },
        },
        {
            .name = "dialog|save",
            .args = {optional(object_arg("options"))},
            .answers_later = [](Invocation& call, Reply reply) { choose(call, std::move(reply), true, nullptr); },
        },
    };
    return add_on;
}

void grant_dialog_facility(AccessRules& rules) {
    for (const char* name : {"dialog|message", "dialog|open", "dialog|save"})
        rules.granted.insert(name);
}

} // namespace frame
