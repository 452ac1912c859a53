// TEMPORARY stand-in for the system layer's small-file reader, until the
// layer's own readKernelFile is merged; then this file and its source go.
#ifndef KYKERNELFILE_STANDIN_H
#define KYKERNELFILE_STANDIN_H

#include <string>

namespace kysys {

enum class Root { Proc, Sys };

// Reads the whole of a small regular file below the procfs or sysfs root
// (relativePath without a leading slash) into out. False when it is
// missing, unreadable, not a regular file or unreasonably large.
bool readKernelFile(Root root, const std::string &relativePath, std::string &out);

} // namespace kysys

#endif // KYKERNELFILE_STANDIN_H
