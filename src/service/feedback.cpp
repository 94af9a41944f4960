/*
 * Holds the installed presenter as a bare pointer and counts every installation, including one
 * that sets none.
 */
#include "service/feedback.h"

namespace Feedback {
namespace {
FeedbackPresenter *g_presenter = nullptr;
int g_generation = 0;
}

void setPresenter(FeedbackPresenter *presenter)
{
    g_presenter = presenter;
    ++g_generation;
}

int presenterGeneration()
{
    return g_generation;
}

FeedbackPresenter *presenter()
{
    return g_presenter;
}
} // namespace Feedback
