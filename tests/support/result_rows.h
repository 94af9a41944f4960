/*
 * Turns pairs of initial and count into one ResultModel, resolving each initial to a position and
 * writing through the member pointer kept there.
 */
#pragma once

// Result records for tests, built from a few party counts by initial.
#include "model/result_model.h"

#include <QString>
#include <initializer_list>
#include <optional>
#include <utility>

inline ResultModel resultRow(std::initializer_list<std::pair<const char *, qint64>> votes, const QString &name = QStringLiteral("রো"),
                             std::optional<QString> fileName = std::nullopt)
{
    ResultModel r{.id = std::nullopt, .name = name, .fileName = std::move(fileName)};
    for (const auto &[initial, count] : votes) {
        // A negative position drops the pair silently; a repeated initial keeps its last count.
        const int position = resultPartyCountPosition(QString::fromLatin1(initial));
        if (position >= 0)
            r.*resultModelCountMembers[std::size_t(position)] = count;
    }
    return r;
}
