#pragma once

#include "net/HttpTransport.h"
#include "service/ServiceCommand.h"

#include <string>
#include <string_view>
#include <vector>

// The service's upload script, on the service's own host.
inline constexpr std::string_view kUploadPath = "/uploadforprocessing.php";
// An upload's answer means success when it holds this anywhere.
inline constexpr std::string_view kUploadSuccessMarker = "STATUS OK";
// Shown in the upload tool's status bar when the answer cannot be read.
inline constexpr std::string_view kUploadUnreadableText = "Could not connect to Vemlo (71).";

std::string uploadAddress(std::string_view serviceUrl);

// The four parts the service expects, in its order: the file (always named vemloupload.csv,
// plain text in US-ASCII), then the login exactly as stored and the interface tag.
std::vector<MultipartField> composeUploadForm(std::string uploadText, const Login& login);
