#pragma once

#include <curl/curl.h>

// This test program's own curl_easy_setopt stands in front of libcurl's and refuses one option
// as a libcurl without it would: the transport must then refuse the request, not send it.
void refuseCurlOption(CURLoption option);
void refuseNoCurlOption();
// How often the option was refused since the last refuseCurlOption: shows the transport did ask.
int curlOptionRefusals();
