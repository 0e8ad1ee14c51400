#pragma once

#include "base/SharedText.h"
#include "service/ServiceCommand.h"

#include <atomic>

// The account the program is logged in to, and what the service's settings say about it. One
// per session, shared by the windows and the workers: texts are guarded, flags are atomics,
// since several threads read them while one writes.
struct Account {
    SharedText userName;                 // URL-encoded, as sent
    SharedText password;                 // URL-encoded, as sent
    SharedText ebaySite;                 // host of the item pages opened in the browser
    SharedText defaultOffsetMain{"6"};   // until the settings arrive
    SharedText defaultOffsetMirror{"6"}; // until the settings arrive
    std::atomic<bool> includeComments{false};
    std::atomic<bool> mirrorSubscriber{false};

    Login login() const { return Login{userName.get(), password.get()}; }
};
