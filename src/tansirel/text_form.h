#pragma once

// Text forms for the debugging output of the search records (`toString`).
#include <QDebug>
#include <QString>
#include <QStringList>
#include <concepts>
#include <exception>

namespace tansirel {

// A real number as the shortest text that reads back to it, with ".0" on whole numbers
// (0.905, 1.0, 0.72).
QString realText(double value);

// A list of texts as "[a, b, c]" (the texts without quotes).
QString listText(const QStringList &texts);

// An item's text form: its own toString() when it has one, else what QDebug prints.
template <typename T>
QString itemText(const T &item)
{
    if constexpr (requires { { item.toString() } -> std::convertible_to<QString>; }) {
        return item.toString();
    } else if constexpr (std::convertible_to<const T &, QString>) {
        return QString(item);
    } else if constexpr (requires(QDebug d) { d << item; }) {
        QString text;
        QDebug(&text).noquote().nospace() << item;
        return text;
    } else {
        return QStringLiteral("Instance of item");
    }
}

} // namespace tansirel

namespace tansirel {

// The text of a caught failure: what() for standard exceptions.
QString failureText(std::exception_ptr failure);

} // namespace tansirel
