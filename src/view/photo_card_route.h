#pragma once

// Opens a voter's photo card on top of the screen that `from` belongs to. Both values
// may be none (no record loaded yet): the card then loads the record itself.
#include "model/voter_detail_model.h"

#include <QObject>
#include <optional>

void openPhotoCard(QObject *from, std::optional<qint64> voterId, std::optional<VoterDetailModel> voter);
