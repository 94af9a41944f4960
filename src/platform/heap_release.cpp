/*
 * Gives memory that the allocator holds free back to the system a while after screens close.
 * Requests restart a debounce; when it fires, a flag set under the mutex wakes a worker thread,
 * which runs the trim callback. With glibc, the first closed screen after install() creates the
 * trimmer as a child of the application object, while setTrimmer() puts one in place directly.
 */
#include "platform/heap_release.h"

#include "platform/delay.h"
#include "service/print.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>

#ifdef __GLIBC__
#include <malloc.h>
#include <unistd.h>
#endif

// The thread member is declared last, so run() starts only once the mutex, the flags and the
// callback exist.
HeapTrimmer::HeapTrimmer(std::chrono::milliseconds settle, Trim trim, QObject *parent)
    : QObject(parent)
    , m_settle(new Debounce(settle, [this] { handOver(); }, this))
    , m_trim(std::move(trim))
    , m_thread([this] { run(); })
{
}

HeapTrimmer::~HeapTrimmer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void HeapTrimmer::request()
{
    m_settle->restart();
}

bool HeapTrimmer::isSettling() const
{
    return m_settle->isPending();
}

void HeapTrimmer::handOver()
{
    {
        std::lock_guard lock(m_mutex);
        m_due = true;
    }
    m_wake.notify_one();
}

void HeapTrimmer::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_due || m_stop; });
        // Stop is tested before the flag is used, so a trim handed over but not yet begun is
        // dropped at destruction.
        if (m_stop)
            return;
        // Cleared before the trim, not after: a handOver() during the trim sets it again, and the
        // next wait returns at once for one more trim.
        m_due = false;
        lock.unlock();
        m_trim();
        lock.lock();
    }
}

namespace HeapRelease {
namespace {

QPointer<HeapTrimmer> g_trimmer;

#ifdef __GLIBC__
bool g_installed = false;

// Resident pages of this process, for the debug line (Linux).
qint64 residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field counts resident pages: 25600 pages of 4096 bytes give 25600 * 4 = 102400
    // KB.
    return fields.size() > 1 ? fields[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

void trim()
{
    if constexpr (!Print::debugBuild) {
        malloc_trim(0);
        return;
    }
    const qint64 before = residentKb();
    QElapsedTimer took;
    took.start();
    malloc_trim(0);
    const qint64 after = residentKb();
    Print::debug(QStringLiteral("Heap trimmed in %1 ms: %2 MB resident, %3 MB handed back")
                     .arg(took.elapsed())
                     .arg(after / 1024)
                     .arg((before - after) / 1024));
}
#endif

} // namespace

void limitArenas()
{
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, arenaMax);
#endif
}

void install()
{
    limitArenas();
#ifdef __GLIBC__
    g_installed = true;
#endif
}

void afterScreenClosed()
{
#ifdef __GLIBC__
    // Made at the first closed screen, when the application object is there to own it:
    // it goes with the application, after waiting for a trim that is running.
    if (!g_trimmer && g_installed && QCoreApplication::instance())
        g_trimmer = new HeapTrimmer(settle, trim, QCoreApplication::instance());
#endif
    if (g_trimmer)
        g_trimmer->request();
}

void setTrimmer(HeapTrimmer *trimmer)
{
    g_trimmer = trimmer;
}

} // namespace HeapRelease
