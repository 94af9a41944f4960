#pragma once

// The application's one screen stack, and the helpers every screen uses on it.
// Pages, dialogs and bottom sheets live on the same stack; the window shows its top.
// Entries are QObjects (the UI pushes its widgets); the stack owns them and deletes
// them (later) once they are taken off. A screen context is the screen itself or
// any object inside it (its QObject parents lead to the screen).
//
// "While the screen is displayed": an operation that has waited for something checks
// isDisplayed(context) before it navigates or raises a message, and skips those
// otherwise; its state changes still happen.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

// What a closed screen gave back; none when it closed without a result (a back request).
using RouteResult = std::optional<QVariant>;
using RouteCallback = std::function<void(const RouteResult &)>;

enum class RouteKind { page, dialog, sheet };

class ScreenStack : public QObject
{
    Q_OBJECT
public:
    explicit ScreenStack(QObject *parent = nullptr);
    ~ScreenStack() override;

    // The application's stack (the window's); null before a window exists.
    static ScreenStack *current();
    static void setCurrent(ScreenStack *stack);

    // Puts `entry` on top. `onClosed` runs when the entry is taken off, with its result,
    // as long as `caller` (when given) still exists.
    void push(QObject *entry, RouteKind kind = RouteKind::page, RouteCallback onClosed = {},
              QObject *caller = nullptr);
    // Puts `page` on top and takes every entry below it off (their callbacks run with none).
    void pushAndRemoveAll(QObject *page, RouteCallback onClosed = {}, QObject *caller = nullptr);
    // Takes the top entry off with `result`. The last page stays: nothing would be left to
    // show, so the request is refused (false).
    bool pop(RouteResult result = std::nullopt);
    // Takes one given entry off, wherever it lies.
    bool remove(QObject *entry, RouteResult result = std::nullopt);

    // True when `context` is an entry on the stack or lies inside one.
    bool contains(const QObject *context) const;
    // The entry that `context` belongs to, or null.
    QObject *entryOf(const QObject *context) const;

    QObject *top() const;
    RouteKind topKind() const;
    // The top entry of that kind, or null.
    QObject *topOf(RouteKind kind) const;
    int size() const { return int(m_entries.size()); }
    QList<QObject *> entries() const;
    RouteKind kindOf(const QObject *entry) const;

Q_SIGNALS:
    // `entry` is now on top.
    void entryPushed(QObject *entry, RouteKind kind);
    // `entry` has been taken off (it is deleted later, after this signal).
    void entryRemoved(QObject *entry, RouteKind kind);

private:
    struct Entry {
        QPointer<QObject> object;
        RouteKind kind;
        RouteCallback onClosed;
        QPointer<QObject> caller;
        bool hasCaller;
    };
    void takeOff(size_t index, const RouteResult &result);
    void forget(QObject *object);

    std::vector<Entry> m_entries;
};

// Opens `page` above the current screen; `onResult` receives what the page gives back
// when it closes (none after a back request).
void route(QObject *context, QObject *page, RouteCallback onResult = {});
// Opens `page` and removes every screen below it: it becomes the only one.
void routeAndResetAllRoutes(QObject *context, QObject *page, RouteCallback onResult = {});
// Closes the topmost screen, dialog or sheet, with a result when one is given.
void routeBack(QObject *context, RouteResult result = std::nullopt);

// The "while the screen is displayed" test.
bool isDisplayed(const QObject *context);
inline bool isDisplayed(const QPointer<QObject> &context)
{
    return !context.isNull() && isDisplayed(context.data());
}
