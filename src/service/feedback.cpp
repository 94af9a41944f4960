#include "service/feedback.h"

namespace Feedback {
namespace {
FeedbackPresenter *g_presenter = nullptr;
}

void setPresenter(FeedbackPresenter *presenter)
{
    g_presenter = presenter;
}

FeedbackPresenter *presenter()
{
    return g_presenter;
}
} // namespace Feedback
