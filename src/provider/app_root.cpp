/*
 * Keeps one process-wide list of slots, each tying a type to a factory and the object it makes.
 * Adding appends an empty slot, the first get fills it, and reset empties the list.
 */
#include "provider/app_root.h"

#include <vector>

namespace {

struct Slot {
    std::type_index type;
    QString name;
    AppRoot::Factory factory;
    std::unique_ptr<QObject> object;
};

std::vector<Slot> &registry()
{
    static std::vector<Slot> s;
    return s;
}

// The result points into the vector, so a later push_back or clear can invalidate it.
Slot *find(std::type_index type)
{
    for (Slot &s : registry())
        if (s.type == type)
            return &s;
    return nullptr;
}

} // namespace

void AppRoot::add(std::type_index type, const QString &name, Factory factory)
{
    if (find(type))
        throw std::logic_error("provider registered twice: " + name.toStdString());
    registry().push_back(Slot{type, name, std::move(factory), nullptr});
}

QObject *AppRoot::get(std::type_index type, const QString &name)
{
    Slot *s = find(type);
    if (!s)
        throw std::logic_error("no provider registered at the root for " + name.toStdString());
    if (!s->object) {
        // If the factory throws or returns null, the slot stays empty and the next read runs it
        // again.
        s->object = s->factory();
        if (!s->object)
            throw std::logic_error("provider factory gave nothing for " + name.toStdString());
    }
    return s->object.get();
}

bool AppRoot::created(std::type_index type)
{
    // Only looks, so asking never creates the object.
    const Slot *s = find(type);
    return s && s->object;
}

bool AppRoot::registered(std::type_index type)
{
    return find(type) != nullptr;
}

QStringList AppRoot::registeredNames()
{
    QStringList names;
    for (const Slot &s : registry())
        names.append(s.name);
    return names;
}

void AppRoot::reset()
{
    // Newest first, so a provider created later (and perhaps holding on to an
    // earlier one) goes first.
    auto &all = registry();
    // Walks registration order backwards; a slot never read holds null and is unaffected.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        it->object.reset();
    all.clear();
}
