#include <frame/base64.hpp>
#include <frame/desktop_facilities.hpp>
#include <frame/json.hpp>
#include <gtk/gtk.h>
#include <memory>
#include <string>

namespace frame {

namespace {

// The picture as a PNG data address; empty when it cannot be encoded.
std::string png_data_address(GdkPixbuf* picture) {
    gchar* bytes = nullptr;
    gsize size = 0;
    if (!gdk_pixbuf_save_to_buffer(picture, &bytes, &size, "png", nullptr, nullptr))
        return {};
    std::string address = "data:image/png;base64," + encode_base64(std::string_view(bytes, size));
    g_free(bytes);
    return address;
}

// Answers the picture on the clipboard as a PNG data address, whatever picture format its owner offers, or null
// when it holds none. The clipboard's owner is asked without blocking: the call is answered once it replied.
void read_image(Invocation&, Reply reply) {
    gtk_clipboard_request_image(
        gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
        +[](GtkClipboard*, GdkPixbuf* picture, gpointer data) {
            std::unique_ptr<Reply> waiting(static_cast<Reply*>(data));
            if (picture == nullptr)
                return (*waiting)(nullptr);
            std::string address = png_data_address(picture);
            if (address.empty())
                return (*waiting)(fail("the picture on the clipboard cannot be encoded as PNG"));
            (*waiting)(std::move(address));
        },
        new Reply(std::move(reply)));
}

} // namespace

AddOn clipboard_addon() {
    AddOn add_on;
    add_on.name = "clipboard";
    add_on.operations = {
        {
            .name = "clipboard-manager|write_text",
            .args = {text_arg("text")},
            .body = [](Invocation& call) -> Result<nlohmann::json> {
                const std::string& text = call.args.text("text");
                gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                                       static_cast<gint>(text.size()));
                return nullptr;
            },
        },
        {.name = "clipboard-manager|read_image", .args = {}, .answers_later = read_image},
    };
    return add_on;
}

void grant_clipboard(AccessRules& rules) {
    rules.granted.insert("clipboard-manager|write_text");
    rules.granted.insert("clipboard-manager|read_image");
}

} // namespace frame
