/*
 * Builds the sheet of ways to reach one person: a heading, one tappable row for each option that
 * contactOptions gives for the number, and a cancel button. showContactOptions makes the sheet
 * without a parent and passes it to ModalBottomSheet::open, whose frame it returns. A tap on a row
 * goes back through routeBack first and then runs the option's action against the screen that
 * opened the sheet, if that screen still exists.
 */
#include "service/ui/contact_card.h"

#include "service/contact_actions.h"
#include "service/navigation.h"
#include "widget/action_button.h"
#include "widget/hyperlink.h"
#include "widget/list_tiles.h"
#include "widget/material.h"
#include "widget/modal_bottom_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// One list row: coloured icon, title and a line below it.
QWidget *optionRow(const ContactOption &option, std::function<void()> onTap)
{
    const ColorScheme &s = Material::scheme();
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(16, 10, 16, 10);
    h->setSpacing(16);
    h->addWidget(new IconLabel(option.icon, 24, QColor::fromRgba(option.color)), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = Material::plainLabel(option.title, Material::font(16), s.onSurface);
    title->setObjectName(QStringLiteral("optionTitle"));
    texts->addWidget(title);
    texts->addWidget(Material::plainLabel(option.subtitle, Material::font(14), s.onSurfaceVariant));
    h->addLayout(texts, 1);
    // The finished row goes into the link, which takes the tap and is returned in the row's place.
    QWidget *link = Hyperlink::widget(8, row, std::move(onTap));
    link->setObjectName(option.title);
    return link;
}

} // namespace

ContactSheet::ContactSheet(QObject *context, const QString &number, const QString &name, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("contactSheet"));
    const ColorScheme &s = Material::scheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 20, 8, 8);
    column->setSpacing(0);

    auto *heading = Material::plainLabel(contactSheetHeading(name), Material::font(18, 700), s.onSurface, this);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setContentsMargins(16, 0, 16, 12);
    column->addWidget(heading);

    // The rows hold this until they are tapped, and the screen may be destroyed before that; the
    // pointer then reads as null.
    QPointer<QObject> screen(context);
    for (const ContactOption &option : contactOptions(number)) {
        // Copied, because `option` refers to an element of a list that is gone when the row is
        // tapped.
        auto run = option.run;
        column->addWidget(optionRow(option, [this, screen, run] {
            routeBack(this);
            // The action reports to the screen that opened the sheet: the sheet is gone
            // by the time a launch can fail.
            if (screen)
                run(screen);
        }));
    }

    ActionButton::Options cancel;
    cancel.label = QStringLiteral("Cancel");
    cancel.outlined = true;
    cancel.margin = QMargins(8, 12, 8, 8);
    cancel.onTap = [this] { routeBack(this); };
    auto *button = new ActionButton(cancel, this);
    button->setObjectName(QStringLiteral("cancelButton"));
    column->addWidget(button);
}

SheetFrame *showContactOptions(QObject *context, const QString &number, const QString &name)
{
    return ModalBottomSheet::open(context, new ContactSheet(context, number, name));
}
