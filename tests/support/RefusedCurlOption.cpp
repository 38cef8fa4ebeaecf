// curl.h makes curl_easy_setopt a checking macro under GCC; the function itself is defined here.
#define CURL_DISABLE_TYPECHECK
#include "support/RefusedCurlOption.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdlib>

namespace {

constexpr int KNone = -1;
std::atomic<int> GRefused{KNone};
std::atomic<int> GRefusals{0};

using TSetOpt = CURLcode (*)(CURL *, CURLoption, ...);

TSetOpt RealSetOpt() {
  static const TSetOpt real = [] {
    auto *found = reinterpret_cast<TSetOpt>(dlsym(RTLD_NEXT, "curl_easy_setopt"));
    if (!found)
      std::abort(); // no libcurl behind this program: nothing could be set
    return found;
  }();
  return real;
}

} // namespace

RefusedCurlOption::RefusedCurlOption(CURLoption AOption) {
  GRefusals = 0;
  GRefused = int(AOption);
}

RefusedCurlOption::~RefusedCurlOption() { GRefused = KNone; }

int RefusedCurlOption::refusals() const { return GRefusals; }

extern "C" CURLcode curl_easy_setopt(CURL *AHandle, CURLoption AOption, ...) {
  if (int(AOption) == GRefused) {
    ++GRefusals;
    return CURLE_UNKNOWN_OPTION;
  }
  // The one argument's type follows from the option's number (curl.h's CURLOPTTYPE_ ranges).
  va_list args;
  va_start(args, AOption);
  CURLcode rc;
  if (AOption < CURLOPTTYPE_OBJECTPOINT)
    rc = RealSetOpt()(AHandle, AOption, va_arg(args, long));
  else if (AOption < CURLOPTTYPE_OFF_T)
    rc = RealSetOpt()(AHandle, AOption, va_arg(args, void *)); // an object or a function
  else if (AOption < CURLOPTTYPE_BLOB)
    rc = RealSetOpt()(AHandle, AOption, va_arg(args, curl_off_t));
  else
    rc = RealSetOpt()(AHandle, AOption, va_arg(args, void *));
  va_end(args);
  return rc;
}
