#pragma once

#include "FormQuery.h"
#include "base/Result.h"
#include "Scenario.h"

#include <cstdint>
#include <optional>
#include <string>

// An answer of the service: its text (UTF-8) and the charset it is to be sent in.
struct ServiceAnswer {
    std::string text;
    std::string charset = "UTF-8";
};

// The parts of an upload, as received (login still in its URL-encoded form).
struct UploadForm {
    std::optional<std::string> file;
    std::string username;
    std::string password;
    std::string interfaceName;
};

// The sniping service itself: accounts, snipes and items, and the answer to every command of
// its API. Not thread-safe: the server holds one lock around every call.
class SnipeService {
public:
    // Replaces the whole world; on a mistake the old world stays.
    Status load(const std::string& json, std::int64_t now);
    // Settings field 1 for accounts whose scenario names no site.
    void setDefaultEbaySite(std::string host) { m_defaultEbaySite = std::move(host); }

    // The command a query asks for ("currenttime", "mainlist", "mirrorlist", "delete", "add",
    // "settings", "purge", "importwatchlist", "importvemlolist"), or "" for none of them.
    static std::string commandOf(const FormQuery& query);

    ServiceAnswer answer(const std::string& command, const FormQuery& query, std::int64_t now);
    // Imports a backup file: each line "itemid,maxbid[,group[,offset[,mirror offset[,comment]]]]"
    // is added like an add request; the answer is "STATUS OK n added, m refused".
    ServiceAnswer upload(const UploadForm& form, std::int64_t now);

    std::optional<StandinItem> item(const std::string& id) const;
    const Scenario& scenario() const { return m_scenario; }

private:
    ServiceAnswer currentTime(std::int64_t now) const;
    std::string mainList(const StandinAccount& account, bool includeComments,
                         std::int64_t now) const;
    std::string mirrorList(const StandinAccount& account, std::int64_t now) const;
    std::string add(StandinAccount& account, const FormQuery& query, std::int64_t now);
    std::string remove(StandinAccount& account, const FormQuery& query);
    std::string settings(const StandinAccount& account) const;
    std::string purge(StandinAccount& account, std::int64_t now);
    std::string importWatchlist(StandinAccount& account, bool ebayList, std::int64_t now);
    std::string importCsv(StandinAccount& account, const std::string& csv, std::int64_t now);

    // Adds a snipe after the service's checks; gives the refusal text, or nothing on success.
    std::optional<std::string> addSnipe(StandinAccount& account, StandinSnipe snipe,
                                        const std::string& maxBidText, std::int64_t now);
    StandinAccount* login(const std::string& user, const std::string& password);

    Scenario m_scenario;
    std::string m_defaultEbaySite = "cgi.ebay.com";
};
