#include "platform/web/web_device.h"

#include "platform/web/js_bridge.h"
#include "platform/web/web_http.h"

namespace q {

void WebDevice::open_url(const std::string& address) {
  if (log) log->add("open", address);
  if (web_fetchable(address)) qw_open_url(address.c_str());  // no script or file addresses
}

}  // namespace q
