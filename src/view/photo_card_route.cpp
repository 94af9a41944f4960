/*
 * Makes the photo card page and hands it to route() to be opened.
 */
#include "view/photo_card_route.h"

#include "service/navigation.h"
#include "view/photo_card/photo_card.h"

void openPhotoCard(QObject *from, std::optional<qint64> voterId, std::optional<VoterDetailModel> voter)
{
    route(from, new PhotoCard(voterId, std::move(voter)));
}
