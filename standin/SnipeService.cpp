/*
 * Keeps one scenario in memory and answers a text protocol about its accounts' snipes, with the
 * caller passing in the current time. A query is first turned into a command name, then the login
 * is checked, then either the account's fixed answer or a computed one goes back; uploads follow
 * the same path from their own form. Single adds, watch list imports and backup files meet in
 * addSnipe, which keeps out snipes of unknown items and second snipes of the same item. The lists
 * and the purge lean on that when they look up a snipe's item without a null test. Statuses,
 * prices and group wins are worked out from the time at each request and not stored.
 */
#include "SnipeService.h"

#include "Money.h"
#include "SnipeStatus.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <numeric>
#include <set>

namespace {

// withoutSeparators replaces exactly five characters, the length of this text, so the two must
// change together.
constexpr const char* kSeparator = "|#!#|";
constexpr const char* kInvalidLogin = "ERROR: invalid login";

// The number must fill the whole text: "6" gives 6, while "", " 6", "+6", "6s" and a value too big
// for int give nothing. A minus sign is accepted, so range checks are left to the callers.
std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// Carriage returns count as blanks, so lines cut at '\n' from a file with CRLF endings come out
// clean. A text of blanks alone becomes empty.
std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// A stored text must never carry the record separator, whatever a client sends.
std::string withoutSeparators(std::string text) {
    std::size_t found;
    // Each search starts again from the front. It ends because the space put in cannot be part of
    // a separator, so a replacement never builds a new one: "a|#!#|b" becomes "a b" and the second
    // search finds nothing.
    while ((found = text.find(kSeparator)) != std::string::npos)
        text.replace(found, 5, " ");
    return text;
}

// A separator stands before each field and after the last one, so "a" and "b" give
// "|#!#|a|#!#|b|#!#|" and a newline. The fields are written as they are; a separator inside one
// would shift those after it.
void appendRecord(std::string& out, std::initializer_list<std::string> fields) {
    for (const std::string& field : fields) {
        out += kSeparator;
        out += field;
    }
    out += kSeparator;
    out += '\n';
}

} // namespace

Status SnipeService::load(const std::string& json, std::int64_t now) {
    Result<Scenario> parsed = parseScenario(json, now);
    if (!parsed)
        return parsed.error();
    // Reached only after a successful parse. Item and account pointers taken from the previous
    // scenario must not be used after this assignment.
    m_scenario = std::move(parsed).value();
    return Done{};
}

std::string SnipeService::commandOf(const FormQuery& query) {
    static const std::pair<const char*, const char*> kKeys[] = {
        {"getcurrenttime", "currenttime"},
        {"listsnipesmain", "mainlist"},
        {"listsnipesmirror", "mirrorlist"},
        {"ditemid", "delete"},
        {"itemid", "add"},
        {"getsettings", "settings"},
        {"purgecompleted", "purge"},
        {"importwatchlist", "importwatchlist"},
        {"importvemlolist", "importvemlolist"}};
    // Only the presence of a key counts, and the table order settles a query with several: one
    // holding both "ditemid" and "itemid" is a delete.
    for (const auto& [key, command] : kKeys)
        if (query.has(key))
            return command;
    return {};
}

// Hands out a copy, so the caller's item stays usable after a later load replaces the scenario.
std::optional<StandinItem> SnipeService::item(const std::string& id) const {
    const StandinItem* found = m_scenario.findItem(id);
    return found ? std::optional<StandinItem>(*found) : std::nullopt;
}

// An unknown user and a wrong password both give null, so callers answer them alike. The pointer
// leads into m_scenario and changes made through it are kept until the next load.
StandinAccount* SnipeService::login(const std::string& user, const std::string& password) {
    StandinAccount* account = m_scenario.findAccount(user);
    return account != nullptr && account->password == password ? account : nullptr;
}

ServiceAnswer SnipeService::answer(const std::string& command, const FormQuery& query,
                                   std::int64_t now) {
    // The time is answered before the login check, so it needs no account.
    if (command == "currenttime")
        return currentTime(now);
    if (command.empty())
        return {"ERROR: unknown command"};
    StandinAccount* account = login(query.valueOr("username", ""), query.valueOr("password", ""));
    if (account == nullptr)
        return {kInvalidLogin};
    // The refusals above go out in the default charset because no account is known yet; from here
    // on the account's own applies.
    ServiceAnswer out{{}, account->charset};
    if (auto fixed = account->answers.find(command); fixed != account->answers.end()) {
        out.text = fixed->second;
        return out;
    }
    // Comments are included for the exact value "1" only. A command name that matches no branch
    // leaves the text empty.
    if (command == "mainlist")
        out.text = mainList(*account, query.valueOr("includecomments", "") == "1", now);
    else if (command == "mirrorlist")
        out.text = mirrorList(*account, now);
    else if (command == "add")
        out.text = add(*account, query, now);
    else if (command == "delete")
        out.text = remove(*account, query);
    else if (command == "settings")
        out.text = settings(*account);
    else if (command == "purge")
        out.text = purge(*account, now);
    else if (command == "importwatchlist")
        out.text = importWatchlist(*account, true, now);
    else if (command == "importvemlolist")
        out.text = importWatchlist(*account, false, now);
    return out;
}

ServiceAnswer SnipeService::currentTime(std::int64_t now) const {
    // This looks in the scenario's own answers, not an account's, since no login has taken place.
    if (auto fixed = m_scenario.answers.find("currenttime"); fixed != m_scenario.answers.end())
        return {fixed->second};
    return {std::string("OK TIME") + kSeparator + std::to_string(now) + kSeparator};
}

// Two passes are needed: the first settles wins and cancellations, the second prints. If group 2
// has 1 item to win and its earliest snipe has won, the next one is cancelled and both records
// show "2/0", because the count printed is the one left after the whole first pass.
std::string SnipeService::mainList(const StandinAccount& account, bool includeComments,
                                   std::int64_t now) const {
    // Snipes are listed by end time, and the group rules are applied in that order: once a
    // group has won as many items as it wanted, its later snipes are cancelled.
    std::vector<std::size_t> order(account.snipes.size());
    std::iota(order.begin(), order.end(), 0);
    // Gives the whole item, not just its end time.
    auto endOf = [&](std::size_t i) { return m_scenario.findItem(account.snipes[i].itemId); };
    // Stability keeps snipes with equal end times in stored order, which also decides which of
    // them is first in line for a group's remaining win.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return endOf(a)->endTime < endOf(b)->endTime;
    });
    std::map<int, int> wins;
    std::set<std::size_t> cancelled;
    for (std::size_t i : order) {
        const StandinSnipe& snipe = account.snipes[i];
        auto toWin = account.groupsToWin.find(snipe.group);
        // Group 0 means no group, and a group without an entry in groupsToWin has no limit, so
        // neither can cause a cancellation.
        if (snipe.group == 0 || toWin == account.groupsToWin.end())
            continue;
        // The limit is tested before the win, so a snipe past the limit is cancelled without being
        // counted, and wins never passes a limit of zero or more.
        if (wins[snipe.group] >= toWin->second)
            cancelled.insert(i);
        else if (snipeWon(*endOf(i), snipe.maxBid, snipe.mainResult, now))
            ++wins[snipe.group];
    }

    std::string out = "OK MAIN LISTED\n";
    for (std::size_t i : order) {
        const StandinSnipe& snipe = account.snipes[i];
        const StandinItem& item = *endOf(i);
        // A cancellation takes precedence over the computed status and over a mainResult set in
        // the scenario.
        SnipeStatus status =
            cancelled.count(i) != 0
                ? SnipeStatus{"Y", "Cancelled"}
                : snipeStatusAt(item, snipe.maxBid, snipe.offsetMain, snipe.mainResult, now);
        std::string group = std::to_string(snipe.group);
        if (auto toWin = account.groupsToWin.find(snipe.group);
            snipe.group != 0 && toWin != account.groupsToWin.end())
            group += "/" + std::to_string(std::max(0, toWin->second - wins[snipe.group]));
        std::string record;
        // The mirror offset comes before the main one here, the reverse of their order in settings
        // and in backup lines.
        appendRecord(record,
                     {item.id, std::to_string(item.endTime), money::plain(item.priceAt(now)),
                      snipe.maxBid, status.flag, status.text, item.title, group,
                      std::to_string(snipe.offsetMirror), std::to_string(snipe.offsetMain)});
        if (includeComments) {
            // The eleventh field follows the tenth's separator and ends with one of its own.
            record.pop_back();
            // addSnipe has already replaced separators in the comments it stores, so such a
            // comment stays one field. An empty comment still gets its closing separator.
            record += snipe.comment;
            record += kSeparator;
            record += '\n';
        }
        out += record;
    }
    return out;
}

std::string SnipeService::mirrorList(const StandinAccount& account, std::int64_t now) const {
    std::string out = "OK MIRROR LISTED\n";
    // An account without the mirror gets the heading with no records, not an error.
    if (!account.mirror)
        return out;
    for (const StandinSnipe& snipe : account.snipes) {
        // Snipes in a group are left out of the mirror's list; the rest appear in stored order,
        // not sorted by end time.
        if (snipe.group != 0)
            continue;
        const StandinItem& item = *m_scenario.findItem(snipe.itemId);
        SnipeStatus status =
            snipeStatusAt(item, snipe.maxBid, snipe.offsetMirror, snipe.mirrorResult, now);
        // The unread fields hold no digits, so that a search for one item id cannot land
        // inside another snipe's record.
        appendRecord(out, {item.id, "-", "-", status.flag, status.text, "-", "-", "-",
                           std::to_string(snipe.offsetMirror)});
    }
    return out;
}

// A returned text means refusal, so callers read a true result as failure. All checks come before
// the first change to the account, and their order decides which refusal is given when several
// apply. The bid is taken from maxBidText; whatever snipe.maxBid held is overwritten.
std::optional<std::string> SnipeService::addSnipe(StandinAccount& account, StandinSnipe snipe,
                                                  const std::string& maxBidText, std::int64_t now) {
    const StandinItem* item = m_scenario.findItem(snipe.itemId);
    if (snipe.itemId.empty() || item == nullptr || item->removed)
        return "ERROR: Item not found on eBay";
    if (item->endedAt(now))
        return "ERROR: Auction has already ended";
    std::optional<std::int64_t> bid = money::parse(trimmed(maxBidText));
    if (!bid || *bid <= 0)
        return "ERROR: Invalid maximum bid";
    // Groups run from 0 to 10. Callers pass -1 for a number they could not read, which is refused
    // here.
    if (snipe.group < 0 || snipe.group > 10)
        return "ERROR: Invalid snipe group";
    // The mirror offset is checked only for accounts with the mirror; for others it is overwritten
    // with 6 below, so a missing one does no harm.
    if (!isOffsetChoice(snipe.offsetMain) ||
        (account.mirror && !isOffsetChoice(snipe.offsetMirror)))
        return "ERROR: Invalid bid offset";
    // One snipe per item lets remove stop at the first match.
    for (const StandinSnipe& existing : account.snipes)
        if (existing.itemId == snipe.itemId)
            return "ERROR: There is already a snipe for this item";
    // The stored text is rebuilt from the parsed amount, so the client's own spelling of the bid
    // does not reach the lists.
    snipe.maxBid = money::plain(*bid);
    snipe.comment = withoutSeparators(std::move(snipe.comment));
    if (!account.mirror)
        snipe.offsetMirror = 6;
    account.snipes.push_back(std::move(snipe));
    return std::nullopt;
}

std::string SnipeService::add(StandinAccount& account, const FormQuery& query, std::int64_t now) {
    StandinSnipe snipe;
    snipe.itemId = query.valueOr("itemid", "");
    std::optional<int> group = wholeNumber(query.valueOr("snipegroup", ""));
    std::optional<int> offsetMain = wholeNumber(query.valueOr("bidoffset", ""));
    std::optional<int> offsetMirror = wholeNumber(query.valueOr("bidoffsetmirror", ""));
    // Missing or unreadable numbers become -1 rather than a default: "snipegroup=abc" ends in
    // "ERROR: Invalid snipe group" instead of quietly joining group 0.
    snipe.group = group.value_or(-1);
    snipe.offsetMain = offsetMain.value_or(-1);
    snipe.offsetMirror = offsetMirror.value_or(-1);
    snipe.comment = query.valueOr("comment", "");
    std::optional<std::string> refusal =
        addSnipe(account, std::move(snipe), query.valueOr("maxbid", ""), now);
    return refusal ? *refusal : "OK ITEM ADDED";
}

std::string SnipeService::remove(StandinAccount& account, const FormQuery& query) {
    const std::string id = query.valueOr("ditemid", "");
    auto found = std::find_if(account.snipes.begin(), account.snipes.end(),
                              [&](const StandinSnipe& snipe) { return snipe.itemId == id; });
    if (id.empty() || found == account.snipes.end())
        return "ERROR: No snipe found for this item";
    account.snipes.erase(found);
    return "OK ITEM DELETED";
}

// The fields are parted by single spaces and the last is followed by one too. An account with all
// defaults gives "OK cgi.ebay.com 6 6 f 0 " unless another default site has been set.
std::string SnipeService::settings(const StandinAccount& account) const {
    const std::string& site = account.ebaySite.empty() ? m_defaultEbaySite : account.ebaySite;
    return "OK " + site + " " + std::to_string(account.offsetMain) + " " +
           std::to_string(account.offsetMirror) + " " + (account.comments ? "t" : "f") + " " +
           (account.mirror ? "1" : "0") + " ";
}

std::string SnipeService::purge(StandinAccount& account, std::int64_t now) {
    const std::size_t before = account.snipes.size();
    std::erase_if(account.snipes, [&](const StandinSnipe& snipe) {
        const StandinItem* item = m_scenario.findItem(snipe.itemId);
        // A removed item's snipe goes even if its auction is still running, and an auction ending
        // exactly now counts as ended.
        return item->removed || item->endedAt(now);
    });
    return "OK COMPLETEDPURGED " + std::to_string(before - account.snipes.size());
}

std::string SnipeService::importWatchlist(StandinAccount& account, bool ebayList,
                                          std::int64_t now) {
    std::vector<WatchEntry>& list = ebayList ? account.ebayWatchlist : account.vemloWatchlist;
    int imported = 0;
    for (const WatchEntry& entry : list) {
        StandinSnipe snipe;
        snipe.itemId = entry.itemId;
        // The account's own offsets are used only with the mirror; other accounts get 6 for both.
        snipe.offsetMain = account.mirror ? account.offsetMain : 6;
        snipe.offsetMirror = account.mirror ? account.offsetMirror : 6;
        // A watched item without a bid yet is taken with a token bid the user raises later.
        const std::string bid = money::parse(entry.maxBid).value_or(0) > 0 ? entry.maxBid : "0.01";
        // No refusal text means the snipe was added. Entries refused, for instance because the
        // auction is over or the item already has a snipe, are passed over without a message.
        if (!addSnipe(account, std::move(snipe), bid, now))
            ++imported;
    }
    // Refused entries are dropped along with the imported ones, so repeating the import straight
    // away reports 0.
    list.clear();
    return "OK WATCHLIST IMPORTED " + std::to_string(imported);
}

ServiceAnswer SnipeService::upload(const UploadForm& form, std::int64_t now) {
    StandinAccount* account =
        login(FormQuery::decode(form.username), FormQuery::decode(form.password));
    if (account == nullptr)
        return {"STATUS ERROR: invalid login"};
    ServiceAnswer out{{}, account->charset};
    // The fixed answer comes before the interface and file checks, so it is returned even when no
    // file was received.
    if (auto fixed = account->answers.find("upload"); fixed != account->answers.end())
        out.text = fixed->second;
    else if (form.interfaceName != "vkt202upload")
        out.text = "STATUS ERROR: unknown interface";
    else if (!form.file)
        out.text = "STATUS ERROR: no file received";
    else
        out.text = importCsv(*account, *form.file, now);
    return out;
}

// Backup lines are "itemid,maxbid[,group[,offset[,mirror offset[,comment]]]]"; the comment is
// the rest of the line, commas and all. Blank lines, lines starting with "#" and a heading
// line (one whose first field is not an item number) are skipped without counting.
std::string SnipeService::importCsv(StandinAccount& account, const std::string& csv,
                                    std::int64_t now) {
    int added = 0;
    int refused = 0;
    std::size_t start = 0;
    while (start < csv.size()) {
        std::size_t end = csv.find('\n', start);
        // A last line without a newline runs to the end of the text; start then moves past the
        // size and the loop ends.
        if (end == std::string::npos)
            end = csv.size();
        const std::string line = trimmed(std::string_view(csv).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::size_t fieldStart = 0;
        // Stopping at five fields leaves the rest of the line, commas included, as the sixth:
        // "110000000001,25.00,0,6,8,nice, old" ends with the field "nice, old". A line without
        // commas still gives one field, so fields[0] exists.
        while (fields.size() < 5) {
            std::size_t comma = line.find(',', fieldStart);
            if (comma == std::string::npos)
                break;
            fields.push_back(
                trimmed(std::string_view(line).substr(fieldStart, comma - fieldStart)));
            fieldStart = comma + 1;
        }
        fields.push_back(trimmed(std::string_view(line).substr(fieldStart)));
        for (std::string& field : fields)
            if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
                field = field.substr(1, field.size() - 2);
        if (fields[0].empty() || fields[0].find_first_not_of("0123456789") != std::string::npos) {
            // Until a line has been counted, lines without an item number pass as headings, even
            // several in a row. After that, such a line counts as refused.
            if (added + refused == 0)
                continue; // a heading
            ++refused;
            continue;
        }
        StandinSnipe snipe;
        snipe.itemId = fields[0];
        // An absent field takes its default, but one that is present and unreadable becomes -1.
        // "110000000001,25.00" goes into group 0, while "110000000001,25.00,,6" has an empty group
        // and is refused.
        snipe.group = fields.size() > 2 ? wholeNumber(fields[2]).value_or(-1) : 0;
        snipe.offsetMain = fields.size() > 3 ? wholeNumber(fields[3]).value_or(-1)
                                             : (account.mirror ? account.offsetMain : 6);
        snipe.offsetMirror = fields.size() > 4 ? wholeNumber(fields[4]).value_or(-1)
                                               : (account.mirror ? account.offsetMirror : 6);
        snipe.comment = fields.size() > 5 ? fields[5] : "";
        // A refused line does not stop the import, and lines added before it stay.
        if (addSnipe(account, std::move(snipe), fields.size() > 1 ? fields[1] : "", now))
            ++refused;
        else
            ++added;
    }
    return "STATUS OK " + std::to_string(added) + " added, " + std::to_string(refused) + " refused";
}
