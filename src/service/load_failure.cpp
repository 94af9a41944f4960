/*
 * Turns a failed load into at most one snack bar, returning silently in other cases.
 */
#include "service/load_failure.h"

#include "service/alert_message.h"
#include "service/navigation.h"

void LoadFailure::report(QObject *context, bool alreadyReported, const QString &text)
{
    if (alreadyReported || !isDisplayed(context))
        return;
    SnackBarMessage::error(context, text, true);
}
