/*
 * Shows a modal print dialog over the view's window. On OK it starts a print operation for the
 * view with the dialog's printer, settings and page setup. The response handler holds a reference
 * to the view, which is released when the handler goes with the destroyed dialog. The operation
 * releases itself when it emits finished.
 */
#include "webviews/page_print.hpp"

#include <gtk/gtkunixprint.h>

#include "shell/gref.hpp"

namespace kiv::webviews {

namespace {

void print_with(WebKitWebView* view, GtkPrintUnixDialog* dialog) {
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
    // With no printer chosen nothing prints, and on_response still destroys the dialog.
    if (!printer)
        return;
    auto settings =
        shell::GRef<GtkPrintSettings>::adopt(gtk_print_unix_dialog_get_settings(dialog));
    // The chosen printer's name goes into the settings, so the operation, which is printed without
    // a dialog of its own, uses that printer.
    gtk_print_settings_set_printer(settings.get(), gtk_printer_get_name(printer));
    // Owned by the job from here: let go of when it has printed, or failed to.
    WebKitPrintOperation* print = webkit_print_operation_new(view);
    webkit_print_operation_set_print_settings(print, settings.get());
    if (GtkPageSetup* setup = gtk_print_unix_dialog_get_page_setup(dialog))
        webkit_print_operation_set_page_setup(print, setup);
    g_signal_connect(print, "finished", G_CALLBACK(g_object_unref), nullptr);
    webkit_print_operation_print(print);
}

void on_response(GtkDialog* dialog, int response, gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    if (response == GTK_RESPONSE_OK)
        print_with(view, GTK_PRINT_UNIX_DIALOG(dialog));
    // Any response, OK or not, closes the dialog; this also drops the handler and its reference to
    // the view.
    gtk_window_destroy(GTK_WINDOW(dialog));
}

} // namespace

void show_print_dialog(WebKitWebView* view) {
    auto* window = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(view)));
    // A view that is not inside a window gets no dialog.
    if (!GTK_IS_WINDOW(window))
        return;
    GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, window);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    auto* unix_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
    gtk_print_unix_dialog_set_embed_page_setup(unix_dialog, TRUE);
    gtk_print_unix_dialog_set_manual_capabilities(
        unix_dialog,
        GtkPrintCapabilities(GTK_PRINT_CAPABILITY_GENERATE_PDF | GTK_PRINT_CAPABILITY_GENERATE_PS |
                             GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
                             GTK_PRINT_CAPABILITY_REVERSE | GTK_PRINT_CAPABILITY_SCALE));
    // The view is held until the dialog has answered.
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(on_response), g_object_ref(view),
        +[](gpointer data, GClosure*) { g_object_unref(data); }, GConnectFlags(0));
    gtk_window_present(GTK_WINDOW(dialog));
}

} // namespace kiv::webviews
