/*
 * Passes a title and body to the desktop through libnotify, connecting on first use, or logs an
 * error in builds without it.
 */
#include "engine/platform/notifications.hpp"

#include "engine/core/log.hpp"

#ifdef SF_HAVE_LIBNOTIFY
#include <libnotify/notify.h>
#endif

namespace eng {

bool ShowNotification(const std::string& appName, const std::string& title, const std::string& body) {
#ifdef SF_HAVE_LIBNOTIFY
  // The library is set up once, so later calls do not apply a different appName.
  if (!notify_is_initted() && !notify_init(appName.c_str())) {
    log::Error("cannot reach the notification service");
    return false;
  }
  NotifyNotification* n = notify_notification_new(title.c_str(), body.c_str(), nullptr);
  GError* err = nullptr;
  const bool ok = notify_notification_show(n, &err);
  if (err) {
    log::Error("cannot show a notification: {}", err->message);
    g_error_free(err);
  }
  // Drops our own reference to the notification, whether or not it was shown.
  g_object_unref(G_OBJECT(n));
  return ok;
#else
  (void)appName;
  (void)body;
  log::Error("this build has no notification service (libnotify): \"{}\" not shown", title);
  return false;
#endif
}

void StopNotifications() {
#ifdef SF_HAVE_LIBNOTIFY
  if (notify_is_initted()) notify_uninit();
#endif
}

}  // namespace eng
