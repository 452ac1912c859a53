// SPDX-FileCopyrightText: 2026 The libkycpuusage developers
//
// SPDX-License-Identifier: MIT

// The task count as a container sees it: a reader in a PID namespace of its
// own, pointed at the machine's procfs bind-mounted elsewhere, while tasks
// of the machine outside that namespace come and go. Needs the right to
// make namespaces and mounts (root); skips with a message elsewhere.
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <future>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <dirent.h>
#include <poll.h>

#include "kysysquery_p.h"
#include "kysystemroots.h"

using namespace kysys;

namespace {

// One message between the test and the reader: a command, or the reader's
// answer (a count, or a reason to skip).
struct Message {
    int kind;     // one of the enum below
    int before;   // processes in procfs just before the query
    int answer;   // the query's task count (-1: it failed)
    int after;    // processes in procfs just after it
    char why[96]; // what stopped the reader from starting
    long long forksBefore; // /proc/stat's processes just before the query
    long long forksAfter;  // and just after it
};
enum { Ready, Skip, Ask, Answer, Quit };

bool sendMessage(int fd, const Message &m)
{
    return ::write(fd, &m, sizeof m) == ssize_t(sizeof m);
}

// Waits at most 20 s, so that a reader that went wrong cannot hang the test.
bool receiveMessage(int fd, Message *m)
{
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, 20000) != 1)
        return false;
    return ::read(fd, m, sizeof *m) == ssize_t(sizeof *m);
}

int processesIn(const std::string &procRoot)
{
    DIR *dir = ::opendir(procRoot.c_str());
    if (!dir)
        return -1;
    int n = 0;
    while (const dirent *e = ::readdir(dir)) {
        bool digits = e->d_name[0] != '\0';
        for (const char *c = e->d_name; *c; ++c)
            digits = digits && *c >= '0' && *c <= '9';
        n += digits;
    }
    ::closedir(dir);
    return n;
}

long long forksIn(const std::string &procRoot)
{
    std::FILE *f = std::fopen((procRoot + "/stat").c_str(), "r");
    if (!f)
        return -1;
    char line[4096];
    long long forks = -1;
    while (forks < 0 && std::fgets(line, sizeof line, f))
        std::sscanf(line, "processes %lld", &forks);
    std::fclose(f);
    return forks;
}

int askTasks()
{
    processor_set_name_t set = 0;
    processor_set_default(mach_host_self(), &set);
    processor_set_load_info info = {0, 0, 0, 0};
    mach_msg_type_number_t n = PROCESSOR_SET_LOAD_INFO_COUNT;
    if (processor_set_statistics(set, PROCESSOR_SET_LOAD_INFO, reinterpret_cast<processor_set_info_t>(&info), &n)
        != KERN_SUCCESS)
        return -1;
    return info.task_count;
}

Message skipBecause(const char *what)
{
    Message m = {Skip, 0, 0, 0, {}, 0, 0};
    std::snprintf(m.why, sizeof m.why, "%s: %s", what, std::strerror(errno));
    return m;
}

// The reader, pid 1 of its namespace: answers each Ask with the count and
// the processes around it.
[[noreturn]] void runReader(const std::string &procRoot, int in, int out)
{
    KySetSystemRoots(procRoot.c_str(), nullptr);
    Message m = {Ready, 0, 0, 0, {}, 0, 0};
    sendMessage(out, m);
    while (receiveMessage(in, &m) && m.kind == Ask) {
        Message a = {Answer, 0, 0, 0, {}, 0, 0};
        a.forksBefore = forksIn(procRoot);
        a.before = processesIn(procRoot);
        a.answer = askTasks();
        a.after = processesIn(procRoot);
        a.forksAfter = forksIn(procRoot);
        sendMessage(out, a);
    }
    ::_exit(0);
}

// In a child of the test: a new PID and mount namespace, the machine's
// procfs bound at procRoot, and the reader forked into the namespace.
[[noreturn]] void runNamespace(const std::string &procRoot, int in, int out)
{
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) {
        sendMessage(out, skipBecause("unshare"));
        ::_exit(0);
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("/proc", procRoot.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        sendMessage(out, skipBecause("bind mount of /proc"));
        ::_exit(0);
    }
    const pid_t reader = ::fork();
    if (reader == 0)
        runReader(procRoot, in, out);
    if (reader < 0) {
        sendMessage(out, skipBecause("fork"));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(reader, &status, 0);
    ::_exit(0);
}

} // namespace

class TestKyPidNamespace : public QObject
{
    Q_OBJECT

private slots:
    void processEndsWhileThreadStarts();
};

// A process of the machine ends while a thread starts in another, both
// outside the reader's namespace: the thread total stays, and the reader's
// last pid never moves. The count must still follow. Only quiet attempts
// are judged: no fork anywhere on the machine around the query and as many
// processes after it as before, so none ended either; a busy machine may
// take several.
void TestKyPidNamespace::processEndsWhileThreadStarts()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string procRoot = QFile::encodeName(dir.path()).toStdString() + "/proc";
    QVERIFY(QDir().mkpath(QString::fromStdString(procRoot)));

    int toReader[2], fromReader[2];
    QVERIFY(::pipe(toReader) == 0 && ::pipe(fromReader) == 0);
    const pid_t space = ::fork();
    QVERIFY(space >= 0);
    if (space == 0)
        runNamespace(procRoot, toReader[0], fromReader[1]);
    ::close(toReader[0]);
    ::close(fromReader[1]);

    Message m = {};
    const bool started = receiveMessage(fromReader[0], &m);
    QList<Message> answers;
    QByteArray why;
    if (!started || m.kind == Skip) {
        why = started ? QByteArray(m.why) : QByteArray("the reader did not start");
    } else {
        for (int attempt = 0; attempt < 20 && answers.size() < 3; ++attempt) {
            const pid_t helper = ::fork();
            if (helper == 0) {
                for (;;)
                    ::pause();
            }
            Message ask = {Ask, 0, 0, 0, {}, 0, 0};
            Message a = {};
            if (!sendMessage(toReader[1], ask) || !receiveMessage(fromReader[0], &a))
                break;
            // The helper ends and a thread starts, then the reader asks again.
            ::kill(helper, SIGKILL);
            ::waitpid(helper, nullptr, 0);
            std::promise<void> release;
            std::thread thread([&release] { release.get_future().wait(); });
            const bool asked = sendMessage(toReader[1], ask) && receiveMessage(fromReader[0], &a);
            release.set_value();
            thread.join();
            if (!asked)
                break;
            if (a.before == a.after && a.before > 0 && a.forksBefore == a.forksAfter && a.forksBefore > 0)
                answers.append(a);
        }
    }
    Message quit = {Quit, 0, 0, 0, {}, 0, 0};
    sendMessage(toReader[1], quit);
    ::close(toReader[1]);
    ::close(fromReader[0]);
    // With its pipes closed the reader ends, and with it the namespace.
    ::waitpid(space, nullptr, 0);

    if (!why.isEmpty())
        QSKIP(("no PID namespace here: " + why).constData());
    if (answers.isEmpty())
        QSKIP("the machine was never quiet for one reading");
    for (const Message &a : answers)
        QCOMPARE(a.answer, a.before);
}

QTEST_GUILESS_MAIN(TestKyPidNamespace)
#include "tst_kypidnamespace.moc"
