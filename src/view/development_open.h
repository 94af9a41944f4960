#pragma once

// Development runs and the process tests reach a screen as a worker would, without a
// pointer to tap: VELMORA_OPEN names it, and once the home screen is up it is opened.
//
//   VELMORA_OPEN=voters                       the voters entry of the main menu (the area chooser)
//   VELMORA_OPEN=menu:<title>                 the main-menu entry of that title
//   VELMORA_OPEN=voter:<centre id>:<voter id> that centre's voter list, then the voter's details
//                                             as a tap on its row opens them, once the row is listed
//   VELMORA_OPEN=seat:<seat id>               the results' whole-country tab with that seat
//                                             expanded, as a tap on its row does, at once
//                                             (also while the seat list could not be loaded)
//
// A screenshot run (--screenshot) then also prints what the screen shows (describe), so
// that a test can read it.
#include <QString>
#include <QStringList>

class AppWindow;
class QWidget;

namespace DevelopmentOpen {

// Opens what `spec` names once the home screen is shown; an unknown spec is logged.
void install(AppWindow &window, const QString &spec);

// The texts a user sees on `page` (or, for the home shell, on its page): labels, chips
// and fields, in screen order, as lines "<kind>: text | text ...".
QStringList describe(QWidget *page);

} // namespace DevelopmentOpen
