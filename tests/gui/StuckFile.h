#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

// A FIFO that stands for a file whose reading does not come back: whoever opens it for reading
// waits in the opening until the test comes along as its writer, as an upload does when the
// chosen file is a pipe that nobody writes to. A reader still waiting when it goes is released
// with an empty file, so that no thread stays stuck in it.
class StuckFile {
public:
    explicit StuckFile(std::string path) : m_path(std::move(path)) {
        if (::mkfifo(m_path.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo " + m_path + ": " + std::strerror(errno));
    }
    ~StuckFile() { release(); }
    StuckFile(const StuckFile&) = delete;
    StuckFile& operator=(const StuckFile&) = delete;

    const std::string& path() const { return m_path; }

    // True once a reader waits in its opening (or reads); the writing end is then open. Never
    // blocks: without a reader there is nothing to open the writing end for.
    bool readerWaiting() {
        if (m_writer < 0)
            m_writer = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return m_writer >= 0;
    }

    // Gives a waiting reader `bytes` (less than a pipe holds) and then the end of the file.
    // Returns false when no reader was there to take them.
    bool feed(const std::string& bytes) {
        if (!readerWaiting())
            return false;
        const bool whole =
            ::write(m_writer, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::close(m_writer);
        m_writer = -1;
        return whole;
    }

    // Lets a reader still waiting go on, with an empty file.
    void release() { feed(std::string()); }

private:
    std::string m_path;
    int m_writer = -1;
};
