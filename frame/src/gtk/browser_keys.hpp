#pragma once
// The reload keys the frame gives every web view: F5 and Ctrl+R reload, Ctrl+Shift+R reloads past the cache.
// Zoom keys do nothing.
#include <gdk/gdk.h>

namespace frame {

enum class BrowserKeyAction { None, Reload, ReloadBypassingCache };

BrowserKeyAction browser_key_action(guint keyval, guint modifiers);

} // namespace frame
