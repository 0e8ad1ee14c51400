#pragma once

// Finds the descriptor of this process's TCP connection whose local port and peer port are the
// given ones, or -1. The connection is found through the kernel's socket table and the
// descriptor links, without touching any descriptor: other threads may be opening and closing
// theirs meanwhile. Only a connection that cannot close during the call (one whose request is
// being handled on the calling thread) may be looked for, so that the number found stays its.
int connectionDescriptor(int localPort, int peerPort);

// Ends a connection without a word: shut down both ways, so the client sees it close before
// any answer. The HTTP server still owns (and later closes) the descriptor.
void dropConnection(int descriptor);
