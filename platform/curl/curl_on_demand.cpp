// libcurl and what it brings (OpenSSL, GnuTLS, Kerberos, LDAP, SSH) are some 8 MB resident and
// several milliseconds of loading at exec, more than the rest of the game's start, for a client
// that most sessions use late or never. So the game links none of them: these are the libcurl
// entry points the client calls, each opening the library on the first call and passing through.
#define CURL_DISABLE_TYPECHECK  // the checking macros would hide the definitions below
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

namespace {

void* library() {
  static void* lib = [] {
    void* l = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!l) std::fprintf(stderr, "quillaro: cannot open libcurl (%s); playing offline\n", dlerror());
    return l;
  }();
  return lib;
}

template <typename F>
F entry(const char* name) {
  void* lib = library();
  return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
  static const auto real = entry<decltype(&curl_global_init)>("curl_global_init");
  return real ? real(flags) : CURLE_FAILED_INIT;
}

void curl_global_cleanup(void) {
  static const auto real = entry<decltype(&curl_global_cleanup)>("curl_global_cleanup");
  if (real) real();
}

CURLM* curl_multi_init(void) {
  static const auto real = entry<decltype(&curl_multi_init)>("curl_multi_init");
  return real ? real() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  static const auto real = entry<decltype(&curl_multi_cleanup)>("curl_multi_cleanup");
  return real ? real(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
  static const auto real = entry<decltype(&curl_multi_add_handle)>("curl_multi_add_handle");
  return real ? real(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
  static const auto real = entry<decltype(&curl_multi_remove_handle)>("curl_multi_remove_handle");
  return real ? real(multi, easy) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  static const auto real = entry<decltype(&curl_multi_perform)>("curl_multi_perform");
  return real ? real(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_wait(CURLM* multi, struct curl_waitfd extra_fds[], unsigned int extra_nfds, int timeout_ms,
                          int* ret) {
  static const auto real = entry<decltype(&curl_multi_wait)>("curl_multi_wait");
  return real ? real(multi, extra_fds, extra_nfds, timeout_ms, ret) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_timeout(CURLM* multi, long* milliseconds) {
  static const auto real = entry<decltype(&curl_multi_timeout)>("curl_multi_timeout");
  return real ? real(multi, milliseconds) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* msgs_in_queue) {
  static const auto real = entry<decltype(&curl_multi_info_read)>("curl_multi_info_read");
  return real ? real(multi, msgs_in_queue) : nullptr;
}

CURL* curl_easy_init(void) {
  static const auto real = entry<decltype(&curl_easy_init)>("curl_easy_init");
  return real ? real() : nullptr;
}

void curl_easy_cleanup(CURL* easy) {
  static const auto real = entry<decltype(&curl_easy_cleanup)>("curl_easy_cleanup");
  if (real) real(easy);
}

// An option's number tells the type of its one argument, as in libcurl itself.
CURLcode curl_easy_setopt(CURL* easy, CURLoption option, ...) {
  static const auto real = entry<decltype(&curl_easy_setopt)>("curl_easy_setopt");
  if (!real) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT) result = real(easy, option, va_arg(args, long));
  else if (option < CURLOPTTYPE_FUNCTIONPOINT) result = real(easy, option, va_arg(args, void*));
  else if (option < CURLOPTTYPE_OFF_T) result = real(easy, option, va_arg(args, void (*)()));
  else if (option < CURLOPTTYPE_BLOB) result = real(easy, option, va_arg(args, curl_off_t));
  else result = real(easy, option, va_arg(args, void*));
  va_end(args);
  return result;
}

// Every piece of information is written through the one pointer given.
CURLcode curl_easy_getinfo(CURL* easy, CURLINFO info, ...) {
  static const auto real = entry<decltype(&curl_easy_getinfo)>("curl_easy_getinfo");
  if (!real) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  CURLcode result = real(easy, info, va_arg(args, void*));
  va_end(args);
  return result;
}

}  // extern "C"
