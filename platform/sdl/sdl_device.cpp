/*
 * Addresses that openable_address turns down are dropped without any report.
 */
#include "platform/sdl/sdl_device.h"

#include <SDL2/SDL.h>

namespace q {

void SdlDevice::open_url(const std::string& address) {
  if (openable_address(address)) SDL_OpenURL(address.c_str());
}

}  // namespace q
