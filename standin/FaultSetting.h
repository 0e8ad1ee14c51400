#pragma once

#include <string>

// A fault the stand-in plays for the requests of one command.
//  "error-page"       an HTML error page with `status`; the command is not carried out
//  "status"           a bare `status` with an empty body; not carried out
//  "delay"            hold the request `delayMs`, then answer normally
//  "drop"             close the connection without answering; not carried out
//  "truncate"         carried out, but only half of the answer is sent under a Content-Length
//                     of the whole, then the connection is closed
//  "unknown-charset"  carried out; the answer declares a charset nobody knows
//  "no-marker"        carried out; the answer lacks the word the client looks for first ("OK",
//                     "STATUS OK"), and an item page is one without title or price
//  "huge"             carried out; the answer is followed by filler up to 20 MB
//  "lying-gzip"       carried out; the plain answer is declared "Content-Encoding: gzip"
//  "redirect-http"    a redirect to the same path and query on a plain-HTTP site of the
//                     stand-in (whose log shows what a client that follows gives away); not
//                     carried out
// Faults below HTTP (a refused connection, an untrusted certificate) are states of a server's
// port: see StandinServer::setListenerState().
struct FaultSetting {
    std::string kind;
    int status = 500;
    int delayMs = 0;
    int times = -1; // how many requests it applies to; -1 = until cleared
};
