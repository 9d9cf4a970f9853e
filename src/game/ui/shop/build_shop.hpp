#pragma once
// The shop page's widgets, under the page the screens give it.
namespace game {
class ShopPanel;
void BuildShop(ShopPanel& shop);
}  // namespace game
