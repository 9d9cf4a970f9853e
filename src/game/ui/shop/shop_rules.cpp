/*
 * Decides what the shop can sell, at which price, and stores a purchase. It keeps no state: each
 * call reads the stored progress again, so a result is only current until the next change.
 * BuyRandomSkin joins the rest: price from the tier, candidates from SkinsForSale, then all writes
 * in one transaction.
 */
#include "game/ui/shop/shop_rules.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/random.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/art/skins.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"

namespace game {

std::vector<int> SkinPages(int count) {
  std::vector<int> pages;
  // Takes nine off per page, and the last page gets the rest; a negative count is treated as 0.
  for (int left = std::max(0, count); left > 0; left -= kSkinsPerPage) pages.push_back(std::min(left, kSkinsPerPage));
  if (pages.empty()) pages.push_back(0);
  return pages;
}

int SkinCount(SkinKind kind) { return kind == SkinKind::Ball ? art::BallSkinCount() : art::PinSkinCount(); }

bool OwnsSkin(SkinKind kind, int skin) {
  PrefInfo1& p = PrefInfo1::Get();
  return (kind == SkinKind::Ball ? p.GetBall(skin) : p.GetPin(skin)) != 0;
}

int SelectedSkin(SkinKind kind) {
  PrefInfo1& p = PrefInfo1::Get();
  return kind == SkinKind::Ball ? p.GetCurrentBall() : p.GetCurrentPin();
}

namespace {
// A stored tier below 1 counts as 1, so the price is never under 200; tier 3 costs 600.
int Tier(SkinKind kind) { return std::max(1, kind == SkinKind::Ball ? PrefInfo::GetBallTier() : PrefInfo::GetPinTier()); }
}  // namespace

int SkinPrice(SkinKind kind) { return Tier(kind) * kCoinsPerTier; }

std::vector<int> SkinsForSale(SkinKind kind, int count) {
  // For pins the smaller limit wins: 20 pins stop at 9, 6 pins at 5.
  const int last = kind == SkinKind::Ball ? count - 1 : std::min(kLastSoldPin, count - 1);
  std::vector<int> left;
  for (int s = 1; s <= last; ++s)
    if (!OwnsSkin(kind, s)) left.push_back(s);
  return left;
}

Purchase BuyRandomSkin(SkinKind kind, int count, eng::Random& draw) {
  const int tier = Tier(kind);
  // Having exactly the price is enough: 200 coins at tier 1 leave 0.
  const int balance = PrefInfo::GetCoin() - tier * kCoinsPerTier;
  if (balance < 0) return {Purchase::Result::NotEnoughCoins, -1};
  const std::vector<int> left = SkinsForSale(kind, count);
  if (left.empty()) return {Purchase::Result::NoneLeft, -1};
  // The size is passed as the upper bound, which relies on RangeInt excluding it.
  const int skin = left[static_cast<size_t>(draw.RangeInt(0, static_cast<int>(left.size())))];

  PrefInfo1& p = PrefInfo1::Get();
  // Opened before the first setter, so that every write below belongs to it.
  eng::KeyValueStore::Transaction buy(Prefs());
  PrefInfo::SetCoin(balance);
  if (kind == SkinKind::Ball) {
    p.SetBall(skin);
    p.SetCurrentBall(skin);
    PrefInfo::SetBallTier(tier + 1);
  } else {
    p.SetPin(skin, true);
    p.SetCurrentPin(skin);
    PrefInfo::SetPinTier(tier + 1);
  }
  if (!buy.Commit()) {
    eng::log::Error("The purchase could not be stored; nothing was charged.");
    return {Purchase::Result::NotSaved, -1};
  }
  return {Purchase::Result::Bought, skin};
}

std::string PurchaseMessage(SkinKind kind, Purchase::Result result) {
  switch (result) {
    case Purchase::Result::NotEnoughCoins: return "You dont have enough coin";
    case Purchase::Result::NoneLeft:
      return kind == SkinKind::Ball ? "There is no BALL left to unlock" : "There is no PIN left to unlock";
    case Purchase::Result::NotSaved: return "The purchase could not be saved";
    case Purchase::Result::Bought: break;
  }
  // Reached for Bought, which has no message.
  return {};
}

}  // namespace game
