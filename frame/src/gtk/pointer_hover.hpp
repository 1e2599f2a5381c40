#pragma once
// The page's idea of what lies under the pointer, brought up to date after the window changed under a still pointer.
#include <gtk/gtk.h>

namespace frame {

// The web view learns where the pointer is only from pointer motion. When the window is maximized, restored or
// resized while the pointer stands still, the page keeps the element that lay under the pointer before as
// hovered, with its hover style and its tooltip (a window button's "最大化" stays on screen). This tells the view
// where the pointer is now, as a motion to the same place would; it does nothing while the pointer is outside the
// view or a mouse button is held (a resize or a drag is going on).
void send_pointer_position(GtkWidget* view);

} // namespace frame
