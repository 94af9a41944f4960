#pragma once

// A shown application window (offscreen) with the alert/snack-bar presenter and the
// screen stack in force, plus helpers to find what a user sees.
#include "service/navigation.h"
#include "view/app_window.h"
#include "widget/material.h"
#include "widget/navigator_view.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <memory>

class WidgetEnv
{
public:
    explicit WidgetEnv(QSize size = QSize(800, 640))
    {
        Material::installAppStyle();
        first = new QWidget;
        first->setObjectName(QStringLiteral("firstScreen"));
        window = std::make_unique<AppWindow>(first);
        window->resize(size);
        window->show();
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
    }
    ~WidgetEnv()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ScreenStack *stack() const { return window->stack(); }
    NavigatorView *navigator() const { return window->navigator(); }

    // Runs deferred deletions and pending events.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Every visible label text under `root`.
    static QStringList visibleTexts(QWidget *root)
    {
        QStringList out;
        for (QLabel *l : root->findChildren<QLabel *>())
            if (l->isVisibleTo(root) && !l->text().isEmpty())
                out.append(l->text());
        return out;
    }

    // Every text a user sees under `root`: plain labels and one-line (elided) labels.
    static QStringList seenTexts(QWidget *root)
    {
        QStringList out = visibleTexts(root);
        for (ElidedLabel *l : root->findChildren<ElidedLabel *>())
            if (l->isVisibleTo(root) && !l->text().isEmpty())
                out.append(l->text());
        return out;
    }

    // The empty view's text is on display under `root` (compared in one normal form: the
    // text spells YYA either way).
    static bool showsEmpty(QWidget *root)
    {
        const QString wanted = QStringLiteral("কোন ডেটা পাওয়া যায়নি").normalized(QString::NormalizationForm_C);
        for (QLabel *l : root->findChildren<QLabel *>(QStringLiteral("noDataText")))
            if (l->isVisibleTo(root) && l->text().normalized(QString::NormalizationForm_C) == wanted)
                return true;
        return false;
    }

    QWidget *first = nullptr;
    std::unique_ptr<AppWindow> window;
};
