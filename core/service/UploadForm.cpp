/*
 * Builds the address and the form fields of an upload. The text is moved into its field, so a
 * caller that still needs it must pass a copy.
 */
#include "service/UploadForm.h"

#include <utility>

std::string uploadAddress(std::string_view serviceUrl) {
    std::string address(serviceUrl);
    address += kUploadPath;
    return address;
}

std::vector<MultipartField> composeUploadForm(std::string uploadText, const Login& login) {
    std::vector<MultipartField> fields;
    fields.push_back({"file", std::move(uploadText), std::string("vemloupload.csv"),
                      std::string("text/plain; charset=us-ascii")});
    // The login and tag fields leave both optional members unset.
    fields.push_back({"username", login.userName, std::nullopt, std::nullopt});
    fields.push_back({"password", login.password, std::nullopt, std::nullopt});
    fields.push_back({"interface", "vkt202upload", std::nullopt, std::nullopt});
    return fields;
}
