/*
 * Joins the site, a fixed path and the encoded id; the site itself goes in unencoded.
 */
#include "service/ItemPageAddress.h"

#include "text/UrlCoding.h"

std::string itemPageAddress(std::string_view ebaySite, std::string_view itemId) {
    std::string address = "http://";
    address += ebaySite;
    address += "/ws/eBayISAPI.dll?ViewItem&item=";
    address += UrlEncode(itemId);
    return address;
}
