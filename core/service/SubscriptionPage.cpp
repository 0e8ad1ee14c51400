/*
 * Joins fixed query text and two URL-encoded values into one address; the host goes in unencoded,
 * so the caller has to pass a plain host name.
 */
#include "service/SubscriptionPage.h"

#include "text/UrlCoding.h"

std::string subscriptionPageUrl(std::string_view paymentHost, std::string_view paymentAccount,
                                std::string_view userName) {
    std::string url = "https://";
    url += paymentHost;
    url += "/cgi-bin/webscr?cmd=_xclick-subscriptions&business=";
    url += UrlEncode(paymentAccount);
    url += "&undefined_quantity=1&item_name=Vemlo+1+year+Mirror+Service+payment+from+";
    url += UrlEncode(userName);
    url += "+id739r&a3=7.18&p3=1&t3=Y&src=1&currency_code=USD";
    return url;
}
