/*
 * Initialises libcurl once per process; every later call returns the first outcome.
 */
#include "curl_global.hpp"

#include <curl/curl.h>

namespace frame {

bool initialise_curl() {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialised;
}

} // namespace frame
