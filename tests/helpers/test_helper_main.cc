// Child-process helper for tests that need a separate process (kill tests and the like).
// Usage: sf_test_helper <command> [args...]; add a command to kCommands.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/random.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"
#include "game/services/cloud/cloud_record.hpp"
#include "game/ui/shop/shop_rules.hpp"

#ifdef SF_HAVE_GIO
#include <gio/gio.h>
#endif

namespace {

// "k" + n, appended: g++ 12 warns falsely (-Wrestrict) on the + form here.
std::string KeyOf(int32_t n) {
  std::string key = "k";
  key += std::to_string(n);
  return key;
}

// kv-writer <db> <first>: sets k<i> = 7*i + 3 for i = first, first+1, ..., and "last" = i,
// printing i on its own line once both writes returned. Runs until killed.
int KvWriter(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: sf_test_helper kv-writer <db> <first>\n");
    return 2;
  }
  eng::KeyValueStore store = eng::KeyValueStore::Open(argv[2]);
  if (!store.IsPersistent() || !store.RecoveredFrom().empty()) {
    std::fprintf(stderr, "kv-writer: store not usable as found\n");
    return 3;
  }
  const long first = std::strtol(argv[3], nullptr, 10);
  for (long i = first; i < first + 10'000'000; ++i) {
    const int32_t n = static_cast<int32_t>(i);
    if (!store.SetInt(KeyOf(n), 7 * n + 3) || !store.SetInt("last", n)) {
      std::fprintf(stderr, "kv-writer: write %d failed\n", n);
      return 4;
    }
    std::printf("%d\n", n);
    std::fflush(stdout);
  }
  return 0;
}

// kv-tx-writer <db> <first>: as kv-writer, but each k<i> and "last" = i commit together in
// one transaction.
int KvTxWriter(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: sf_test_helper kv-tx-writer <db> <first>\n");
    return 2;
  }
  eng::KeyValueStore store = eng::KeyValueStore::Open(argv[2]);
  if (!store.IsPersistent() || !store.RecoveredFrom().empty()) {
    std::fprintf(stderr, "kv-tx-writer: store not usable as found\n");
    return 3;
  }
  const long first = std::strtol(argv[3], nullptr, 10);
  for (long i = first; i < first + 10'000'000; ++i) {
    const int32_t n = static_cast<int32_t>(i);
    eng::KeyValueStore::Transaction tx(store);
    store.SetInt(KeyOf(n), 7 * n + 3);
    store.SetInt("last", n);
    if (!tx.Commit()) {
      std::fprintf(stderr, "kv-tx-writer: transaction %d failed\n", n);
      return 4;
    }
    std::printf("%d\n", n);
    std::fflush(stdout);
  }
  return 0;
}

// cloud-restore <db> <record.json> [hang]: restores the record into the store. With "hang",
// prints "half" once half the writes are made and waits there to be killed.
int CloudRestore(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: sf_test_helper cloud-restore <db> <record.json> [hang]\n");
    return 2;
  }
  eng::KeyValueStore store = eng::KeyValueStore::Open(argv[2]);
  std::ifstream in(argv[3]);
  std::stringstream text;
  text << in.rdbuf();
  game::SaveData record;
  if (!game::SaveData::FromJson(text.str(), record)) return 3;
  const bool hang = argc > 4 && std::strcmp(argv[4], "hang") == 0;
  auto res = game::RestoreProgress(store, record, [hang](int done, int total) {
    if (!hang || done != total / 2) return;
    std::printf("half\n");
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  });
  return res.ok ? 0 : 4;
}

// shop-buyer <db> <seed>: buys random balls and pins in turn, printing a line after each
// purchase returned; when nothing is left to sell, takes every skin back and refills the coins
// in one transaction. Starts from kShopCoins coins. Runs until killed.
constexpr int32_t kShopCoins = 1'000'000;

bool ResetShop(eng::KeyValueStore& store) {
  eng::KeyValueStore::Transaction reset(store);
  for (int i = 1; i < game::SkinCount(game::SkinKind::Ball); ++i) store.DeleteKey("Ball" + std::to_string(i));
  for (int i = 1; i < game::SkinCount(game::SkinKind::Pin); ++i) store.DeleteKey("Pin" + std::to_string(i));
  for (const char* k : {"CurrentBall", "CurrentPin", "BallTier", "PinTier"}) store.DeleteKey(k);
  store.SetInt("Coin", kShopCoins);
  return reset.Commit();
}

int ShopBuyer(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: sf_test_helper shop-buyer <db> <seed>\n");
    return 2;
  }
  eng::KeyValueStore store = eng::KeyValueStore::Open(argv[2]);
  if (!store.IsPersistent() || !store.RecoveredFrom().empty()) {
    std::fprintf(stderr, "shop-buyer: store not usable as found\n");
    return 3;
  }
  game::SetPrefs(&store);
  if (!store.HasKey("Coin") && !ResetShop(store)) return 4;
  eng::Random draw(static_cast<uint64_t>(std::strtol(argv[3], nullptr, 10)));
  for (long n = 0;; ++n) {
    const game::SkinKind kind = n % 2 ? game::SkinKind::Pin : game::SkinKind::Ball;
    const game::Purchase p = game::BuyRandomSkin(kind, game::SkinCount(kind), draw);
    if (p.result == game::Purchase::Result::NoneLeft) {
      const game::SkinKind other = n % 2 ? game::SkinKind::Ball : game::SkinKind::Pin;
      if (game::SkinsForSale(other, game::SkinCount(other)).empty() && !ResetShop(store)) return 4;
      continue;
    }
    if (p.result != game::Purchase::Result::Bought) {
      std::fprintf(stderr, "shop-buyer: purchase %ld failed\n", n);
      return 4;
    }
    std::printf("%ld\n", n);
    std::fflush(stdout);
  }
}
#ifdef SF_HAVE_GIO
// notify-server <out>: a stand-in for the desktop's notification service on the session bus.
// Writes "ready" to <out>.ready once it owns the name, then each Notify call's summary and
// body to <out> as "summary|body" lines; exits after the first call or after 30 s.
struct NotifyServer {
  std::string out;
  GMainLoop* loop = nullptr;
  bool served = false;
};

const char kNotifyXml[] =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "</interface></node>";

void OnNotifyCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
                  GDBusMethodInvocation* inv, gpointer data) {
  auto* srv = static_cast<NotifyServer*>(data);
  if (std::strcmp(method, "Notify") == 0) {
    const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint32 replaces = 0;
    g_variant_get_child(params, 0, "&s", &app);
    g_variant_get_child(params, 1, "u", &replaces);
    g_variant_get_child(params, 2, "&s", &icon);
    g_variant_get_child(params, 3, "&s", &summary);
    g_variant_get_child(params, 4, "&s", &body);
    if (FILE* f = std::fopen(srv->out.c_str(), "a")) {
      std::fprintf(f, "%s|%s\n", summary, body);
      std::fclose(f);
    }
    g_dbus_method_invocation_return_value(inv, g_variant_new("(u)", 1u));
    srv->served = true;
    g_main_loop_quit(srv->loop);
  } else if (std::strcmp(method, "GetCapabilities") == 0) {
    const gchar* caps[] = {"body", nullptr};
    g_dbus_method_invocation_return_value(inv, g_variant_new("(^as)", caps));
  } else if (std::strcmp(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(inv, g_variant_new("(ssss)", "stand-in", "slate", "1", "1.2"));
  } else {
    g_dbus_method_invocation_return_value(inv, nullptr);
  }
}

int NotifyServerMain(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sf_test_helper notify-server <out>\n");
    return 2;
  }
  NotifyServer srv{argv[2]};
  srv.loop = g_main_loop_new(nullptr, FALSE);
  GError* err = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (!bus) {
    std::fprintf(stderr, "notify-server: no session bus: %s\n", err ? err->message : "?");
    return 3;
  }
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kNotifyXml, nullptr);
  static const GDBusInterfaceVTable vtable = {OnNotifyCall, nullptr, nullptr, {}};
  g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", info->interfaces[0], &vtable, &srv, nullptr,
                                    nullptr);
  GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                            "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                                            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &err);
  if (!r) {
    std::fprintf(stderr, "notify-server: cannot own the name: %s\n", err ? err->message : "?");
    return 3;
  }
  g_variant_unref(r);
  if (FILE* f = std::fopen((srv.out + ".ready").c_str(), "w")) {
    std::fputs("ready\n", f);
    std::fclose(f);
  }
  g_timeout_add_seconds(30, [](gpointer l) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(l));
    return G_SOURCE_REMOVE;
  }, srv.loop);
  g_main_loop_run(srv.loop);
  // The last answer must leave before the connection closes.
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  g_dbus_node_info_unref(info);
  g_object_unref(bus);
  return srv.served ? 0 : 4;
}
#endif

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
};
constexpr Command kCommands[] = {
    {"kv-writer", KvWriter},
    {"kv-tx-writer", KvTxWriter},
    {"cloud-restore", CloudRestore},
    {"shop-buyer", ShopBuyer},
#ifdef SF_HAVE_GIO
    {"notify-server", NotifyServerMain},
#endif
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sf_test_helper <command> ...\n");
    return 2;
  }
  for (const Command& c : kCommands)
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc, argv);
  std::fprintf(stderr, "unknown command %s\n", argv[1]);
  return 2;
}
