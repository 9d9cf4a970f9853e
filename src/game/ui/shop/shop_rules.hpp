#pragma once
// What the skin shop sells and how a purchase is stored, apart from the panel that shows it
// (tests and the kill helper drive these directly).
#include <string>
#include <vector>

namespace eng {
class Random;
}

namespace game {

enum class SkinKind { Ball, Pin };

inline constexpr int kSkinsPerPage = 9;
inline constexpr int kCoinsPerTier = 200;
inline constexpr int kFreeCoinReward = 100;
// Pins from 10 on come only from the level-complete panel's free offer and gifts.
inline constexpr int kLastSoldPin = 9;

// The number of buttons on each page for `count` skins: 20 gives {9, 9, 2}; 0 gives one
// empty page, so a tab always has a page to show.
std::vector<int> SkinPages(int count);
// The page that holds skin `skin`.
inline int PageOfSkin(int skin) { return skin < 0 ? 0 : skin / kSkinsPerPage; }

// The catalogue: the number of skins the art draws.
int SkinCount(SkinKind kind);
bool OwnsSkin(SkinKind kind, int skin);
int SelectedSkin(SkinKind kind);
// The next random unlock's price: the kind's stored tier (at least 1) times 200 coins.
int SkinPrice(SkinKind kind);
// Skins a random unlock can still give, in skin order: balls 1 to count - 1, pins 1 to 9
// (and not past the catalogue); skin 0 is owned from the start.
std::vector<int> SkinsForSale(SkinKind kind, int count);

struct Purchase {
  enum class Result { Bought, NotEnoughCoins, NoneLeft, NotSaved };
  Result result = Result::NotSaved;
  int skin = -1;  // the skin given when Bought
};

// The buy button: refuses without enough coins (checked first) or when nothing is left, and
// changes nothing then. Otherwise draws one of the skins for sale uniformly, and stores the
// new balance, the skin, its selection and the next tier in one transaction: a kill at any
// moment leaves either all of them or none. NotSaved when that transaction failed (the store
// is then as before).
Purchase BuyRandomSkin(SkinKind kind, int count, eng::Random& draw);
// The message a refused purchase shows, or empty.
std::string PurchaseMessage(SkinKind kind, Purchase::Result result);

}  // namespace game
