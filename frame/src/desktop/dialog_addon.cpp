#include <frame/desktop_facilities.hpp>
#include <frame/json.hpp>
#include <gtk/gtk.h>

namespace frame {
namespace {

using json = nlohmann::json;

GtkWindow* parent_of(App& app, const std::string& label) {
    auto window = app.window(label);
    if (!window)
        return nullptr;
    auto toolkit_window = window->toolkit_window();
    return toolkit_window ? static_cast<GtkWindow*>(*toolkit_window) : nullptr;
}

std::string text_or(const json& options, const char* key, std::string fallback) {
    auto value = options.find(key);
    return value != options.end() && value->is_string() ? value->get<std::string>() : std::move(fallback);
}

bool flag(const json& options, const char* key) {
    auto value = options.find(key);
    return value != options.end() && value->is_boolean() && value->get<bool>();
}

// {name, extensions: ["md", ...]} as the chooser's filters; "*" matches everything.
void add_filters(GtkFileChooser* chooser, const json& options) {
    auto filters = options.find("filters");
    if (filters == options.end() || !filters->is_array())
        return;
    for (const auto& entry : *filters) {
        if (!entry.is_object())
            continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, text_or(entry, "name", "").c_str());
        if (auto extensions = entry.find("extensions"); extensions != entry.end() && extensions->is_array()) {
            for (const auto& extension : *extensions) {
                if (!extension.is_string())
                    continue;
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

void set_default_path(GtkFileChooser* chooser, const json& options, bool saving) {
    std::string path = text_or(options, "defaultPath", "");
    if (path.empty())
        return;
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
        gtk_file_chooser_set_filename(chooser, path.c_str());
    }
}

struct PendingChoice {
    std::shared_ptr<CommandCall> call;
    std::shared_ptr<PathScope> picked_scope; // none for the save dialog
    bool multiple = false;
};

void on_choice(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<PendingChoice> pending(static_cast<PendingChoice*>(data));
    json answer = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        json paths = json::array();
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        for (GSList* item = files; item; item = item->next) {
            std::string path = static_cast<char*>(item->data);
            if (pending->picked_scope)
                pending->picked_scope->allow_picked(path);
            paths.push_back(std::move(path));
            g_free(item->data);
        }
        g_slist_free(files);
        if (pending->multiple)
            answer = std::move(paths);
        else if (!paths.empty())
            answer = paths.front();
    }
    pending->call->resolve(std::move(answer));
    g_object_unref(dialog);
}

void choose(App& app, CommandCall& call, bool saving, std::shared_ptr<PathScope> picked_scope) {
    const json empty = json::object();
    const json& options = call.args().contains("options") && call.args()["options"].is_object()
                              ? call.args()["options"]
                              : empty;
    bool directory = !saving && flag(options, "directory");
    GtkFileChooserAction action = saving      ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                              : GTK_FILE_CHOOSER_ACTION_OPEN;
    std::string title = text_or(options, "title", saving ? "Save File" : "Open File");
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.c_str(), parent_of(app, call.window_label()), action, nullptr, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (saving)
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    bool multiple = !saving && flag(options, "multiple");
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    add_filters(chooser, options);
    set_default_path(chooser, options, saving);
    auto* pending = new PendingChoice{std::make_shared<CommandCall>(std::move(call)), std::move(picked_scope), multiple};
    g_signal_connect(dialog, "response", G_CALLBACK(on_choice), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// {title, message, kind: "info"|"warning"|"error", okLabel}: answers true once the box is closed.
void message_box(App& app, CommandCall& call) {
    const json& args = call.args();
    std::string kind = text_or(args, "kind", "info");
    GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING
                          : kind == "error" ? GTK_MESSAGE_ERROR
                                            : GTK_MESSAGE_INFO;
    GtkWidget* box = gtk_message_dialog_new(parent_of(app, call.window_label()), GTK_DIALOG_MODAL, type,
                                            GTK_BUTTONS_NONE, "%s", text_or(args, "message", "").c_str());
    gtk_window_set_title(GTK_WINDOW(box), text_or(args, "title", "").c_str());
    gtk_dialog_add_button(GTK_DIALOG(box), text_or(args, "okLabel", "OK").c_str(), GTK_RESPONSE_OK);
    auto* pending = new std::shared_ptr<CommandCall>(std::make_shared<CommandCall>(std::move(call)));
    g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* dialog, gint, gpointer data) {
                         std::unique_ptr<std::shared_ptr<CommandCall>> answered(
                             static_cast<std::shared_ptr<CommandCall>*>(data));
                         (*answered)->resolve(true);
                         gtk_widget_destroy(GTK_WIDGET(dialog));
                     }),
                     pending);
    gtk_widget_show(box);
}

} // namespace

AddOn dialog_facility_addon(std::shared_ptr<PathScope> picked_scope) {
    AddOn add_on;
    add_on.name = "dialog";
    add_on.operations.push_back({"dialog|message", message_box});
    add_on.operations.push_back({"dialog|open", [picked_scope](App& app, CommandCall& call) {
                                     choose(app, call, false, picked_scope);
                                 }});
    add_on.operations.push_back(
        {"dialog|save", [](App& app, CommandCall& call) { choose(app, call, true, nullptr); }});
    return add_on;
}

void grant_dialog_facility(AccessRules& rules) {
    for (const char* name : {"dialog|message", "dialog|open", "dialog|save"})
        rules.granted.insert(name);
}

} // namespace frame
