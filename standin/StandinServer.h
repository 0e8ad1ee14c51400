#pragma once

#include "FaultSetting.h"
#include "LoggedRequest.h"
#include "base/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Connections each server accepted, and TLS handshakes the API server completed (a resumed
// session counts too), since the log was last cleared.
struct ConnectionCounts {
    std::uint64_t api = 0;
    std::uint64_t apiTlsHandshakes = 0;
    std::uint64_t ebayUs = 0;
    std::uint64_t ebayMotors = 0;
    std::uint64_t ebayDe = 0;
};

// How a server's port takes connections, for faults below HTTP that no answer can play: nobody
// listening (the client's connection is refused), or, on the API server, a certificate from an
// authority no client was told to trust.
enum class ListenerState { Serving, Refusing, UntrustedCertificate };

struct StandinOptions {
    std::string scenarioJson;              // scenario text (JSON, see Scenario.h); empty: none
    std::string certFile, keyFile, caFile; // optional: given files instead of a generated CA
    // The eBay sites over HTTPS too, with the API's certificate, as eBay's own are; their
    // addresses then start with https://. The "redirect-http" fault still points at plain HTTP.
    bool secureSites = false;
};

// The local stand-in for the sniping service and for eBay's item pages: the HTTPS API
// (GET /vkt1.php, POST /uploadforprocessing.php, and the admin requests below) and
// three plain-HTTP eBay sites, each on its own loopback port. Every site serves the classic
// item page "/ws/eBayISAPI.dll?ViewItem&item=ID" besides its own path ("/itm/ws/..." on the
// United States and German sites, "/ebaymotors/ws/..." on the Motors site).
//
// Admin requests on the API server, for other processes (they are not logged):
//   GET  /__standin/fault?command=C&kind=K&status=N&delayMs=N&times=N   (see FaultSetting.h)
//   GET  /__standin/listener?server=S&state=serving|refusing|untrusted   an item page site's
//        port (see setListenerState; the API server's own only in-process)
//   GET  /__standin/clear-faults
//   GET  /__standin/log           the request log, one formatLogLine() per line
//   GET  /__standin/clear-log     the log and the connection counts
//   GET  /__standin/connections   "OK api=N api-tls-handshakes=N ebay-us=N ebay-motors=N ebay-de=N"
//   GET  /__standin/skew?seconds=N
//   GET  /__standin/hold-clock?at=N   the service clock stands at N (seconds since 1970); 0 lets
//                                 it run again (see holdClock)
//   GET  /__standin/now           the service clock
//   POST /__standin/scenario      a scenario (JSON body) replacing the world
// They answer "OK ..." or, with status 400 or 404, "ERROR ...".
class StandinServer {
public:
    explicit StandinServer(StandinOptions options = {});
    ~StandinServer(); // stops and joins
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;

    // Loads the scenario, prepares the certificates and binds 127.0.0.1 on free ports.
    Status start();
    // Idempotent; wakes requests held by a delay fault so it never hangs.
    void stop();

    std::string serviceUrl() const; // "https://127.0.0.1:PORT" (API and upload)
    std::string ebayUsUrl() const;  // "http://127.0.0.1:PORT" (https:// with secureSites)
    std::string ebayMotorsUrl() const;
    std::string ebayDeUrl() const;
    std::string caFile() const; // PEM of the CA that signed the API certificate

    std::vector<LoggedRequest> requestLog() const;
    void clearLog(); // and the connection and traffic counts
    ConnectionCounts connectionCounts() const;
    // What one server ("api", "ebay-us", "ebay-motors", "ebay-de") sent since the log was
    // cleared.
    SiteTraffic traffic(const std::string& server) const;
    // Called for every logged request, on the server thread that received it.
    void setRequestObserver(std::function<void(const LoggedRequest&)> observer);

    // command: "currenttime", "mainlist", "mirrorlist", "delete", "add", "settings", "purge",
    // "importwatchlist", "importvemlolist", "upload", "itempage" (or "itempage-us",
    // "itempage-motors", "itempage-de" for one site; any of these followed by ":" and an item id
    // for that item alone)
    void setFault(const std::string& command, FaultSetting fault);
    // server: "api", "ebay-us", "ebay-motors", "ebay-de". The port stays the same throughout;
    // connections open when the state changes are closed. Only the servers that speak HTTPS
    // (the API, and the sites with secureSites) have a certificate to swap.
    Status setListenerState(const std::string& server, ListenerState state);
    void clearFaults();
    void setClockSkew(int seconds); // the service clock = system clock + skew
    // The service clock stands still at `at` (seconds since 1970) from now on; 0 lets it run.
    // Set before start() to count the scenario's relative times from it.
    void holdClock(std::int64_t at);
    std::int64_t serviceNow() const;
    Status loadScenario(const std::string& json); // replaces the whole state

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
