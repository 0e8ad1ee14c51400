#pragma once

#include "base/Result.h"
#include "net/HttpTransport.h"
#include "prices/PageFinding.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class ItemPageHistory;
class SnipeTable;

// The values a pass shares with the rest of the program; each exists once.
struct PriceRefreshState {
    // Service clock, when the last pass started. The due rules do not read it: each row is due
    // by its own item's last read, in pageReads.
    std::atomic<std::int32_t>& lastPriceRefresh;
    std::atomic<std::int32_t>& priceRefreshRow; // the row whose page is being read
    std::atomic<bool>& priceChanged;            // a "High Bid" changed during this pass
    // Every page asked for and read, by item id; touched only inside onWindow, like the table.
    // With the "Variable" interval it decides which rows are due, each by its own last read.
    ItemPageHistory& pageReads;
};

// The three item page sites, tried in this order for every row: scheme, host and port.
struct ItemPageSites {
    std::string usUrl;
    std::string motorsUrl;
    std::string deUrl;
};

// The item page addresses of one item, in the order they are tried. The item id is
// percent-encoded, so whatever a cell holds cannot change the request.
std::array<std::string, 3> itemPageAddresses(const ItemPageSites& sites, std::string_view itemId);

// What a pass needs from its surroundings. The table, its model and the status bar belong to
// the window thread: every access to them happens inside `onWindow`, each as one step. Pages
// are fetched and read, and the pauses taken, on the calling thread.
struct PricePassHooks {
    // Runs the function where the table may be touched, and returns once it has; false when it
    // did not run because the program is closing.
    std::function<bool(const std::function<void()>&)> onWindow;
    // Called only inside onWindow.
    std::function<void(int panel, const std::string& text)> setStatus;
    std::function<void(int row)> highBidWritten; // one cell changed: show it
    std::function<void()> repaint;               // the whole grid, after a price changed
    // Calling thread.
    std::function<Result<HttpResponse>(const std::string& address)> fetch;
    std::function<bool(std::chrono::milliseconds)> pause; // false: told to stop meanwhile
    std::function<bool()> stopRequested;
    std::function<std::int32_t()> serverNow;
    // Calling thread, never inside onWindow; may be empty. Given every page that answered and
    // was read as text but showed no price either reader accepts (outcome NoLabel or
    // NoPriceStart), with the item id of its row, after the row's status was shown. The page is
    // the text the readers read (UTF-8).
    std::function<void(const std::string& itemId, const std::string& page, PageReadKind outcome)>
        keepUnreadablePage;
};

enum class PricePassOutcome {
    NotRun,   // fewer than two rows, or no row due
    Done,     // the rows to read were read; "Done refreshing prices." shown
    Abandoned // told to stop, or the program is closing
};

// One pass over the table. Each row read has its item page fetched (United States, then Motors,
// then Germany, until one answers) and read; the price goes into "High Bid" only while the row
// still holds the item whose page was read. Every page asked for is noted in state.pageReads,
// with its price when it showed one.
//
// Without `variableRefresh` every row is read, in the table's order. With it, only the rows
// due by their own item's last read (see PriceDueTest.h), the soonest-ending first; the rows
// are judged again before each page, so a row that falls due meanwhile (an auction entering its
// last minutes, or one of them read five seconds ago) is read before the rows ending later. The
// pass ends when no row is due, or once it has read as many pages as the table had rows when
// it began; it does not run at all when no row is due.
PricePassOutcome runPricePass(SnipeTable& table, bool variableRefresh, const ItemPageSites& sites,
                              PriceRefreshState& state, const PricePassHooks& hooks);
