/*
 * Keeps the open pages, dialogs and sheets in one ordered list, the last one on top, and runs an
 * entry's result callback when it leaves. The free functions at the end find the stack through the
 * current-stack pointer and pass the work on to it, so setCurrent has to come before route can
 * show anything. An entry leaves through takeOff when the program closes it, or through forget
 * when its object is deleted elsewhere; both take it out of the list, tell the listeners and then
 * run the callback.
 */
#include "service/navigation.h"

#include "platform/heap_release.h"
#include "service/print.h"

namespace {
ScreenStack *g_current = nullptr;
}

ScreenStack::ScreenStack(QObject *parent) : QObject(parent) {}

ScreenStack::~ScreenStack()
{
    if (g_current == this)
        g_current = nullptr;
    // The list is emptied before the objects are deleted: each deletion emits destroyed, which
    // calls forget, and forget must find nothing there. Closing callbacks and entryRemoved
    // therefore do not run here.
    auto entries = std::move(m_entries);
    m_entries.clear();
    for (auto &e : entries)
        delete e.object.data();
}

ScreenStack *ScreenStack::current()
{
    return g_current;
}

void ScreenStack::setCurrent(ScreenStack *stack)
{
    g_current = stack;
}

void ScreenStack::push(QObject *entry, RouteKind kind, RouteCallback onClosed, QObject *caller)
{
    if (!entry)
        return;
    connect(entry, &QObject::destroyed, this, [this](QObject *gone) { forget(gone); });
    // hasCaller records that a caller was given, because a QPointer to a deleted caller reads
    // null, just like no caller at all.
    m_entries.push_back(Entry{entry, kind, std::move(onClosed), caller, caller != nullptr});
    Q_EMIT entryPushed(entry, kind);
}

void ScreenStack::pushAndRemoveAll(QObject *page, RouteCallback onClosed, QObject *caller)
{
    if (!page)
        return;
    // Pushed first, so that the stack is not empty in between. With three old entries the indexes
    // taken off are 2, 1 and 0.
    push(page, RouteKind::page, std::move(onClosed), caller);
    // Everything below the new page goes, topmost first, as a back request would take it.
    while (m_entries.size() > 1)
        takeOff(m_entries.size() - 2, std::nullopt);
}

bool ScreenStack::pop(RouteResult result)
{
    if (m_entries.empty())
        return false;
    if (m_entries.size() == 1) {
        Print::debug(QStringLiteral("Navigation: back on the last screen ignored"));
        return false;
    }
    takeOff(m_entries.size() - 1, result);
    return true;
}

bool ScreenStack::remove(QObject *entry, RouteResult result)
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].object == entry) {
            if (m_entries.size() == 1)
                return false;
            takeOff(i, result);
            return true;
        }
    }
    return false;
}

void ScreenStack::takeOff(size_t index, const RouteResult &result)
{
    // The entry leaves the list before signals and callbacks run, so a callback that pushes or
    // pops works on a stack without it.
    Entry e = std::move(m_entries[index]);
    m_entries.erase(m_entries.begin() + qsizetype(index));
    if (e.object) {
        disconnect(e.object, &QObject::destroyed, this, nullptr);
        Q_EMIT entryRemoved(e.object, e.kind);
        // A listener of the signal may have deleted the object, so the pointer is tested again.
        if (e.object)
            e.object->deleteLater();
    }
    if (e.onClosed && (!e.hasCaller || e.caller))
        e.onClosed(result);
    // A page (a voter list, a voter, an account screen) frees what it held once deleted;
    // dialogs and sheets hold too little to be worth a trim.
    if (e.kind == RouteKind::page)
        HeapRelease::afterScreenClosed();
}

void ScreenStack::forget(QObject *object)
{
    // Deleted from outside while on the stack: it closes without a result.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // Qt clears QPointers before it emits destroyed, so the dying entry is found by its null
        // pointer rather than by its address.
        if (m_entries[i].object.isNull() || m_entries[i].object == object) {
            Entry e = std::move(m_entries[i]);
            m_entries.erase(m_entries.begin() + qsizetype(i));
            Q_EMIT entryRemoved(object, e.kind);
            if (e.onClosed && (!e.hasCaller || e.caller))
                e.onClosed(std::nullopt);
            return;
        }
    }
}

QObject *ScreenStack::entryOf(const QObject *context) const
{
    // The nearest entry wins: for a button in a dialog whose parent is a page, the dialog is
    // returned.
    for (const QObject *o = context; o; o = o->parent()) {
        for (const Entry &e : m_entries)
            if (e.object == o)
                return e.object;
    }
    return nullptr;
}

bool ScreenStack::contains(const QObject *context) const
{
    return context && entryOf(context) != nullptr;
}

QObject *ScreenStack::top() const
{
    return m_entries.empty() ? nullptr : m_entries.back().object.data();
}

RouteKind ScreenStack::topKind() const
{
    return m_entries.empty() ? RouteKind::page : m_entries.back().kind;
}

QObject *ScreenStack::topOf(RouteKind kind) const
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (it->kind == kind)
            return it->object;
    return nullptr;
}

QList<QObject *> ScreenStack::entries() const
{
    QList<QObject *> out;
    for (const Entry &e : m_entries)
        out.append(e.object);
    return out;
}

RouteKind ScreenStack::kindOf(const QObject *entry) const
{
    for (const Entry &e : m_entries)
        if (e.object == entry)
            return e.kind;
    return RouteKind::page;
}

namespace {
ScreenStack *stackFor(QObject *page)
{
    ScreenStack *s = ScreenStack::current();
    // Without a stack nothing would own the page, so it is deleted here and its result callback
    // does not run.
    if (!s && page) {
        Print::debug(QStringLiteral("Navigation: no screen stack, page dropped"));
        page->deleteLater();
    }
    return s;
}
} // namespace

void route(QObject *context, QObject *page, RouteCallback onResult)
{
    if (ScreenStack *s = stackFor(page))
        s->push(page, RouteKind::page, std::move(onResult), context);
}

void routeAndResetAllRoutes(QObject *context, QObject *page, RouteCallback onResult)
{
    if (ScreenStack *s = stackFor(page))
        s->pushAndRemoveAll(page, std::move(onResult), context);
}

void routeBack(QObject *, RouteResult result)
{
    if (ScreenStack *s = ScreenStack::current())
        s->pop(std::move(result));
}

bool isDisplayed(const QObject *context)
{
    const ScreenStack *s = ScreenStack::current();
    // Depth does not matter: a page covered by a dialog still counts as displayed.
    return s && s->contains(context);
}
