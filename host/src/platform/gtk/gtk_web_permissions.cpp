// What the page may ask the web engine for beyond the bridge: permissions (notifications for
// the timer, nothing else) and the spell checker the manuscript's switch turns on.
#include <iostream>
#include <string>

#include "core/asset_table.hpp"
#include "core/permissions.hpp"
#include "gtk_app.hpp"

namespace nerith::host {
namespace {

web_permission kind_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return web_permission::notifications;
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return web_permission::geolocation;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    return webkit_user_media_permission_is_for_display_device(media)
               ? web_permission::screen_capture
               : web_permission::camera_or_microphone;
  }
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return web_permission::clipboard;
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return web_permission::pointer_lock;
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return web_permission::device_info;
  if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request))
    return web_permission::storage_access;
  if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request))
    return web_permission::media_key_system;
  if (WEBKIT_IS_INSTALL_MISSING_MEDIA_PLUGINS_PERMISSION_REQUEST(request))
    return web_permission::media_plugins;
  return web_permission::unknown;
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  // Unanswered, WebKit denies anyway, but only after the page has waited; an explicit answer
  // also keeps the rule in one place whatever the engine's default becomes.
  const char* uri = webkit_web_view_get_uri(view);
  const web_permission kind = kind_of(request);
  if (web_permission_granted(kind, uri != nullptr ? uri : "")) {
    webkit_permission_request_allow(request);
  } else {
    std::cerr << "[host] denied a permission request (" << G_OBJECT_TYPE_NAME(request) << ") from "
              << (uri != nullptr ? uri : "no page") << "\n";
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

void on_initialize_notification_permissions(WebKitWebContext* context, gpointer) {
  // Granted up front for our origin, so `Notification.permission` reads "granted" from the
  // first script on and the timer's notification needs no question at all. Asking still works
  // (it comes to on_permission_request above); other origins stay unasked and denied.
  const std::string origin(k_origin);
  WebKitSecurityOrigin* ours = webkit_security_origin_new_for_uri(origin.c_str());
  GList* allowed = g_list_append(nullptr, ours);
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free(allowed);
  webkit_security_origin_unref(ours);
}

}  // namespace

void install_web_permissions(WebKitWebView* view, WebKitWebContext* context) {
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(context, "initialize-notification-permissions",
                   G_CALLBACK(on_initialize_notification_permissions), nullptr);
}

result<std::vector<std::string>> gtk_desktop::set_spell_checking(
    bool enabled, const std::vector<std::string>& dictionaries) {
  if (m_web_context == nullptr) return fail(std::string("the web view is gone"));
  if (!enabled) {
    webkit_web_context_set_spell_checking_enabled(m_web_context, FALSE);
    return std::vector<std::string>{};
  }
  std::vector<const gchar*> names;
  for (const auto& d : dictionaries) names.push_back(d.c_str());
  names.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(m_web_context, names.data());
  // The engine keeps only the dictionaries it could load (enchant finds the installed hunspell
  // ones); what it reports back is what will actually be checked.
  std::vector<std::string> loaded;
  if (const gchar* const* in_use = webkit_web_context_get_spell_checking_languages(m_web_context)) {
    for (; *in_use != nullptr; ++in_use) loaded.emplace_back(*in_use);
  }
  webkit_web_context_set_spell_checking_enabled(m_web_context, loaded.empty() ? FALSE : TRUE);
  return loaded;
}

}  // namespace nerith::host
