#include "view/photo_card_route.h"

void openPhotoCard(QObject *, std::optional<qint64>, std::optional<VoterDetailModel>)
{
    // The photo card screen replaces this.
}
