#pragma once

// The date of birth sheet: a wheel date picker in a bottom sheet that only its "Done"
// button closes. The result arrives through `onPicked`: the date chosen on the wheel,
// or none when the sheet was closed another way.
#include "widget/date_wheel.h"

#include <QDate>
#include <QObject>
#include <QWidget>
#include <functional>
#include <optional>

class ActionButton;
class SheetFrame;

class DateSheet : public QWidget
{
    Q_OBJECT
public:
    DateSheet(const QDate &minimumDate, const QDate &initialDate, const QDate &maximumDate, QWidget *parent = nullptr);

    DateWheel *wheel() const { return m_wheel; }
    ActionButton *doneButton() const { return m_done; }
    QDate chosenDate() const { return m_chosen; }

private:
    DateWheel *m_wheel = nullptr;
    ActionButton *m_done = nullptr;
    QDate m_chosen;
};

class ThemeDatePicker
{
public:
    using DateCallback = std::function<void(const std::optional<QDate> &date)>;

    // Opens the sheet over the screen of `context`; `onPicked` runs when it closes, as
    // long as `context` still exists. Returns the sheet's frame (the stack entry).
    static SheetFrame *returnSingleDateTimeIOS(QObject *context, const QDate &minimumDate, const QDate &initialDate,
                                               const QDate &maximumDate, DateCallback onPicked);
};
