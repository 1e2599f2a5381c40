/*
 * Brings a web view's hover state up to date by building a motion event at the pointer's current
 * place in the view's window and handing it straight to the view. Three checks can each end the
 * call with nothing sent: the view is not shown, the pointer is over another window, or a mouse
 * button is held.
 */
#include "pointer_hover.hpp"

namespace frame {

void send_pointer_position(GtkWidget* view) {
    GdkWindow* view_window = gtk_widget_get_window(view);
    // An unrealized or unmapped view has no window to hover over.
    if (!view_window || !gtk_widget_get_mapped(view))
        return;
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(view));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer)
        return;
    gint x = 0;
    gint y = 0;
    // Only where the view itself is under the pointer: not another window lying over it.
    if (gdk_device_get_window_at_position(pointer, &x, &y) != view_window)
        return;
    GdkModifierType state = GdkModifierType(0);
    gdouble window_x = 0;
    gdouble window_y = 0;
    // Gives the position relative to the view's own window together with the button and modifier
    // state that the next check reads.
    gdk_window_get_device_position_double(view_window, pointer, &window_x, &window_y, &state);
    constexpr auto buttons = GdkModifierType(GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK |
                                             GDK_BUTTON4_MASK | GDK_BUTTON5_MASK);
    // Any of buttons 1 to 5 held means a drag or resize is going on, so nothing is sent.
    if (state & buttons)
        return;
    gint root_x = 0;
    gint root_y = 0;
    // Screen coordinates, for the event's root position.
    gdk_device_get_position(pointer, nullptr, &root_x, &root_y);

    GdkEvent* motion = gdk_event_new(GDK_MOTION_NOTIFY);
    motion->motion.window = GDK_WINDOW(g_object_ref(view_window));
    // Marks the event as sent by the program rather than the windowing system.
    motion->motion.send_event = TRUE;
    motion->motion.time = GDK_CURRENT_TIME;
    motion->motion.x = window_x;
    motion->motion.y = window_y;
    motion->motion.x_root = root_x;
    motion->motion.y_root = root_y;
    motion->motion.state = state;
    gdk_event_set_device(motion, pointer);
    gdk_event_set_screen(motion, gtk_widget_get_screen(view));
    // Delivers the event to the view at once, without going through the event queue.
    gtk_widget_event(view, motion);
    gdk_event_free(motion); // drops the window's reference too
}

} // namespace frame
