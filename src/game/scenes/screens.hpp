#pragma once

namespace eng {
class GameObject;
}

namespace game {

class Controller;

// Every screen and panel of the main scene, on their canvases, handed to the controller.
void BuildScreens(Controller& controller, eng::GameObject* root);

}  // namespace game
