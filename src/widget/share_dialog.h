#pragma once

// The desktop's stand-in for a phone's share sheet: a small dialog over the window
// with a preview of the file, the words that go with it and two ways to pass it on —
// save a copy where the user chooses, or copy the picture (and the words) to the
// clipboard. The sheet counts as returned when the dialog closes.
#include "platform/share_sheet.h"

#include <QDialog>
#include <QPointer>

class QLabel;

class ShareDialog : public QDialog
{
    Q_OBJECT
public:
    static inline const QString titleText = QStringLiteral("শেয়ার করুন");
    static inline const QString saveText = QStringLiteral("কপি সংরক্ষণ করুন");
    static inline const QString copyText = QStringLiteral("ক্লিপবোর্ডে কপি করুন");
    static inline const QString closeText = QStringLiteral("বন্ধ করুন");
    static inline const QString copiedText = QStringLiteral("ক্লিপবোর্ডে কপি হয়েছে");

    ShareDialog(const ShareRequest &request, QWidget *parent = nullptr);

    // Copies the file's picture (or, for another file, its path) and the words.
    void copyToClipboard();
    // Asks where to save a copy and writes it there; false when cancelled or failed.
    bool saveCopy();

private:
    ShareRequest m_request;
    QLabel *m_status;
};

class DesktopShareSheet : public ShareSheet
{
public:
    void share(QObject *context, const ShareRequest &request, Done done) override;
};
