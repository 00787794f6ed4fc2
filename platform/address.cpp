#include "platform/address.h"

namespace q {

bool openable_address(const std::string& address) {
  static const char* const kSchemes[] = {"http://", "https://", "market://", "itms-apps://", "itms://", "fb://"};
  bool known = false;
  for (const char* s : kSchemes) {
    std::string scheme = s;
    if (address.size() > scheme.size() && address.compare(0, scheme.size(), scheme) == 0) known = true;
  }
  // The share sheet opens its own picture in the system viewer: a PNG file, nothing else.
  static const std::string kFile = "file:///", kPng = ".png";
  if (!known && address.size() > kFile.size() + kPng.size() && address.compare(0, kFile.size(), kFile) == 0 &&
      address.compare(address.size() - kPng.size(), kPng.size(), kPng) == 0 && address.find("..") == std::string::npos)
    known = true;
  if (!known || address.size() > 2048) return false;
  for (unsigned char c : address)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace q
