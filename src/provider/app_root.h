#pragma once

// The root of the screen tree keeps the state objects. Start-up registers each
// `Provider…` type once, in its fixed order; registering creates nothing. The first
// read creates the object, and the same object then serves every screen for the rest
// of the run.
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>

class AppRoot
{
public:
    using Factory = std::function<std::unique_ptr<QObject>()>;

    template<class T>
    static void registerProvider()
    {
        registerProvider<T>([] { return std::make_unique<T>(); });
    }

    template<class T>
    static void registerProvider(std::function<std::unique_ptr<T>()> factory)
    {
        add(std::type_index(typeid(T)), QString::fromLatin1(T::staticMetaObject.className()),
            [f = std::move(factory)]() -> std::unique_ptr<QObject> { return f(); });
    }

    // Creates the object at its first read. Throws std::logic_error for a type that was
    // never registered (a programming error, as with a screen outside the root).
    template<class T>
    static T &read()
    {
        return *static_cast<T *>(get(std::type_index(typeid(T)), QString::fromLatin1(T::staticMetaObject.className())));
    }

    template<class T>
    static bool isCreated()
    {
        return created(std::type_index(typeid(T)));
    }

    template<class T>
    static bool isRegistered()
    {
        return registered(std::type_index(typeid(T)));
    }

    // Class names in registration order.
    static QStringList registeredNames();

    // Tests: drops every registration and deletes the objects created so far.
    static void reset();

private:
    static void add(std::type_index type, const QString &name, Factory factory);
    static QObject *get(std::type_index type, const QString &name);
    static bool created(std::type_index type);
    static bool registered(std::type_index type);
};
