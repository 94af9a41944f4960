/*
 * Shows a wheel of dates with a "Done" button in a bottom sheet and hands the outcome to a
 * callback. The date travels from the wheel into `m_chosen`, leaves through `routeBack` as a
 * QVariant when "Done" is pressed, and is turned back into a QDate, or none, by the handler given
 * to `ModalBottomSheet::open`.
 */
#include "widget/theme_date_picker.h"

#include "theme/border_radius.h"
#include "theme/gap.h"
#include "widget/action_button.h"
#include "widget/material.h"
#include "widget/modal_bottom_sheet.h"

#include <QLabel>
#include <QVBoxLayout>

DateSheet::DateSheet(const QDate &minimumDate, const QDate &initialDate, const QDate &maximumDate, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dateSheet"));
    const ColorScheme &s = Material::scheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *title = Material::plainLabel(QStringLiteral("Select Date of Birth"), Material::font(16), s.primary, this);
    title->setObjectName(QStringLiteral("title"));
    title->setContentsMargins(24, 24, 24, 0);
    column->addWidget(title);

    m_wheel = new DateWheel(minimumDate, initialDate, maximumDate, this);
    // Taken from the wheel and not from `initialDate`, so "Done" without a turn of the wheel
    // returns the date the wheel really holds.
    m_chosen = m_wheel->date();
    connect(m_wheel, &DateWheel::dateChanged, this, [this](const QDate &d) { m_chosen = d; });
    column->addWidget(m_wheel, 1);

    ActionButton::Options done;
    done.label = QStringLiteral("Done");
    done.outlined = true;
    done.bordered = true;
    done.margin = QMargins(24, 0, 24, 24);
    done.onTap = [this] { routeBack(this, QVariant(m_chosen)); };
    m_done = new ActionButton(done, this);
    m_done->setObjectName(QStringLiteral("doneButton"));
    column->addWidget(m_done);
    column->addSpacing(Gap::gy4.height());
}

SheetFrame *ThemeDatePicker::returnSingleDateTimeIOS(QObject *context, const QDate &minimumDate,
                                                     const QDate &initialDate, const QDate &maximumDate,
                                                     DateCallback onPicked)
{
    auto *sheet = new DateSheet(minimumDate, initialDate, maximumDate);
    return ModalBottomSheet::open(
        context, sheet,
        [onPicked = std::move(onPicked)](const RouteResult &result) {
            if (!onPicked)
                return;
            // A close without a result, a result of another type and an invalid date all reach the
            // caller as none.
            if (result && result->canConvert<QDate>() && result->toDate().isValid())
                onPicked(result->toDate());
            else
                onPicked(std::nullopt);
        },
        /*dismissible=*/false);
}
