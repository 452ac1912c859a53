// Placeholder: the parsers are being written.
#include "kyprocparse.h"
namespace kyproc {
bool parseProcStat(const char *, std::size_t, std::vector<StatCpuLine> &out) { out.clear(); return false; }
bool parseCpuList(const char *, std::size_t, unsigned *, unsigned *) { return false; }
bool parseUnsigned(const char *, std::size_t, std::uint64_t *) { return false; }
bool parseCpuInfoMHz(const char *, std::size_t, std::uint64_t *) { return false; }
bool parseLoadAvg(const char *, std::size_t, double[3]) { return false; }
bool parsePidStatThreads(const char *, std::size_t, std::uint64_t *) { return false; }
} // namespace kyproc
