/*
 * Maps a key press to a reload action: F5 and Ctrl+R reload, Ctrl+F5 and Ctrl+Shift+R bypass the
 * cache, anything else gives None.
 */
#include "browser_keys.hpp"
#include <gdk/gdkkeysyms.h>

namespace frame {

BrowserKeyAction browser_key_action(guint keyval, guint modifiers) {
    bool control = (modifiers & GDK_CONTROL_MASK) != 0;
    bool shift = (modifiers & GDK_SHIFT_MASK) != 0;
    if (keyval == GDK_KEY_F5)
        return control ? BrowserKeyAction::ReloadBypassingCache : BrowserKeyAction::Reload;
    // Both cases are checked because holding Shift turns the keyval into GDK_KEY_R.
    if (control && (keyval == GDK_KEY_r || keyval == GDK_KEY_R))
        return shift ? BrowserKeyAction::ReloadBypassingCache : BrowserKeyAction::Reload;
    return BrowserKeyAction::None;
}

} // namespace frame
