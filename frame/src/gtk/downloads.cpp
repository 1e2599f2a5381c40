/*
 * Handles every download the web context starts. on_download_started decides whether the program's
 * own page made it; if not, it cancels it and refuses any destination. An own download gets an
 * OwnDownload attached to the WebKitDownload, freed with it, which the later signal handlers
 * share. Choosing a destination opens a native save dialog. On acceptance the engine writes into a
 * fresh private temporary folder, and on finish those bytes are written atomically to the chosen
 * file. The page's window then hears saved, failed or cancelled.
 */
#include "downloads.hpp"
#include "../app/download_rule.hpp"
#include "window_host.hpp"
#include <filesystem>
#include <frame/atomic_write.hpp>
#include <frame/json.hpp>
#include <frame/trace.hpp>
#include <frame/user_folders.hpp>
#include <fstream>
#include <sstream>

namespace frame {
namespace {

constexpr const char* ended_event = "frame://download-ended";
constexpr const char* save_title = "保存文件";

// One download of the program's own page, from the save dialog to the saved file. Lives as long as the download.
struct OwnDownload {
    App::Impl* impl = nullptr;
    std::string window_label;
    std::filesystem::path chosen;  // where the user saves it; empty until the dialog answers
    std::filesystem::path holding; // a private folder of its own, where the engine puts the bytes first
    // Set when the dialog ends without a file, so finished reports cancelled rather than failed.
    bool cancelled = false;
    // The first error kept; on_own_failed leaves an earlier one in place.
    std::string failure;

    // Runs when the download drops its data, so a holding folder left by an interrupted download
    // is still removed.
    ~OwnDownload() {
        std::error_code ignored;
        if (!holding.empty())
            std::filesystem::remove_all(holding, ignored);
    }
};

// Only for downloads that on_download_started tagged; it assumes the data is there.
OwnDownload& own_download(WebKitDownload* download) {
    return *static_cast<OwnDownload*>(g_object_get_data(G_OBJECT(download), "frame-own-download"));
}

void tell_page(const OwnDownload& own, nlohmann::json payload) {
    own.impl->deliver_event(ended_event, payload, own.window_label);
}

// The folder the dialog starts in: the user's download folder when there is one, else the home folder.
std::optional<std::filesystem::path> starting_folder() {
    std::error_code ignored;
    if (auto downloads = download_folder(); downloads && std::filesystem::is_directory(*downloads, ignored))
        return downloads;
    return home_folder();
}

// Runs once, when the dialog answers, and releases the dialog and the download reference taken at
// connect time. If no file was chosen, or the holding folder cannot be made, the download is
// cancelled.
void on_save_chosen(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* download = static_cast<WebKitDownload*>(data);
    auto& own = own_download(download);
    gchar* chosen = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr;
    GError* error = nullptr;
    gchar* holding = chosen ? g_dir_make_tmp("larkspur-download-XXXXXX", &error) : nullptr;
    if (chosen)
        own.chosen = chosen;
    if (holding) {
        own.holding = holding;
        // The engine writes to holding/content, never to the chosen file, so a partial transfer
        // leaves that file untouched.
        gchar* destination = g_filename_to_uri((own.holding / "content").c_str(), nullptr, nullptr);
        webkit_download_set_destination(download, destination);
        g_free(destination);
    } else {
        // A chosen file without a holding folder counts as failed, not cancelled.
        own.cancelled = !chosen;
        if (error) // no private folder to receive the bytes in
            own.failure = error->message;
        webkit_download_cancel(download);
    }
    g_clear_error(&error);
    g_free(chosen);
    g_free(holding);
    g_object_unref(dialog);
    g_object_unref(download);
}

gboolean on_own_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    auto& own = own_download(download);
    auto* host = own.impl->find_window(own.window_label);
    // The dialog is parented to the download's window while it exists, else shown without a
    // parent.
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        save_title, host ? host->window() : nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (auto folder = starting_folder())
        gtk_file_chooser_set_current_folder(chooser, folder->c_str());
    // offered_file_name gets an empty string when WebKit suggests no name.
    gtk_file_chooser_set_current_name(chooser, offered_file_name(suggested ? suggested : "").c_str());
    // The extra reference keeps the download alive until on_save_chosen drops it.
    g_signal_connect(dialog, "response", G_CALLBACK(on_save_chosen), g_object_ref(download));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    return TRUE; // the destination follows when the dialog answers
}

void on_own_failed(WebKitDownload* download, GError* error, gpointer) {
    auto& own = own_download(download);
    // A cancellation or an earlier failure, such as the folder error, is kept; an error without a
    // message gets a generic text.
    if (!own.cancelled && own.failure.empty())
        own.failure = error && error->message ? error->message : "下载失败";
}

// Reads the file as bytes; an open or read error becomes the errno text.
Result<std::string> read_whole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return fail(system_error_text(errno));
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (file.bad())
        return fail(system_error_text(errno));
    return std::move(bytes).str();
}

// The engine has the bytes in the private folder (or gave up): they go to the chosen file whole, written beside it
// and renamed over, as the program's saves are.
void on_own_finished(WebKitDownload* download, gpointer) {
    auto& own = own_download(download);
    // Saved and failed reports carry path; cancelled replaces the whole object and carries only
    // the state.
    nlohmann::json payload = {{"path", own.chosen.string()}};
    if (own.cancelled) {
        payload = {{"state", "cancelled"}};
    } else if (!own.failure.empty()) {
        payload["state"] = "failed";
        payload["error"] = own.failure;
    } else {
        // The whole file is read first, so the chosen file is replaced only once every byte is in
        // hand.
        auto bytes = read_whole(own.holding / "content");
        Result<void> saved = bytes ? write_file_atomically(own.chosen, *bytes) : fail(bytes.error());
        payload["state"] = saved ? "saved" : "failed";
        if (!saved)
            payload["error"] = saved.error();
    }
    std::error_code ignored;
    std::filesystem::remove_all(own.holding, ignored);
    // Cleared so the destructor does not remove it again.
    own.holding.clear();
    tell_page(own, std::move(payload));
}

// Connected for refused downloads, in case a destination is still asked for after the cancel.
gboolean refuse_destination(WebKitDownload* download, gchar*, gpointer) {
    webkit_download_cancel(download);
    return TRUE; // no destination: nothing is written, nothing replaced
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto& impl = *static_cast<App::Impl*>(data);
    WebKitWebView* view = webkit_download_get_web_view(download);
    WindowHost* host = view ? impl.find_window_of_view(view) : nullptr;
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* address = request ? webkit_uri_request_get_uri(request) : nullptr;
    const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
    // A download counts as its own only when its view is a frame window and is_own_page_download
    // accepts the page and the target against impl.origin.
    if (host && address && page && is_own_page_download(impl.origin, page, address)) {
        auto* own = new OwnDownload;
        own->impl = &impl;
        own->window_label = host->label();
        // The download owns the OwnDownload: the destroy function deletes it when the download is
        // finalized.
        g_object_set_data_full(G_OBJECT(download), "frame-own-download", own,
                               [](gpointer owned) { delete static_cast<OwnDownload*>(owned); });
        g_signal_connect(download, "decide-destination", G_CALLBACK(on_own_destination), nullptr);
        g_signal_connect(download, "failed", G_CALLBACK(on_own_failed), nullptr);
        g_signal_connect(download, "finished", G_CALLBACK(on_own_finished), nullptr);
        return;
    }
    if (tracing()) // a data: address may be megabytes long
        trace_phase("download refused " + std::string(address ? address : "").substr(0, 200));
    g_signal_connect(download, "decide-destination", G_CALLBACK(refuse_destination), nullptr);
    webkit_download_cancel(download);
}

} // namespace

void handle_downloads(App::Impl& impl, WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &impl);
}

} // namespace frame
