// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// Finding a process's cgroup, its CPU quota and its limited cgroup's CPU time.
#include "kycgroupcpu_p.h"

#include <cstring>
#include <limits>
#include <new>

#include "kykernelfile_p.h"
#include "kyprocparse_p.h"

namespace kysys {

namespace {

// Works out which CPU quota applies to a process and how much CPU time the limited cgroup has
// used. The text of the process's cgroup file and this process's mountinfo are parsed into lines
// and mounts, which locateCgroupCpu matches to a place: where the quota and usage hierarchies are
// mounted. readCgroupCpuLimit then climbs from the process's cgroup towards the mount's root until
// a quota turns up, and records the usage file of that same cgroup. readCgroupCpuUsage needs such
// a filled limit and can be called on it again, without repeating the search.
constexpr std::uint64_t kDefaultPeriodUsec = 100000;

// A newline is no blank here, so words() leaves it attached to the last word; parseCpuMax strips
// it with trimmed().
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const char *b, const char *e)
{
    while (b < e && (isBlank(*b) || *b == '\n'))
        ++b;
    while (e > b && (isBlank(e[-1]) || e[-1] == '\n'))
        --e;
    return std::string(b, e);
}

// Splits [p, end) at blanks into its words.
std::vector<std::string> words(const char *p, const char *end)
{
    std::vector<std::string> out;
    while (p < end) {
        while (p < end && isBlank(*p))
            ++p;
        const char *w = p;
        while (p < end && !isBlank(*p))
            ++p;
        if (p > w)
            out.emplace_back(w, p);
    }
    return out;
}

// mountinfo escapes blank, tab, newline and backslash as \ooo.
std::string unescaped(const std::string &s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A first digit of at most 3 keeps the value within a byte (\377 is 255). Anything that is
        // not a full escape is copied as it stands.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0'
            && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a blank. The loop's own step passes the
            // backslash, so only the three digits are skipped here.
            out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Calls each(line, eol) for every line of [data, data + len), the last one
// with or without its newline; stops at the first call that returns false.
template <typename Fn>
bool forEachLine(const char *data, std::size_t len, Fn each)
{
    const char *p = data;
    const char *const end = data + len;
    while (p < end) {
        // The search is bounded by the length because the buffer need not end in NUL. Without a
        // newline the rest of the buffer is the last line.
        const char *eol = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
        if (!eol)
            eol = end;
        if (!each(p, eol))
            return false;
        p = eol < end ? eol + 1 : end;
    }
    return true;
}

// Looks at whole components only: "/a/../b" is caught, "/a..b" is not. Cgroup paths and mount
// points are appended to a root directory, and a ".." in one could lead out of it.
bool hasDotDot(const std::string &path)
{
    std::size_t p = 0;
    while (p <= path.size()) {
        std::size_t slash = path.find('/', p);
        if (slash == std::string::npos)
            slash = path.size();
        if (path.compare(p, slash - p, "..") == 0 && slash - p == 2)
            return true;
        p = slash + 1;
    }
    return false;
}

bool parseNumber(const std::string &text, std::uint64_t *value)
{
    return kyproc::parseUnsigned(text.data(), text.size(), value);
}

// The mount of hierarchy that names controller (v1) or is cgroup2, below
// /sys and holding path; its directory below the sysfs root.
bool findMount(const std::vector<CgroupMount> &mounts, bool v2, const char *controller, const std::string &path,
               std::string *dir, std::string *root)
{
    static const char kSys[] = "/sys/";
    for (const CgroupMount &m : mounts) {
        // A null controller is allowed only with v2, where the list is not looked at.
        if (m.v2 != v2 || (!v2 && !listNames(m.superOptions, controller)))
            continue;
        // sizeof counts the terminating NUL, so the prefix compared is the 5 characters of
        // "/sys/". Cutting them off below turns "/sys/fs/cgroup/cpu" into "fs/cgroup/cpu",
        // relative to the sysfs root.
        if (m.mountPoint.compare(0, sizeof kSys - 1, kSys) != 0 || hasDotDot(m.mountPoint))
            continue;
        std::string unused;
        // Called only for its verdict: a mount that shows another part of the hierarchy, such as
        // one rooted at "/docker" for a process in "/user.slice", is passed over and the next one
        // tried.
        if (!cgroupDirectory(std::string(), m.root, path, &unused))
            continue;
        *dir = m.mountPoint.substr(sizeof kSys - 1);
        *root = m.root;
        return true;
    }
    return false;
}

const CgroupLine *lineNaming(const std::vector<CgroupLine> &lines, const char *controller)
{
    for (const CgroupLine &l : lines) {
        // A null controller asks for the cgroup v2 line, "0::path", which is known by hierarchy 0
        // with an empty controller list.
        if (controller ? listNames(l.controllers, controller) : (l.hierarchy == 0 && l.controllers.empty()))
            return &l;
    }
    return nullptr;
}

// Running out of memory counts as an unreadable file, so callers have one kind of failure to
// handle.
bool readText(Root root, const std::string &path, std::string *text)
{
    try {
        return readKernelFile(root, path, *text);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

} // namespace

bool parseProcCgroup(const char *data, std::size_t len, std::vector<CgroupLine> &out)
{
    out.clear();
    const bool ok = forEachLine(data, len, [&out](const char *p, const char *eol) {
        if (eol == p)
            return true;
        const char *c1 = static_cast<const char *>(std::memchr(p, ':', std::size_t(eol - p)));
        // Only the first two colons separate fields; later ones belong to the path, so
        // "1:cpu:/a:b" gives the path "/a:b".
        const char *c2 =
            c1 ? static_cast<const char *>(std::memchr(c1 + 1, ':', std::size_t(eol - c1 - 1))) : nullptr;
        std::uint64_t id = 0;
        // The order matters: c2 is checked before use, the range of id before it is narrowed to
        // unsigned, and c2 + 1 against the line's end before c2[1] is read.
        if (!c2 || c1 == p || !kyproc::parseUnsigned(p, std::size_t(c1 - p), &id)
            || id > std::numeric_limits<unsigned>::max() || c2 + 1 >= eol || c2[1] != '/')
            return false;
        CgroupLine line;
        line.hierarchy = unsigned(id);
        line.controllers.assign(c1 + 1, c2);
        line.path.assign(c2 + 1, eol);
        out.push_back(std::move(line));
        return true;
    });
    // One malformed line discards the lines already collected, so a caller does not work from part
    // of a list.
    if (!ok)
        out.clear();
    return !out.empty();
}

void parseCgroupMounts(const char *data, std::size_t len, std::vector<CgroupMount> &out)
{
    out.clear();
    forEachLine(data, len, [&out](const char *p, const char *eol) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const std::vector<std::string> w = words(p, eol);
        // The optional fields vary in number, so the type is found by the "-" after them. The
        // search starts at word 6, past the six fixed fields, which also means w[3] and w[4] exist
        // once a dash is found. With one optional field the dash is word 7, the type word 8 and
        // the super options word 10.
        std::size_t dash = 6;
        while (dash < w.size() && w[dash] != "-")
            ++dash;
        if (dash + 3 < w.size() && (w[dash + 1] == "cgroup" || w[dash + 1] == "cgroup2")) {
            CgroupMount m;
            m.v2 = w[dash + 1] == "cgroup2";
            // Unescaping comes after the split into words; done before, a blank inside a path
            // would break it in two and shift the later fields.
            m.root = unescaped(w[3]);
            m.mountPoint = unescaped(w[4]);
            m.superOptions = w[dash + 3];
            out.push_back(std::move(m));
        }
        return true;
    });
}

bool listNames(const std::string &list, const char *name)
{
    const std::size_t n = std::strlen(name);
    std::size_t p = 0;
    while (p <= list.size()) {
        std::size_t comma = list.find(',', p);
        if (comma == std::string::npos)
            comma = list.size();
        // Comparing lengths first makes this a match of whole items: "cpu" is found in "rw,cpu"
        // but not in "cpuacct" or "cpuset".
        if (comma - p == n && list.compare(p, n, name) == 0)
            return true;
        p = comma + 1;
    }
    return false;
}

bool cgroupDirectory(const std::string &mountDir, const std::string &root, const std::string &path,
                     std::string *dir)
{
    if (path.empty() || path[0] != '/' || root.empty() || root[0] != '/' || hasDotDot(path))
        return false;
    // The part of path past root, with its leading slash. Root "/docker" and path "/docker/1a2b"
    // give "/1a2b"; "/docker2" is refused because a slash must follow the root.
    std::string rest;
    if (root == "/") {
        rest = path;
    } else if (path == root) {
        rest = "/";
    } else if (path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') {
        rest = path.substr(root.size());
    } else {
        return false;
    }
    // Trailing slashes go, so that callers can append "/cpu.max" and the like. The mount's root
    // itself becomes mountDir with nothing added.
    while (rest.size() > 1 && rest.back() == '/')
        rest.pop_back();
    *dir = rest == "/" ? mountDir : mountDir + rest;
    return true;
}

bool locateCgroupCpu(const std::vector<CgroupLine> &lines, const std::vector<CgroupMount> &mounts,
                     CgroupCpuPlace *place)
{
    // Filled locally and copied out on success, so *place is untouched when nothing fits.
    CgroupCpuPlace p;
    const CgroupLine *cpu = lineNaming(lines, "cpu");
    // A v1 "cpu" line without a usable mount falls through to cgroup v2. Once the mount is found,
    // though, a missing cpuacct counterpart ends the search with false.
    if (cpu && findMount(mounts, false, "cpu", cpu->path, &p.quotaMount, &p.quotaRoot)) {
        const CgroupLine *acct = lineNaming(lines, "cpuacct");
        // The time is counted in the cpuacct hierarchy, at the same path
        // as the quota (cgroup managers give both the same tree).
        if (!acct || acct->path != cpu->path
            || !findMount(mounts, false, "cpuacct", cpu->path, &p.usageMount, &p.usageRoot))
            return false;
        p.version = 1;
        p.quotaPath = cpu->path;
        *place = p;
        return true;
    }
    const CgroupLine *unified = lineNaming(lines, nullptr);
    if (unified && findMount(mounts, true, nullptr, unified->path, &p.quotaMount, &p.quotaRoot)) {
        p.version = 2;
        p.quotaPath = unified->path;
        p.usageMount = p.quotaMount;
        p.usageRoot = p.quotaRoot;
        *place = p;
        return true;
    }
    return false;
}

QuotaText parseCpuMax(const char *data, std::size_t len, CpuQuota *quota)
{
    const std::vector<std::string> w = words(data, data + len);
    std::vector<std::string> parts;
    for (const std::string &s : w)
        parts.push_back(trimmed(s.data(), s.data() + s.size()));
    if (parts.empty() || parts.size() > 2)
        return QuotaText::Malformed;
    // Stays in force when the text holds only a quota: "50000" means 50000 in 100000. The period
    // is checked before "max", so "max 0" is malformed rather than unlimited.
    std::uint64_t period = kDefaultPeriodUsec;
    if (parts.size() == 2 && (!parseNumber(parts[1], &period) || period == 0))
        return QuotaText::Malformed;
    if (parts[0] == "max")
        return QuotaText::Unlimited;
    std::uint64_t q = 0;
    if (!parseNumber(parts[0], &q) || q == 0)
        return QuotaText::Malformed;
    quota->quotaUsec = q;
    quota->periodUsec = period;
    return QuotaText::Limited;
}

QuotaText parseCfsQuota(const std::string &quotaText, const std::string &periodText, CpuQuota *quota)
{
    const std::string q = trimmed(quotaText.data(), quotaText.data() + quotaText.size());
    const std::string p = trimmed(periodText.data(), periodText.data() + periodText.size());
    std::uint64_t period = 0;
    // Checked before the quota, so even -1 counts as no limit only beside a valid period.
    if (!parseNumber(p, &period) || period == 0)
        return QuotaText::Malformed;
    if (q == "-1")
        return QuotaText::Unlimited;
    std::uint64_t value = 0;
    if (!parseNumber(q, &value) || value == 0)
        return QuotaText::Malformed;
    quota->quotaUsec = value;
    quota->periodUsec = period;
    return QuotaText::Limited;
}

bool parseCpuStatUsage(const char *data, std::size_t len, std::uint64_t *ns)
{
    const char *p = data;
    const char *v = nullptr;
    const char *eol = nullptr;
    std::uint64_t usec = 0;
    // The kernel prints "usage_usec %llu"; the blank keeps other keys that
    // start alike out.
    if (!kyproc::nextKeyLine(p, data + len, "usage_usec ", &v, &eol)
        || !kyproc::parseUnsigned(v, std::size_t(eol - v), &usec)
        || usec > std::numeric_limits<std::uint64_t>::max() / 1000)
        return false;
    *ns = usec * 1000;
    return true;
}

bool parseCpuacctUsage(const char *data, std::size_t len, std::uint64_t *ns)
{
    return kyproc::parseUnsigned(data, len, ns);
}

bool readProcCgroupText(int pid, std::string *text)
{
    if (pid < 0)
        return false;
    return readText(Root::Proc, (pid == 0 ? std::string("self") : std::to_string(pid)) + "/cgroup", text);
}

bool readCgroupCpuPlace(const std::string &cgroupText, CgroupCpuPlace *place)
{
    try {
        std::vector<CgroupLine> lines;
        std::vector<CgroupMount> mounts;
        std::string mountinfo;
        if (!parseProcCgroup(cgroupText.data(), cgroupText.size(), lines)
            || !readText(Root::Proc, "self/mountinfo", &mountinfo))
            return false;
        parseCgroupMounts(mountinfo.data(), mountinfo.size(), mounts);
        return locateCgroupCpu(lines, mounts, place);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

QuotaText readCgroupCpuLimit(const CgroupCpuPlace &place, CgroupCpuLimit *limit)
{
    try {
        std::string path = place.quotaPath;
        // True only for the process's own cgroup, the first level looked at.
        bool own = true;
        for (;;) {
            std::string dir;
            if (!cgroupDirectory(place.quotaMount, place.quotaRoot, path, &dir))
                return QuotaText::Malformed;
            CpuQuota quota;
            // Stands when none of the files below can be read.
            QuotaText found = QuotaText::Malformed;
            std::string a, b;
            if (place.version == 2) {
                // The top of a hierarchy has no cpu.max, nor has a cgroup
                // whose parent does not hand the cpu controller down.
                if (readText(Root::Sys, dir + "/cpu.max", &a))
                    found = parseCpuMax(a.data(), a.size(), &quota);
                else if (readText(Root::Sys, dir + "/cpu.stat", &a))
                    found = QuotaText::Unlimited;
            } else if (readText(Root::Sys, dir + "/cpu.cfs_quota_us", &a)
                       && readText(Root::Sys, dir + "/cpu.cfs_period_us", &b)) {
                found = parseCfsQuota(a, b, &quota);
            }
            // The process's own cgroup must give an answer, and so must every v1 level looked at;
            // otherwise the search ends here instead of reporting no limit.
            if (found == QuotaText::Malformed && (own || place.version == 1))
                return QuotaText::Malformed;
            if (found == QuotaText::Limited) {
                std::string usageDir;
                // The usage hierarchy may be mounted elsewhere with another root, so the directory
                // is worked out anew for the level that holds the quota, not for the process's own
                // cgroup.
                if (!cgroupDirectory(place.usageMount, place.usageRoot, path, &usageDir))
                    return QuotaText::Malformed;
                limit->version = place.version;
                limit->cgroupPath = path;
                limit->usageFile = usageDir + (place.version == 2 ? "/cpu.stat" : "/cpuacct.usage");
                limit->quota = quota;
                return QuotaText::Limited;
            }
            // Up one level, never above the mount's root.
            if (path == "/" || path == place.quotaRoot)
                return QuotaText::Unlimited;
            // The path starts with a slash, or cgroupDirectory would have refused it, so rfind
            // finds one. "/docker/1a2b" goes to "/docker", and that to "/", unless the mount's
            // root ends the climb earlier.
            const std::string::size_type slash = path.rfind('/');
            path = slash == 0 ? std::string("/") : path.substr(0, slash);
            own = false;
        }
    } catch (const std::bad_alloc &) {
        return QuotaText::Malformed;
    }
}

QuotaText readCgroupCpuLimit(int pid, CgroupCpuLimit *limit)
{
    std::string text;
    CgroupCpuPlace place;
    // The steps depend on each other in this order: the text gives the place, and the place is
    // where the climb starts. A failure in either is reported as Malformed, not as Unlimited.
    if (!readProcCgroupText(pid, &text) || !readCgroupCpuPlace(text, &place))
        return QuotaText::Malformed;
    return readCgroupCpuLimit(place, limit);
}

bool readCgroupCpuUsage(const CgroupCpuLimit &limit, std::uint64_t *ns)
{
    std::string text;
    if (!readText(Root::Sys, limit.usageFile, &text))
        return false;
    // The version picks the parser because the units differ: cpu.stat counts microseconds and is
    // scaled by 1000, cpuacct.usage is in nanoseconds already.
    return limit.version == 2 ? parseCpuStatUsage(text.data(), text.size(), ns)
                              : parseCpuacctUsage(text.data(), text.size(), ns);
}

} // namespace kysys
