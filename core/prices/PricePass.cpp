#include "prices/PricePass.h"

#include "prices/ItemPageHistory.h"
#include "prices/ItemPageRead.h"
#include "prices/PriceDueTest.h"
#include "table/SnipeTable.h"
#include "text/UrlCoding.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr const char* kItemPath = "/itm/ws/eBayISAPI.dll?ViewItem&item=";
constexpr const char* kMotorsPath = "/ebaymotors/ws/eBayISAPI.dll?ViewItem&item=";

bool rowHolds(const SnipeTable& table, int row, const std::string& itemId) {
    return row < table.rowCount() && table.cell(ColItemId, row) == itemId;
}

std::optional<std::string> priceOf(const PageFinding& finding) {
    if (finding.kind == PageReadKind::Price || finding.kind == PageReadKind::PagePrice)
        return finding.price;
    return std::nullopt;
}

class Pass {
public:
    Pass(SnipeTable& table, const ItemPageSites& sites, PriceRefreshState& state,
         const PricePassHooks& hooks)
        : m_table(table), m_sites(sites), m_state(state), m_hooks(hooks) {}

    // A fixed interval: every row, in the table's order, each time.
    PricePassOutcome readEveryRow() {
        int rowCount = 0;
        if (!m_hooks.onWindow([&] { rowCount = m_table.rowCount(); }))
            return PricePassOutcome::Abandoned;
        if (rowCount < 2)
            return PricePassOutcome::NotRun;
        m_state.lastPriceRefresh.store(m_hooks.serverNow());
        m_state.priceRefreshRow.store(1);
        for (;;) {
            const int row = m_state.priceRefreshRow.load();
            bool pastEnd = false;
            std::string itemId;
            const bool ran = m_hooks.onWindow([&] {
                pastEnd = row >= m_table.rowCount();
                if (pastEnd)
                    return;
                itemId = m_table.cell(ColItemId, row);
                if (!itemId.empty())
                    showRefreshing(itemId);
            });
            if (!ran)
                return PricePassOutcome::Abandoned;
            if (pastEnd)
                break;
            if (!itemId.empty() && !refreshRow(row, itemId))
                return PricePassOutcome::Abandoned;
            m_state.priceRefreshRow.store(row + 1);
        }
        return finish();
    }

    // "Variable": only the rows due by their own item's last read, the soonest-ending first.
    // The rows are judged again before every page, so an auction that enters its last minutes
    // while many far-off rows are due is read next, and read again every few seconds until it
    // ends, instead of after all of them.
    PricePassOutcome readDueRows() {
        std::int32_t now = m_hooks.serverNow();
        int rowCount = 0;
        bool anyDue = false;
        const bool ran = m_hooks.onWindow([&] {
            rowCount = m_table.rowCount();
            // A row without an item is never read, but its empty "High Bid" makes a pass due:
            // the blank row of an empty list gives a pass that ends at once with its message.
            judgeRows(false);
            anyDue = std::any_of(
                m_candidates.begin(), m_candidates.end(),
                [&](const PriceDueCandidate& row) { return isPriceRowDue(row.due, now); });
        });
        if (!ran)
            return PricePassOutcome::Abandoned;
        if (rowCount < 2 || !anyDue)
            return PricePassOutcome::NotRun;
        m_state.lastPriceRefresh.store(m_hooks.serverNow());
        // No more pages than a pass over the whole table would read: a table whose rows fall
        // due faster than pages arrive would otherwise keep the pass going for ever, and the
        // pass asked for after a refresh of the list waits for this one to end.
        for (int pagesLeft = rowCount - 1; pagesLeft > 0; --pagesLeft) {
            now = m_hooks.serverNow();
            std::optional<int> row;
            std::string itemId;
            const bool stepRan = m_hooks.onWindow([&] {
                judgeRows(true);
                row = soonestDueRow(m_candidates, now);
                if (!row)
                    return;
                itemId = m_table.cell(ColItemId, *row);
                showRefreshing(itemId);
            });
            if (!stepRan)
                return PricePassOutcome::Abandoned;
            if (!row)
                break;
            m_state.priceRefreshRow.store(*row);
            if (!refreshRow(*row, itemId))
                return PricePassOutcome::Abandoned;
        }
        return finish();
    }

private:
    // Called inside onWindow: every row's due judgement as the table stands now, into
    // m_candidates (kept, so a pass over thousands of rows does not allocate at every page).
    void judgeRows(bool readableOnly) {
        m_candidates.clear();
        const int rowCount = m_table.rowCount();
        for (int row = 1; row < rowCount; ++row) {
            const std::string& itemId = m_table.cell(ColItemId, row);
            if (readableOnly && itemId.empty())
                continue;
            PriceDueRow due;
            due.highBidEmpty = m_table.cell(ColHighBid, row).empty();
            due.endTime = m_table.EndTimes[static_cast<std::size_t>(row)].load();
            if (!itemId.empty()) {
                due.lastAsked = m_state.pageReads.lastAsked(itemId);
                // Whether a page answered matters only to an empty "High Bid".
                due.pageRead =
                    due.highBidEmpty && due.lastAsked && m_state.pageReads.wasRead(itemId);
            }
            m_candidates.push_back({row, due});
        }
    }

    // Called inside onWindow.
    void showRefreshing(const std::string& itemId) {
        m_hooks.setStatus(0, "Refreshing price for item " + itemId + "...");
    }

    PricePassOutcome finish() {
        const bool ran = m_hooks.onWindow([&] {
            if (m_state.priceChanged.load())
                m_hooks.repaint();
            m_hooks.setStatus(0, "Done refreshing prices.");
        });
        return ran ? PricePassOutcome::Done : PricePassOutcome::Abandoned;
    }

    // False when the pass must end (told to stop, or the program is closing).
    bool refreshRow(int row, const std::string& itemId) {
        std::optional<HttpResponse> page;
        for (const std::string& address : itemPageAddresses(m_sites, itemId)) {
            if (m_hooks.stopRequested())
                return false;
            Result<HttpResponse> answer = m_hooks.fetch(address);
            if (answer) {
                page = std::move(answer).value();
                break;
            }
        }
        if (m_hooks.stopRequested())
            return false;
        if (!page) {
            const std::int32_t askedAt = m_hooks.serverNow();
            const bool ran = m_hooks.onWindow([&] {
                m_state.pageReads.recordUnanswered(itemId, askedAt);
                // "N/A" says the price is not known now; it is no change of price.
                if (rowHolds(m_table, row, itemId)) {
                    m_table.setCell(ColHighBid, row, "N/A");
                    m_hooks.highBidWritten(row);
                }
                m_hooks.setStatus(0, "Error 281 for " + itemId + "...");
            });
            return ran && m_hooks.pause(1000ms);
        }
        // The page is decoded and read here, off the window thread; only the cells are
        // compared and written there.
        const std::optional<std::string> text = decodeItemPage(std::move(*page));
        const PageFinding finding = findItemPagePrice(text);
        const std::int32_t readAt = m_hooks.serverNow();
        int pauseMs = 0;
        const bool ran = m_hooks.onWindow([&] {
            m_state.pageReads.recordRead(itemId, readAt, priceOf(finding));
            // The table may have been rebuilt since the page was asked for (an add, a delete,
            // a refresh): a price goes only to the row that still holds its item. For any other
            // row the finding is only reported, as for a row that shows no time left.
            const bool holds = rowHolds(m_table, row, itemId);
            const PriceRowCells cells{
                row, itemId,
                holds ? std::string_view(m_table.cell(ColTimeToEnd, row)) : std::string_view(),
                holds ? std::string_view(m_table.cell(ColHighBid, row)) : std::string_view()};
            const PageReadOutcome outcome = applyPageFinding(finding, cells);
            if (outcome.statusPanel)
                m_hooks.setStatus(*outcome.statusPanel, outcome.statusText);
            pauseMs = outcome.pauseMilliseconds;
            if (!outcome.priceChanged)
                return;
            m_table.setCell(ColHighBid, row, outcome.highBid);
            m_state.priceChanged.store(true);
            m_hooks.highBidWritten(row);
        });
        if (!ran)
            return false;
        if (text && neitherReaderFoundPrice(finding.kind) && m_hooks.keepUnreadablePage)
            m_hooks.keepUnreadablePage(itemId, *text, finding.kind);
        return pauseMs <= 0 || m_hooks.pause(std::chrono::milliseconds(pauseMs));
    }

    SnipeTable& m_table;
    const ItemPageSites& m_sites;
    PriceRefreshState& m_state;
    const PricePassHooks& m_hooks;
    std::vector<PriceDueCandidate> m_candidates;
};

} // namespace

std::array<std::string, 3> itemPageAddresses(const ItemPageSites& sites, std::string_view itemId) {
    const std::string item = UrlEncode(itemId);
    return {sites.usUrl + kItemPath + item, sites.motorsUrl + kMotorsPath + item,
            sites.deUrl + kItemPath + item};
}

PricePassOutcome runPricePass(SnipeTable& table, bool variableRefresh, const ItemPageSites& sites,
                              PriceRefreshState& state, const PricePassHooks& hooks) {
    state.priceChanged.store(false);
    Pass pass(table, sites, state, hooks);
    return variableRefresh ? pass.readDueRows() : pass.readEveryRow();
}
