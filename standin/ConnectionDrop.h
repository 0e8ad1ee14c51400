#pragma once

// Ends the connection a request came in on without a word: the socket whose local port and
// peer port are the given ones is shut down in both directions, so the client sees the
// connection close before any answer. The HTTP server still owns (and later closes) the
// descriptor. Gives false when no such connection is open.
bool dropConnection(int localPort, int peerPort);
