#include "platform/web/web_device.h"

#include "platform/address.h"
#include "platform/web/js_bridge.h"
#include "platform/web/web_http.h"

namespace q {

void WebDevice::open_url(const std::string& address) {
  if (log) log->add("open", address);
  // The desktop's rule, and never a script or a file: the page opens web addresses only.
  if (openable_address(address) && web_fetchable(address)) qw_open_url(address.c_str());
}

}  // namespace q
