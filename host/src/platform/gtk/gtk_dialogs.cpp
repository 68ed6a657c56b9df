// Native message boxes and the save dialog. Every dialog is asynchronous: the bridge call (or the
// page's alert) stays pending until the user answers, while the event loop keeps running.
#include <memory>

#include "gtk_app.hpp"

namespace nerith::host {
namespace {

/// Connects `handler` with heap-held `data` that GLib frees when the connection goes away.
template <class F>
void connect_owned(gpointer instance, const char* signal, GCallback handler, F data) {
  // The copy lives on the heap because the signal fires long after this function returns. GLib's
  // destroy notify deletes it as an F, so the handler may cast its data pointer back to F for as
  // long as it stays connected.
  auto owned = std::make_unique<F>(std::move(data));
  g_signal_connect_data(
      instance, signal, handler, owned.release(),
      [](gpointer p, GClosure*) { std::unique_ptr<F> drop(static_cast<F*>(p)); },
      G_CONNECT_DEFAULT);
}

/// A callback that runs at most once, whatever the dialog emits.
struct answer_once {
  std::function<void(int)> answer;
  bool done = false;
  void operator()(int response) {
    if (done) return;
    // Set before the call, so a second response emitted while answer is still running is dropped
    // too.
    done = true;
    answer(response);
  }
};

// Info, like a value outside the enum, falls through to the final return.
GtkMessageType message_type(message_kind kind) {
  switch (kind) {
    case message_kind::warning:
      return GTK_MESSAGE_WARNING;
    case message_kind::error:
      return GTK_MESSAGE_ERROR;
    case message_kind::info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

// Returns at once; done runs later from the response handler. A null cancel_label leaves that
// button out, which makes the box a plain notice.
void show_box(GtkWindow* parent, const message_request& request, GtkMessageType type,
              const char* ok_label, const char* cancel_label, std::function<void(bool)> done) {
  // The message goes in as an argument to "%s", so a text such as "50%s done" is shown as written
  // and not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      GTK_BUTTONS_NONE, "%s", request.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog),
                       request.title.empty()
                           ? (parent != nullptr ? gtk_window_get_title(parent) : "")
                           : request.title.c_str());
  if (cancel_label != nullptr) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), cancel_label, GTK_RESPONSE_REJECT);
  }
  gtk_dialog_add_button(GTK_DIALOG(dialog), ok_label, GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  // The answer goes out before the widget is destroyed, since destroying it drops the connection
  // that owns the answer_once.
  connect_owned(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                  (*static_cast<answer_once*>(data))(response);
                  gtk_widget_destroy(GTK_WIDGET(d));
                }),
                answer_once{[done = std::move(done)](int response) {
                  // Closing the box with Escape or the window's close button gives another
                  // response code, which counts as a refusal.
                  done(response == GTK_RESPONSE_ACCEPT);
                }});
  gtk_widget_show(dialog);
}

// In the fallbacks the underscore marks the next letter as the keyboard mnemonic.
std::string label_or(const std::string& label, const char* fallback) {
  return label.empty() ? fallback : label;
}

}  // namespace

void gtk_desktop::show_message(const message_request& request, std::function<void()> done) {
  const auto ok = label_or(request.ok_label, "_OK");
  show_box(m_window, request, message_type(request.kind), ok.c_str(), nullptr,
           [done = std::move(done)](bool) { done(); });
}

void gtk_desktop::show_question(const message_request& request, bool yes_no,
                                std::function<void(bool)> done) {
  const auto ok = label_or(request.ok_label, yes_no ? "_Yes" : "_OK");
  const auto cancel = label_or(request.cancel_label, yes_no ? "_No" : "_Cancel");
  // Only info turns into the question icon; a warning or an error keeps its own.
  const auto type =
      request.kind == message_kind::info ? GTK_MESSAGE_QUESTION : message_type(request.kind);
  show_box(m_window, request, type, ok.c_str(), cancel.c_str(), std::move(done));
}

void gtk_desktop::show_save_dialog(const save_request& request,
                                   std::function<void(std::optional<std::string>)> done) {
  // Unlike a GTK window, a native chooser isn't held by the toolkit: this reference keeps it alive
  // until the response handler drops it.
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(request.title.empty() ? "Save" : request.title.c_str(), m_window,
                                  GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
  if (!request.default_path.empty()) {
    g_chars_ptr base(g_path_get_basename(request.default_path.c_str()));
    // "/home/u/a.zip" opens in "/home/u" with "a.zip" filled in. A relative "sub/a.zip" only fills
    // in "a.zip", and the folder is left to the chooser.
    if (g_path_is_absolute(request.default_path.c_str())) {
      g_chars_ptr dir(g_path_get_dirname(request.default_path.c_str()));
      gtk_file_chooser_set_current_folder(fc, dir.get());
    }
    gtk_file_chooser_set_current_name(fc, base.get());
  }
  for (const auto& f : request.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();  // floating: the chooser takes it
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) {
      // "png" becomes "*.png", while "*" stays as it is, because "*.*" would hide names without a
      // dot.
      const std::string pattern = ext == "*" ? "*" : "*." + ext;
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(fc, filter);
  }
  struct pending_save {
    std::function<void(std::optional<std::string>)> done;
    bool answered = false;
  };
  connect_owned(chooser, "response",
                G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                  auto& pending = *static_cast<pending_save*>(data);
                  if (pending.answered) return;
                  pending.answered = true;
                  // Stays empty on cancel, and also when the chosen place has no local path.
                  std::optional<std::string> chosen;
                  if (response == GTK_RESPONSE_ACCEPT) {
                    g_chars_ptr path(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d)));
                    if (path) chosen = path.get();
                  }
                  pending.done(std::move(chosen));
                  // Drops the reference the dialog was created with; GLib frees `pending` then.
                  g_object_unref(d);
                }),
                pending_save{std::move(done)});
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

gboolean handle_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, GtkWindow* parent) {
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    return FALSE;  // prompt and before-unload keep WebKit's own handling
  }
  message_request request;
  request.message = webkit_script_dialog_get_message(dialog);
  // The script dialog must outlive this handler, as the user answers later; the callback below
  // gives the reference back.
  webkit_script_dialog_ref(dialog);
  const bool is_confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  show_box(parent, request, is_confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, "_OK",
           is_confirm ? "_Cancel" : nullptr, [dialog, is_confirm](bool ok) {
             // The result has to be set before the close, which lets the waiting script go on. An
             // alert has no result to set.
             if (is_confirm) webkit_script_dialog_confirm_set_confirmed(dialog, ok);
             webkit_script_dialog_close(dialog);
             webkit_script_dialog_unref(dialog);
           });
  // Tells WebKit the dialog is taken care of, though the answer is still pending, so it doesn't
  // show its own.
  return TRUE;
}

}  // namespace nerith::host
