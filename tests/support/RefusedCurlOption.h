#pragma once
// A libcurl too old to know an option, without building one: while a RefusedCurlOption lives,
// curl_easy_setopt answers the option CURLE_UNKNOWN_OPTION, as such a libcurl does, and sets
// nothing. Every other option goes to the real libcurl. A test program that uses it holds its own
// curl_easy_setopt, which every call of the program reaches before libcurl's.

#include <curl/curl.h>

#include <atomic>

class RefusedCurlOption {
public:
  explicit RefusedCurlOption(CURLoption AOption);
  ~RefusedCurlOption();
  RefusedCurlOption(const RefusedCurlOption &) = delete;
  RefusedCurlOption &operator=(const RefusedCurlOption &) = delete;

  // How often the option was asked for and refused.
  int refusals() const;
};
