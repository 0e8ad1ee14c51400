/*
 * Maps a pair of TCP ports to a descriptor in two steps: the kernel's socket tables give the
 * connection's inode, then the links in /proc/self/fd show which descriptor carries that inode. A
 * failure at either step gives -1, which dropConnection() accepts and ignores, so the two calls
 * can be chained.
 */
#include "ConnectionDrop.h"

#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

struct DirClose {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The port of an "ADDRESS:PORT" entry of /proc/net/tcp, both in hex.
int portOf(const std::string& entry) {
    // An entry ending in ":1F90" gives 8080; one without a colon or without hex digits gives -1.
    const std::size_t colon = entry.rfind(':');
    if (colon == std::string::npos)
        return -1;
    try {
        return std::stoi(entry.substr(colon + 1), nullptr, 16);
    } catch (const std::exception&) {
        return -1;
    }
}

// Rows with inode 0 belong to no open socket, as in TIME_WAIT, and are passed over. An empty
// result means no match.
std::string socketInode(int localPort, int peerPort) {
    for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // the heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            if (fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >>
                    uid >> timeout >> inode &&
                portOf(local) == localPort && portOf(remote) == peerPort && inode != "0")
                return inode;
        }
    }
    return {};
}

} // namespace

int connectionDescriptor(int localPort, int peerPort) {
    const std::string inode = socketInode(localPort, peerPort);
    if (inode.empty())
        return -1;
    const std::string wanted = "socket:[" + inode + "]";
    std::unique_ptr<DIR, DirClose> fds(opendir("/proc/self/fd"));
    if (!fds)
        return -1;
    while (dirent* entry = readdir(fds.get())) {
        char target[64];
        // readlinkat() adds no terminating zero, so the returned size bounds the text. "." and
        // ".." are not links and are skipped.
        const ssize_t size = readlinkat(dirfd(fds.get()), entry->d_name, target, sizeof target - 1);
        if (size <= 0)
            continue;
        if (std::string(target, static_cast<std::size_t>(size)) == wanted)
            return std::stoi(entry->d_name);
    }
    return -1;
}

void dropConnection(int descriptor) {
    if (descriptor >= 0)
        shutdown(descriptor, SHUT_RDWR);
}
