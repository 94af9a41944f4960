/*
 * Shows a dialog for sharing a file with an accompanying text, offering to save a copy or put it
 * on the clipboard. The static entry point finds a window to attach to, opens the dialog without
 * blocking and reports back once it has finished. A successful save closes the dialog; copying
 * leaves it open and shows a status line instead.
 */
#include "widget/share_dialog.h"

#include "platform/paths.h"
#include "widget/material.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

ShareDialog::ShareDialog(const ShareRequest &request, QWidget *parent) : QDialog(parent), m_request(request)
{
    setObjectName(QStringLiteral("shareDialog"));
    setWindowTitle(titleText);
    setModal(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    column->addWidget(Material::plainLabel(titleText, Material::font(18, 700), Material::scheme().onSurface));

    // The file is tried as a picture; if it cannot be read as one, the preview is left out and the
    // rest of the dialog stays the same.
    const QImage picture(request.filePath);
    if (!picture.isNull()) {
        auto *preview = new QLabel;
        preview->setObjectName(QStringLiteral("sharePreview"));
        // Fits the picture into a 280 square with its proportions kept, so 1400 by 700 becomes 280
        // by 140. Smaller pictures are scaled up as well.
        preview->setPixmap(QPixmap::fromImage(picture.scaled(280, 280, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        preview->setAlignment(Qt::AlignCenter);
        column->addWidget(preview);
    }
    QLabel *words = Material::plainLabel(request.text, Material::font(14), Material::scheme().onSurface);
    words->setObjectName(QStringLiteral("shareText"));
    words->setWordWrap(true);
    column->addWidget(words);
    m_status = Material::plainLabel(QString(), Material::font(12), Material::scheme().primary);
    m_status->setObjectName(QStringLiteral("shareStatus"));
    column->addWidget(m_status);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *save = new QPushButton(saveText);
    save->setObjectName(QStringLiteral("shareSave"));
    auto *copy = new QPushButton(copyText);
    copy->setObjectName(QStringLiteral("shareCopy"));
    auto *close = new QPushButton(closeText);
    close->setObjectName(QStringLiteral("shareClose"));
    row->addWidget(save);
    row->addWidget(copy);
    row->addStretch(1);
    row->addWidget(close);
    column->addLayout(row);
    // Only a completed save closes the dialog. After a cancelled file chooser or a failed copy it
    // stays open, so the user can try again.
    connect(save, &QPushButton::clicked, this, [this] {
        if (saveCopy())
            accept();
    });
    connect(copy, &QPushButton::clicked, this, [this] { copyToClipboard(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads the file again at the moment of copying. A picture goes on the clipboard as image data,
// anything else as a local file link, and the text goes along in both cases so that a plain text
// field can paste it.
void ShareDialog::copyToClipboard()
{
    auto *mime = new QMimeData;
    const QImage picture(m_request.filePath);
    if (!picture.isNull())
        mime->setImageData(picture);
    else
        mime->setUrls({QUrl::fromLocalFile(m_request.filePath)});
    mime->setText(m_request.text);
    // The clipboard takes ownership of the mime data, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(mime);
    m_status->setText(copiedText);
}

bool ShareDialog::saveCopy()
{
    // The documents folder stands in when no downloads folder is known.
    const QString folder = Paths::downloads().isEmpty() ? Paths::documents() : Paths::downloads();
    const QString suggested = QDir(folder).filePath(QFileInfo(m_request.filePath).fileName());
    const QString target = QFileDialog::getSaveFileName(this, saveText, suggested);
    // An empty name means the user cancelled, which leaves the status line as it was.
    if (target.isEmpty())
        return false;
    if (QFile::exists(target))
        QFile::remove(target);
    if (!QFile::copy(m_request.filePath, target)) {
        m_status->setText(QStringLiteral("সংরক্ষণ ব্যর্থ: ") + target);
        return false;
    }
    return true;
}

void DesktopShareSheet::share(QObject *context, const ShareRequest &request, Done done)
{
    QWidget *parent = nullptr;
    // Climbs from the context itself through its parents to the first widget and takes that
    // widget's window. The context may therefore be a plain object owned by a widget; a null one
    // skips the loop.
    for (QObject *o = context; o; o = o->parent()) {
        if (auto *w = qobject_cast<QWidget *>(o)) {
            parent = w->window();
            break;
        }
    }
    // This can still be null when no window of the application is active, and the dialog then
    // opens without a parent.
    if (!parent)
        parent = QApplication::activeWindow();
    auto *dialog = new ShareDialog(request, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Saving and closing both end here, and the callback gets an empty value either way, so it
    // cannot tell them apart.
    QObject::connect(dialog, &QDialog::finished, dialog, [done](int) {
        if (done)
            done(std::nullopt);
    });
    // Returns at once, which is why the dialog lives on the heap and deletes itself when closed.
    dialog->open();
}
