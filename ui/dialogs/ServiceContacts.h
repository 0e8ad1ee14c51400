#pragma once

// How the service is reached outside the program itself: its support address, the payment
// account and provider host of the mirror subscription, and the copyright line. Kept here so
// that a change of address is made in one place.
inline constexpr const char* kSupportAddress = "support@vemlo.example";
inline constexpr const char* kSupportMailSubject = "Vemlo Desktop Manager question";
inline constexpr const char* kPaymentAccount = "payments@vemlo.example";
inline constexpr const char* kPaymentHost = "www.paypal.com";
inline constexpr const char* kCopyrightNotice = "Copyright \u00A9 2009-2024 Vemlo";
