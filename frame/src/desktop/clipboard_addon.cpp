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
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes), size);
    std::string address = std::string("data:image/png;base64,") + encoded;
    g_free(encoded);
    g_free(bytes);
    return address;
}

// Answers the picture on the clipboard as a PNG data address, whatever picture format its owner offers, or null
// when it holds none. The clipboard's owner is asked without blocking: the call is answered once it replied.
void read_image(App&, CommandCall& call) {
    auto* pending = new std::shared_ptr<CommandCall>(std::make_shared<CommandCall>(std::move(call)));
    gtk_clipboard_request_image(
        gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
        +[](GtkClipboard*, GdkPixbuf* picture, gpointer data) {
            std::unique_ptr<std::shared_ptr<CommandCall>> waiting(static_cast<std::shared_ptr<CommandCall>*>(data));
            if (picture == nullptr)
                return (*waiting)->resolve(nullptr);
            std::string address = png_data_address(picture);
            if (address.empty())
                return (*waiting)->reject("the picture on the clipboard cannot be encoded as PNG");
            (*waiting)->resolve(std::move(address));
        },
        pending);
}

} // namespace

AddOn clipboard_addon() {
    AddOn add_on;
    add_on.name = "clipboard";
    add_on.operations.push_back({"clipboard-manager|write_text", [](App&, CommandCall& call) {
                                     auto text = call.args().find("text");
                                     if (text == call.args().end() || !text->is_string())
                                         return call.reject("the operation needs the text text");
                                     const auto& value = text->get_ref<const std::string&>();
                                     gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
                                                            value.c_str(), static_cast<gint>(value.size()));
                                     call.resolve(nullptr);
                                 }});
    add_on.operations.push_back({"clipboard-manager|read_image", read_image});
    return add_on;
}

void grant_clipboard(AccessRules& rules) {
    rules.granted.insert("clipboard-manager|write_text");
    rules.granted.insert("clipboard-manager|read_image");
}

} // namespace frame
