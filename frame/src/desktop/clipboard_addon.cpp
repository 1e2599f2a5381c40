#include <frame/desktop_facilities.hpp>
#include <gtk/gtk.h>

namespace frame {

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
    return add_on;
}

void grant_clipboard(AccessRules& rules) {
    rules.granted.insert("clipboard-manager|write_text");
}

} // namespace frame
