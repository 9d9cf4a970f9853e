#pragma once
// The shop page's widgets, under the page the screens give it.
namespace game {
class Controller;
class ShopPanel;
void BuildShop(ShopPanel& shop, Controller& c);
}  // namespace game
