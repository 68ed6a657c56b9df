// A stand-in desktop notification service for the host's tests: owns
// org.freedesktop.Notifications on the session bus it is started on, answers the calls a client
// makes before and while notifying, and appends every Notify it receives to a file as one JSON
// line. Prints "ready" once the name is ours. Runs until SIGTERM or SIGINT.
// Usage: fake_notifications <record-file>
#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>
#include <string>

namespace {

// GDBus checks incoming calls against this description before on_call runs, so the argument types
// of Notify here and the format string that unpacks them there must change together.
constexpr const char* k_interface = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

// Lives on main's stack and reaches the callbacks as their data pointer. They run from the main
// loop on the same thread, so no field needs a lock.
struct state {
  FILE* record = nullptr;
  bool owned = false;
  // Raised before use, so the first id handed out is 1; 0 is kept free because in a Notify call it
  // means that nothing is replaced.
  guint32 last_id = 0;
  GMainLoop* loop = nullptr;
};

std::string json_text(const char* s) {
  std::string out = "\"";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p != 0; ++p) {
    if (*p == '"' || *p == '\\') {
      out += '\\';
      out += static_cast<char>(*p);
    } else if (*p < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", *p);
      out += buf;
    } else {
      out += static_cast<char>(*p);
    }
  }
  return out + "\"";
}

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
             GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
  auto* st = static_cast<state*>(data);
  const std::string name = method;
  if (name == "GetCapabilities") {
    // The null at the end is required: the "^as" format reads the array up to it.
    const char* caps[] = {"body", "actions", nullptr};
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(^as)", const_cast<char**>(caps)));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(ssss)", "stand-in", "nerith tests", "1", "1.2"));
  } else if (name == "CloseNotification") {
    // A null value sends an empty reply, which matches a method declared without out arguments.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (name == "Notify") {
    const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint32 replaces = 0;
    gint32 timeout = 0;
    GVariant* actions = nullptr;
    GVariant* hints = nullptr;
    // The strings are borrowed from `params`, but `actions` and `hints` arrive as new references
    // that are released below.
    g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body,
                  &actions, &hints, &timeout);
    // A replacement keeps the id it names and leaves the counter alone: after ids 1 and 2, a call
    // replacing 1 gets 1 again, and the next new one gets 3.
    const guint32 id = replaces != 0 ? replaces : ++st->last_id;
    std::string line = "{\"app_name\":" + json_text(app) + ",\"summary\":" + json_text(summary) +
                       ",\"body\":" + json_text(body) + ",\"actions\":[";
    gsize n = 0;
    // Only the array is allocated; its strings still belong to `actions`. Hence g_free rather than
    // g_strfreev, and `actions` is released after the loop.
    const gchar** list = g_variant_get_strv(actions, &n);
    for (gsize i = 0; i < n; ++i) line += (i ? "," : "") + json_text(list[i]);
    g_free(list);
    line += "],\"hints\":[";
    GVariantIter iter;
    g_variant_iter_init(&iter, hints);
    const char* key = nullptr;
    GVariant* value = nullptr;
    bool first = true;
    // Only the hint names are recorded. Each step hands over a new reference to the value, which
    // has to be dropped even though the value is not read.
    while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
      line += (first ? "" : ",") + json_text(key);
      first = false;
      g_variant_unref(value);
    }
    line += "],\"id\":" + std::to_string(id) + "}\n";
    g_variant_unref(actions);
    g_variant_unref(hints);
    // The line is written and flushed before the reply goes out, so a client that has its id back
    // can already find the notification in the file.
    std::fputs(line.c_str(), st->record);
    std::fflush(st->record);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.UnknownMethod", method);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <record-file>\n", argv[0]);
    return 2;
  }
  state st;
  // Append mode keeps the lines an earlier run left in the same file.
  st.record = std::fopen(argv[1], "a");
  if (st.record == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(k_interface, &error);
  if (node == nullptr) {
    std::fprintf(stderr, "interface: %s\n", error->message);
    return 1;
  }
  // The two null entries are the property handlers; the interface declares no properties.
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  // The object is registered before the name is requested, so a client that sees the name appear
  // finds something there to answer it. An id of 0 means the registration failed.
  if (g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0],
                                        &vtable, &st, nullptr, &error) == 0) {
    std::fprintf(stderr, "register: %s\n", error->message);
    return 1;
  }
  // Created before the name is requested, because losing the name quits this loop through `st`.
  st.loop = g_main_loop_new(nullptr, FALSE);
  // Without queueing, a name that already has an owner leads to the lost callback at once instead
  // of a silent wait for that owner to leave.
  g_bus_own_name_on_connection(
      bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      +[](GDBusConnection*, const char*, gpointer data) {
        static_cast<state*>(data)->owned = true;
        std::puts("ready");
        // Output to a pipe is buffered, so without the flush a process waiting for this line would
        // not see it.
        std::fflush(stdout);
      },
      +[](GDBusConnection*, const char*, gpointer data) {
        auto* st = static_cast<state*>(data);
        // Lost after owning it: the bus is going away at the end of a test.
        if (!st->owned) std::fprintf(stderr, "could not own org.freedesktop.Notifications\n");
        g_main_loop_quit(st->loop);
      },
      &st, nullptr);
  for (int sig : {SIGTERM, SIGINT}) {
    // GLib runs this callback from the main loop, not inside the signal handler, so it may call
    // GLib functions and let main finish normally.
    g_unix_signal_add(
        sig,
        +[](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        st.loop);
  }
  // Blocks until a signal arrives or the name is lost; the record is closed only after that, when
  // no more calls are dispatched.
  g_main_loop_run(st.loop);
  std::fclose(st.record);
  return 0;
}
