/*
 * Puts off the change signal until the next frame has passed.
 */
#include "provider/provider_base.h"

#include "provider/after_frame.h"

void ProviderBase::refresh()
{
    AfterFrame::post([this] { notifyListeners(); }, this);
}
