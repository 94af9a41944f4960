#pragma once

// Base of the observable state objects (`Provider…`): screens connect to `changed`
// and rebuild what they show. A provider notifies either at once (notifyListeners)
// or after the next frame (refresh), so that a change made while a screen is being
// built does not rebuild it in the middle.
#include <QObject>

class ProviderBase : public QObject
{
    Q_OBJECT
public:
    explicit ProviderBase(QObject *parent = nullptr) : QObject(parent) {}

    void notifyListeners() { Q_EMIT changed(); }
    // Asks for one notification after the next frame; each call adds one.
    void refresh();

Q_SIGNALS:
    void changed();
};
