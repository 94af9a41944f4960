#pragma once

// The contact sheet: call, SMS or WhatsApp for one person.
#include <QObject>
#include <QString>
#include <QWidget>

class SheetFrame;

class ContactSheet : public QWidget
{
    Q_OBJECT
public:
    // `context` is the screen that opened the sheet; the chosen action reports to it.
    ContactSheet(QObject *context, const QString &number, const QString &name, QWidget *parent = nullptr);
};

// Opens the contact sheet over the screen of `context` and returns at once (with the
// sheet's frame). Each row closes the sheet, then runs its action for `number`.
SheetFrame *showContactOptions(QObject *context, const QString &number, const QString &name);
