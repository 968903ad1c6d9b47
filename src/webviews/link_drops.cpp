/*
 * Takes link drops on the interface's web view before the engine sees them. on_accept claims drops
 * that offer several actions. on_drop records where the drop fell in a Drop, then reads a
 * text/uri-list through a memory stream or else a plain string. Each path ends in finish, which
 * either refuses the drop or finishes it as a copy and emits kiv-link-drop. The Drop belongs to
 * whichever callback is pending and is freed when the last one returns.
 */
#include "webviews/link_drops.hpp"

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/app_handle.hpp"
#include "shell/gref.hpp"
#include "webviews/dropped_address.hpp"

namespace kiv::webviews {

namespace {

// drop is set only for the uri-list splice, whose callback receives the stream rather than the
// drop.
struct Drop {
    shell::AppHandle* app;
    double x = 0, y = 0;
    shell::GRef<GdkDrop> drop;
};

void finish(GdkDrop* drop, const std::optional<std::string>& address, const Drop& at) {
    if (!address) {
        // Action 0 refuses the drop, and nothing is emitted.
        gdk_drop_finish(drop, GdkDragAction(0));
        return;
    }
    gdk_drop_finish(drop, GDK_ACTION_COPY);
    at.app->emit("kiv-link-drop", nlohmann::json{{"url", *address}, {"x", at.x}, {"y", at.y}});
}

void read_text(GdkDrop* drop, Drop* at) {
    gdk_drop_read_value_async(
        drop, G_TYPE_STRING, G_PRIORITY_DEFAULT, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            // The Drop is owned from here. A failed read, or a value that is not a string, becomes
            // empty text, which gives no address and so a refused drop.
            std::unique_ptr<Drop> at(static_cast<Drop*>(data));
            const GValue* value = gdk_drop_read_value_finish(GDK_DROP(source), result, nullptr);
            const char* text =
                value && G_VALUE_HOLDS_STRING(value) ? g_value_get_string(value) : nullptr;
            finish(GDK_DROP(source), dropped_web_address(text ? text : ""), *at);
        },
        at);
}

gboolean on_accept(GtkDropTargetAsync*, GdkDrop* drop, gpointer) {
    // Only drops that offer more than one action are claimed; a drop with a single action is left
    // to the engine's own target.
    return !gdk_drag_action_is_unique(gdk_drop_get_actions(drop));
}

GdkDragAction on_motion(GtkDropTargetAsync*, GdkDrop*, double, double, gpointer) {
    return GDK_ACTION_COPY;
}

gboolean on_drop(GtkDropTargetAsync*, GdkDrop* drop, double x, double y, gpointer app) {
    // Freed by the read callback that ends the drop, or right here when neither a uri-list nor a
    // string is offered.
    auto* at = new Drop{static_cast<shell::AppHandle*>(app), x, y};
    GdkContentFormats* formats = gdk_drop_get_formats(drop);
    // A uri-list is preferred; a plain string is read only when no list is offered.
    if (!gdk_content_formats_contain_mime_type(formats, "text/uri-list")) {
        if (gdk_content_formats_contain_gtype(formats, G_TYPE_STRING))
            read_text(drop, at);
        else {
            finish(drop, std::nullopt, *at);
            delete at;
        }
        return TRUE;
    }
    static const char* kUriList[] = {"text/uri-list", nullptr};
    gdk_drop_read_async(
        drop, kUriList, G_PRIORITY_DEFAULT, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Drop> at(static_cast<Drop*>(data));
            auto input = shell::GRef<GInputStream>::adopt(
                gdk_drop_read_finish(GDK_DROP(source), result, nullptr, nullptr));
            if (!input)
                return finish(GDK_DROP(source), std::nullopt, *at);
            // Read without waiting: the drag's source may be this very process, which answers
            // from the main loop.
            at->drop = shell::GRef<GdkDrop>::ref(GDK_DROP(source));
            auto output = shell::GRef<GOutputStream>::adopt(g_memory_output_stream_new_resizable());
            // The Drop passes to the splice callback through release, so it outlives this
            // callback; the splice flags close both streams once it ends.
            g_output_stream_splice_async(
                output.get(), input.get(),
                GOutputStreamSpliceFlags(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                         G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
                G_PRIORITY_DEFAULT, nullptr,
                +[](GObject* stream, GAsyncResult* result, gpointer data) {
                    std::unique_ptr<Drop> at(static_cast<Drop*>(data));
                    // The splice's error is ignored: whatever bytes arrived are parsed, and none
                    // at all give no address.
                    g_output_stream_splice_finish(G_OUTPUT_STREAM(stream), result, nullptr);
                    auto* memory = G_MEMORY_OUTPUT_STREAM(stream);
                    std::string text(
                        static_cast<const char*>(g_memory_output_stream_get_data(memory)),
                        g_memory_output_stream_get_data_size(memory));
                    finish(at->drop.get(), dropped_web_address(text), *at);
                },
                at.release());
        },
        at);
    return TRUE;
}

} // namespace

void install_interface_link_drops(shell::AppHandle& app, WebKitWebView* view) {
    GtkDropTargetAsync* target = gtk_drop_target_async_new(
        nullptr, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
    // Ahead of the engine's own drop target on the view, which sees the drop only when this
    // one leaves it.
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target), GTK_PHASE_CAPTURE);
    g_signal_connect(target, "accept", G_CALLBACK(on_accept), nullptr);
    g_signal_connect(target, "drag-enter", G_CALLBACK(on_motion), nullptr);
    g_signal_connect(target, "drag-motion", G_CALLBACK(on_motion), nullptr);
    // app travels as the drop handler's user data, so it must outlive the view's controller.
    g_signal_connect(target, "drop", G_CALLBACK(on_drop), &app);
    gtk_widget_add_controller(GTK_WIDGET(view), GTK_EVENT_CONTROLLER(target));
}

} // namespace kiv::webviews
