#pragma once
// Buzzes the device for a moment, unless the player switched vibration off ("Vibration" 0).
namespace game {
void Vibrate(int milliseconds = 40);
}
