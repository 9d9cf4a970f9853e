#pragma once
// The desktop's notification service (libnotify over the session bus).
#include <string>

namespace eng {

// Shows one notification now. False (and logged) when the build has no notification service
// or the session has none running.
bool ShowNotification(const std::string& appName, const std::string& title, const std::string& body);
// Lets go of the service connection (end of the process).
void StopNotifications();

}  // namespace eng
