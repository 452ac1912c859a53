// TEMPORARY stand-in for the system layer's small-file reader (see header).
#include "kykernelfile_standin.h"

#include "kysystemroots.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kysys {

// Gathers the file in a local string through 4096-byte reads and hands it to out only after end of
// file, so out keeps its earlier contents on failure.
bool readKernelFile(Root root, const std::string &relativePath, std::string &out)
{
    const std::string path = std::string(root == Root::Proc ? KyProcRoot() : KySysRoot()) + '/' + relativePath;
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, before the type check
    // below can reject it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // Testing n < 0 first keeps a negative count out of the cast; a total of exactly 1048576
        // bytes still passes.
        if (n < 0 || text.size() + std::size_t(n) > (std::size_t(1) << 20)) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        text.append(buf, std::size_t(n));
    }
    ::close(fd);
    out.swap(text);
    return true;
}

} // namespace kysys
