/*
 * Turns real numbers, text lists and caught exceptions into readable text; the functions share no
 * state.
 */
#include "tansirel/text_form.h"

#include <QLocale>
#include <cmath>

namespace tansirel {

QString realText(double value)
{
    // Qt would print "nan" or "inf", which the whole-number test below would extend with ".0".
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 1.0 prints as "1" and gains ".0"; "1e+20" stays unchanged.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

QString listText(const QStringList &texts)
{
    return u'[' + texts.join(QStringLiteral(", ")) + u']';
}

} // namespace tansirel

namespace tansirel {

QString failureText(std::exception_ptr failure)
{
    try {
        // Rethrowing a null pointer is undefined, so null falls through to the final text.
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

} // namespace tansirel
