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

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
};
constexpr Command kCommands[] = {
    {"kv-writer", KvWriter},
    {"kv-tx-writer", KvTxWriter},
    {"cloud-restore", CloudRestore},
    {"shop-buyer", ShopBuyer},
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
