/*
 * Lays eight boxes over the window's overlay, four edges and four corners, each tagged through
 * object data with the edge it resizes. A primary-button press on a box turns the point into
 * surface coordinates and hands the resize to the window manager. update_visibility follows the
 * window's maximized and fullscreened notifications.
 */
#include "shell/resize_edges.hpp"

namespace kiv::shell {

namespace {

// Thin enough to leave the interface its controls, wide enough to find.
constexpr int kEdge = 5;
// Corners are bigger than edges, so a diagonal resize has a 12 by 12 square to catch rather than
// the 5-pixel overlap of two edges.
constexpr int kCorner = 12;

struct EdgeSpec {
    GdkSurfaceEdge edge;
    GtkAlign halign;
    GtkAlign valign;
    const char* cursor;
};

// Corners last: they lie above the ends of the edges.
constexpr EdgeSpec kEdges[] = {
    {GDK_SURFACE_EDGE_NORTH, GTK_ALIGN_FILL, GTK_ALIGN_START, "n-resize"},
    {GDK_SURFACE_EDGE_SOUTH, GTK_ALIGN_FILL, GTK_ALIGN_END, "s-resize"},
    {GDK_SURFACE_EDGE_WEST, GTK_ALIGN_START, GTK_ALIGN_FILL, "w-resize"},
    {GDK_SURFACE_EDGE_EAST, GTK_ALIGN_END, GTK_ALIGN_FILL, "e-resize"},
    {GDK_SURFACE_EDGE_NORTH_WEST, GTK_ALIGN_START, GTK_ALIGN_START, "nw-resize"},
    {GDK_SURFACE_EDGE_NORTH_EAST, GTK_ALIGN_END, GTK_ALIGN_START, "ne-resize"},
    {GDK_SURFACE_EDGE_SOUTH_WEST, GTK_ALIGN_START, GTK_ALIGN_END, "sw-resize"},
    {GDK_SURFACE_EDGE_SOUTH_EAST, GTK_ALIGN_END, GTK_ALIGN_END, "se-resize"},
};

// The key under which each box keeps its GdkSurfaceEdge as a pointer-sized integer; on_pressed
// reads it back.
constexpr const char* kEdgeKey = "kiv-resize-edge";

void on_pressed(GtkGestureClick* click, int, double x, double y, gpointer) {
    GtkEventController* controller = GTK_EVENT_CONTROLLER(click);
    GtkWidget* widget = gtk_event_controller_get_widget(controller);
    GtkNative* native = gtk_widget_get_native(widget);
    GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
    if (!surface || !GDK_IS_TOPLEVEL(surface))
        return;
    double wx = 0, wy = 0, sx = 0, sy = 0;
    // The press comes in coordinates of the small box. They are translated to the native widget,
    // then the surface transform is added, so gdk_toplevel_begin_resize gets surface coordinates.
    if (!gtk_widget_translate_coordinates(widget, GTK_WIDGET(native), x, y, &wx, &wy))
        return;
    gtk_native_get_surface_transform(native, &sx, &sy);
    auto edge =
        static_cast<GdkSurfaceEdge>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kEdgeKey)));
    gdk_toplevel_begin_resize(
        GDK_TOPLEVEL(surface), edge, gtk_gesture_get_device(GTK_GESTURE(click)),
        static_cast<int>(gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(click))), wx + sx,
        wy + sy, gtk_event_controller_get_current_event_time(controller));
    // The window manager has the pointer now; the press ends here.
    gtk_event_controller_reset(controller);
}

void update_visibility(GtkWindow* window, GtkOverlay* frame) {
    // Resizing by hand applies only to a window that is neither maximized nor fullscreen.
    bool resizable = !gtk_window_is_maximized(window) && !gtk_window_is_fullscreen(window);
    for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(frame)); child;
         child = gtk_widget_get_next_sibling(child))
        if (g_object_get_data(G_OBJECT(child), kEdgeKey))
            gtk_widget_set_visible(child, resizable);
}

} // namespace

void add_resize_edges(GtkWindow* window, GtkOverlay* frame) {
    for (const auto& spec : kEdges) {
        GtkWidget* edge = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        // A spec is a corner when neither alignment fills. NORTH fills horizontally, so its size
        // request is -1 by kEdge (5). NORTH_WEST gets kCorner by kCorner (12 by 12).
        bool corner = spec.halign != GTK_ALIGN_FILL && spec.valign != GTK_ALIGN_FILL;
        gtk_widget_set_halign(edge, spec.halign);
        gtk_widget_set_valign(edge, spec.valign);
        gtk_widget_set_size_request(edge,
                                    spec.halign == GTK_ALIGN_FILL ? -1
                                    : corner                      ? kCorner
                                                                  : kEdge,
                                    spec.valign == GTK_ALIGN_FILL ? -1
                                    : corner                      ? kCorner
                                                                  : kEdge);
        gtk_widget_set_cursor_from_name(edge, spec.cursor);
        g_object_set_data(G_OBJECT(edge), kEdgeKey, GINT_TO_POINTER(spec.edge));
        GtkGesture* click = gtk_gesture_click_new();
        gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), GDK_BUTTON_PRIMARY);
        g_signal_connect(click, "pressed", G_CALLBACK(on_pressed), nullptr);
        gtk_widget_add_controller(edge, GTK_EVENT_CONTROLLER(click));
        gtk_overlay_add_overlay(frame, edge);
    }
    // The unary plus turns the captureless lambda into a plain function pointer for G_CALLBACK.
    auto changed = +[](GtkWindow* w, GParamSpec*, gpointer frame) {
        update_visibility(w, GTK_OVERLAY(frame));
    };
    // The frame is the window's child and goes first when the window is destroyed.
    g_signal_connect_object(window, "notify::maximized", G_CALLBACK(changed), frame,
                            GConnectFlags(0));
    g_signal_connect_object(window, "notify::fullscreened", G_CALLBACK(changed), frame,
                            GConnectFlags(0));
    // Run once now so a window that starts maximized or fullscreen has no edges from the outset.
    update_visibility(window, frame);
}

} // namespace kiv::shell
